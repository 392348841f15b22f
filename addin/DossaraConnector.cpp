/*
 * Connects the add-in to an Office host and runs its ribbon callbacks. OnConnection makes the
 * shared connection state, and startUp records the host and loads settings and configuration. Only
 * when the configuration enables the library in this host does startUp activate the host, make its
 * parts and services, and report left copies. A start-up failure undoes what was made and rethrows
 * to the host. OnDisconnection, or the destructor if the host never disconnects, runs shutDown: it
 * moves the state out of m_global and releases it step by step, each step under its own trap. The
 * ribbon callbacks run under win::guard and give their fallback while the state or its parts are
 * missing.
 */
#include "DossaraConnector.h"

#include "Logging.h"

#include "CAddinObject.h"
#include "CGlobal.h"
#include "HostDocuments.h"
#include "Settings.h"
#include "TLibraryBO.h"
#include "TLockBO.h"
#include "TMemoryBO.h"
#include "VRibbonControl.h"
#include "controls/MessageBox.h"
#include "win/Error.h"
#include "win/Swallowed.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <exception>

namespace {

// Why a ribbon callback may end at its error: the host gets the fallback, never an exception.
constexpr const char* kCallbackFallsBack = "the host gets the callback's fallback";

} // namespace

DossaraConnector::DossaraConnector(QString programFolder) : m_programFolder(std::move(programFolder)) {}

// m_global is null after OnDisconnection or a failed OnConnection, so the shut-down never runs
// twice.
DossaraConnector::~DossaraConnector()
{
    // A host that drops the add-in without disconnecting it still gets its working copies closed.
    if (m_global)
        shutDown();
}

void DossaraConnector::OnConnection(const com::Object& Application, int, const com::Object& AddInInst,
                                    const QVariant&)
{
    // The state exists before startUp because the automation object placed on the add-in entry
    // takes a share of it.
    m_global = std::make_shared<CGlobal>(m_programFolder);
    try {
        startUp(Application, AddInInst);
    } catch (...) {
        // Nothing half-made stays reachable: the automation object goes from the add-in entry, the state goes.
        try {
            if (AddInInst)
                AddInInst.put(QStringLiteral("Object"), QVariant());
        } catch (...) {
            win::logSwallowed(lcConnector(), "OnConnection", "the start-up error is the one reported");
        }
        // Moving the state out leaves m_global null, so global() and the destructor no longer see
        // the half-made state; the local keeps it alive for the two release calls.
        auto global = std::move(m_global);
        global->UnloadForms();
        global->FreeBusinessObjects();
        throw;
    }
}

namespace {

// Asks the memory service to clear copies left by ended hosts and, when some held edits that never
// reached their library, shows one warning listing each one. Each entry gives the real name's part
// after its last backslash, the library, and the recovery file's name. Example: realname
// C:\lib\a.docx gives a.docx; a name with no backslash has lastIndexOf -1, so mid(0) keeps the
// whole name.
void tellKeptCopies(CGlobal& g)
{
    const QList<TMemoryBO::KeptCopy> kept = g.gMemoryBO->removeOrphanedCopies();
    if (kept.isEmpty())
        return;
    QString text = QStringLiteral("An application that had library documents open ended before their edits "
                                  "reached the library. The edits are kept in the recovery folder %1:")
                       .arg(QDir::toNativeSeparators(g.gMemoryBO->recoveryFolder()));
    for (const TMemoryBO::KeptCopy& copy : kept)
        text += QStringLiteral("\n%1 (library \"%2\"): %3")
                    .arg(copy.realname.mid(copy.realname.lastIndexOf(u'\\') + 1), copy.library,
                         QFileInfo(copy.path).fileName());
    controls::MsgBox(text, controls::MsgButtons::OK, g.gConfigBO->getCaption(), controls::MsgIcon::Exclamation);
}

} // namespace

void DossaraConnector::startUp(const com::Object& application, const com::Object& addIn)
{
    CGlobal& g = *m_global;
    // Without an add-in entry, no automation object is published.
    if (addIn)
        addIn.put(QStringLiteral("Object"), com::toVariant(com::Object::create<CAddinObject>(m_global)));
    g.Load(application, addIn);
    // The program folder's settings give the keys of every file the add-in reads, as they do the launcher's.
    loadSettings(g.appPath);
    g.LoadConfig(g);
    // A disabled host stops here, with only the configuration loaded: no document handler, event
    // sink, ribbon control or services are made.
    if (!g.isAddinEnabled()) {
        qCInfo(lcConnector) << "the library is off in this application";
        return;
    }
    g.activate();
    // hostApp is set by activate only for Word, Excel or PowerPoint, so an unrecognised host gets
    // no document handler or event sink.
    if (g.hostApp()) {
        g.documentControl = newDocumentControl(g);
        g.eventSink = newEventSink(g);
        g.eventSink->setApplication(g.hostApp());
    }
    // Office 2007 and later get the ribbon control and a pane list holding one empty slot.
    if (!g.is2003) {
        g.gRibbonControl = std::make_unique<VRibbonControl>(g);
        g.gCtpPanes.assign(1, nullptr);
    }
    g.InitBusinessObjects();
    // Copies that an ended host left are cleared now; edits among them that never reached their library are kept
    // and named once. A failure here must not stop the start.
    win::guard(lcConnector(), "startUp", "left copies wait for the next start", [&] { tellKeptCopies(g); });
    // After the services: the button's tooltip is the configuration's.
    if (g.is2003 && g.hostApp())
        g.LoadOffice2003();
}

