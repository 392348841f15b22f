/*
 * Wires one command-bar control's Click to pCmdCtrl_Click, which runs the Library checks in order:
 * services ready, a valid library (else the launcher starts), the lock prompt, the root check, a
 * document in Word, and finally the pane.
 */
#include "VCommandBarEvent.h"

#include "Logging.h"

#include "CDocumentControl.h"
#include "ConnectionState.h"
#include "TLibraryBO.h"
#include "TLockBO.h"
#include "win/Swallowed.h"

#include <QLoggingCategory>

namespace {

constexpr const char* kStepGoesOn = "the click goes on without this step";

} // namespace

void VCommandBarEvent::setCmdCtrl(const com::Object& control)
{
    // The old hook goes first, so setting a new or empty control never leaves two sinks on this
    // object.
    m_click.disconnect();
    pCmdCtrl = control;
    if (!control)
        return;
    m_click = com::connectEvent(control, QStringLiteral("Click"), [this](QVariantList& args) {
        win::guard(lcLibraryButton(), "the Library button", kStepGoesOn, [&] {
            bool cancel = args.value(1).toBool();
            pCmdCtrl_Click(com::toObject(args.value(0)), cancel);
        });
    });
}

void VCommandBarEvent::pCmdCtrl_Click(const com::Object& Ctrl, bool&)
{
    if (!Ctrl || Ctrl.get(QStringLiteral("DescriptionText")).toString() != QLatin1String("Library"))
        return;
    // The state stays alive for the click even if the host disconnects the add-in from inside it.
    const auto global = m_global.shared_from_this();
    ConnectionState& g = *global;
    if (!g.servicesReady())
        return;
    if (!g.gConfigBO->checkLibValid()) {
        g.StartLauncher();
        return;
    }
    const auto lib = g.gConfigBO->curLib();
    if (g.gLockBO->IsLockedByForm(lib))
        return;
    // A failing root check is logged, and the pane is still shown.
    win::guard(lcLibraryButton(), "checking the library root", kStepGoesOn,
               [&] { g.gLibraryBO->checkRootExist(*lib); });
    if (g.isWord())
        g.ensureDocument();
    g.ShowPane2003();
}