// Each step catches its own failure, logs it and keeps only the first text, so later steps still
// run. An empty description becomes "Unknown error", so the result is non-empty exactly when some
// step failed.
QString DossaraConnector::shutDown()
{
    // Moving out first leaves m_global null even if a step fails, so OnDisconnection and the
    // destructor cannot start a second shut-down.
    auto global = std::move(m_global);
    CGlobal& g = *global;
    QString firstError;
    auto step = [&](const char* what, auto&& f) {
        try {
            f();
        } catch (...) {
            const QString text = win::currentErrorDescription();
            qCWarning(lcConnector).noquote() << what << "failed:" << text;
            if (firstError.isEmpty())
                firstError = text.isEmpty() ? QStringLiteral("Unknown error") : text;
        }
    };
    // Working copies are closed and commands given back only when every service exists; a host
    // where the library is disabled skips both.
    if (g.servicesReady()) {
        step("closing the working copies", [&] {
            // Excel maps to Workbooks and PowerPoint to Presentations; Word and any other host use
            // Documents.
            const QString collection = g.isExcel()        ? QStringLiteral("Workbooks")
                                       : g.isPowerPoint() ? QStringLiteral("Presentations")
                                                          : QStringLiteral("Documents");
            HostDocuments documents(g.hostApp(), collection);
            // Without a host application, removeVirtualFiles gets no document list (null).
            g.gMemoryBO->removeVirtualFiles(g.hostApp() ? &documents : nullptr);
        });
        step("giving Office its commands back", [&] {
            if (g.documentControl)
                g.documentControl->enableCommandBar(true);
        });
    }
    step("unloading the forms", [&] { g.UnloadForms(); });
    step("releasing the services", [&] { g.FreeBusinessObjects(); });
    step("releasing the Office 2003 bars", [&] { g.UnloadOffice2003(); });
    // The ribbon control goes before the panes; the list is moved out and cleared so gCtpPanes is
    // already empty while the panes themselves are released.
    step("releasing the panes", [&] {
        g.gRibbonControl.reset();
        auto panes = std::move(g.gCtpPanes);
        g.gCtpPanes.clear();
        panes.clear();
    });
    // The events are unhooked whatever failed before.
    step("unhooking the events", [&] {
        if (g.eventSink)
            g.eventSink->setApplication(com::Object());
    });
    step("releasing the event sink", [&] { g.eventSink.reset(); });
    step("releasing the document handler", [&] { g.documentControl.reset(); });
    // The host references go last, after the events are unhooked and the parts that hold the state
    // are released.
    step("releasing the host", [&] { g.Unload(); });
    return firstError;
}

void DossaraConnector::OnDisconnection(int, const QVariant&)
{
    // A second disconnection, or one after a failed connection, finds no state and does nothing.
    if (!m_global)
        return;
    const QString failure = shutDown();
    if (failure.isEmpty())
        return;
    // Only a failed step reaches the user, its text prefixed with the interface method's name.
    try {
        controls::MsgBox(QStringLiteral("IDTExtensibility2_OnDisconnection:") + failure, controls::MsgButtons::OK,
                         QString());
    } catch (...) {
        win::logSwallowed(lcConnector(), "OnDisconnection", "the failure is logged; the host is unloading us");
    }
}

void DossaraConnector::CTPFactoryAvailable(const com::Object& CTPFactoryInst)
{
    // The factory is kept only while connected and only outside the Office 2003 road, which has no
    // custom task panes.
    if (m_global && !m_global->is2003)
        m_global->gCtpFactory = CTPFactoryInst;
}

QString DossaraConnector::GetCustomUI(const QString&)
{
    // An empty string (no custom ribbon) comes back when unconnected, on Office 2003, before the
    // configuration exists, when the library is disabled here, or when the code throws.
    return win::guard(lcConnector(), "GetCustomUI", kCallbackFallsBack, QString(), [&] {
        if (!m_global || m_global->is2003 || !m_global->gConfigBO || !m_global->isAddinEnabled())
            return QString();
        return VRibbonControl::customUI(*m_global);
    });
}

void DossaraConnector::LoadRibbonUI(const com::Object& rbn)
{
    // The ribbon object is kept on the state; a call with no connection is ignored.
    if (m_global)
        m_global->gRibbonUI = rbn;
}

QVariant DossaraConnector::GetRibbonImage(const QVariant& vImageID)
{
    return win::guard(lcConnector(), "GetRibbonImage", kCallbackFallsBack, QVariant(), [&] {
        const QImage image = VRibbonControl::ribbonImage(vImageID);
        // A null image becomes an empty variant, the same answer as the fallback.
        return image.isNull() ? QVariant() : QVariant(image);
    });
}

bool DossaraConnector::GetButtonEnabled(const com::Object& control)
{
    return win::guard(lcConnector(), "GetButtonEnabled", kCallbackFallsBack, true, [&] {
        // Buttons default to enabled: true without a state or ribbon control, and as the fallback
        // on error.
        return m_global && m_global->gRibbonControl ? m_global->gRibbonControl->GetButtonEnabled(control) : true;
    });
}

QString DossaraConnector::GetLabel(const com::Object& control)
{
    return win::guard(lcConnector(), "GetLabel", kCallbackFallsBack, QString(), [&] {
        // A label needs the configuration as well as the ribbon control; otherwise it is empty.
        return m_global && m_global->gRibbonControl && m_global->gConfigBO
                   ? m_global->gRibbonControl->GetLabel(control)
                   : QString();
    });
}

void DossaraConnector::InvokeButtonClick(const com::Object& control)
{
    win::guard(lcConnector(), "InvokeButtonClick", kCallbackFallsBack, 0, [&] {
        // The state stays alive for the click even if the host disconnects the add-in from inside it.
        const auto global = m_global;
        if (global && global->gRibbonControl)
            global->gRibbonControl->InvokeButtonClick(control);
        // win::guard needs a result, so the click returns a 0 that is discarded.
        return 0;
    });
}
