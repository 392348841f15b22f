/*
 * Keeps a registry of Word pane bars, keyed by the bar window's handle written as a decimal
 * string. A bar is registered when its window is found, and removed when that window's QWidget is
 * destroyed. A removed bar is first released: its form is unloaded and its window procedure
 * restored. It is then retired, meaning it is held until the event loop's next turn, so it is not
 * destroyed within its own call. The print-preview marks let a pane form be rebuilt once its
 * document leaves print preview.
 */
#include "VWordPaneControl.h"

#include "Logging.h"

#include "CDocumentControl.h"
#include "ConnectionState.h"
#include "VWordTaskPaneBar.h"
#include "frmLibraryPane.h"
#include "win/Swallowed.h"

#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>

namespace {

constexpr const char* kStepGoesOn = "the other bars are handled all the same";

const QString kPaneBar = QStringLiteral("DossaraPane");
constexpr int kPrintPreview = 4;

QString fullNameOf(const com::Object& doc)
{
    return doc ? doc.get(QStringLiteral("FullName")).toString() : QString();
}

} // namespace

VWordPaneControl::VWordPaneControl(ConnectionState& global) : m_global(global) {}

VWordPaneControl::~VWordPaneControl()
{
    UnloadPanes();
}

// For example, a handle of 0x1A2B gives the key "6699".
QString VWordPaneControl::key(win::HWND hbar)
{
    return QString::number(hbar);
}

void VWordPaneControl::LoadPanes(const com::Object& app)
{
    pWordApp = app;
    m_global.setPaneShown(false);
    panes.clear();
}

void VWordPaneControl::UnloadPanes()
{
    // The registry is moved out first, so a release that calls back into removeTaskBar finds it
    // empty. The moved-from map is then cleared, because its state after a move is valid but not
    // known to be empty.
    auto registered = std::move(panes);
    panes.clear();
    for (auto& [name, bar] : registered) {
        release(*bar);
    }
    registered.clear();
    m_retired.clear();
    pWordApp = com::Object();
}

VWordTaskPaneBar* VWordPaneControl::getTaskBar(win::HWND hbar) const
{
    const auto found = panes.find(key(hbar));
    return found == panes.end() ? nullptr : found->second.get();
}

void VWordPaneControl::addTaskBar(win::HWND hbar, std::shared_ptr<VWordTaskPaneBar> pnl)
{
    QWidget* window = win::windowFromHandle(hbar);
    // Null bars, windows outside this process and handles already registered are all refused, so
    // the first registration for a window wins.
    if (!window || !pnl || existTaskBarLong(hbar))
        return;
    panes.emplace(key(hbar), std::move(pnl));
    // The bar window goes with its Word window: the bar goes from the registration with it.
    connect(window, &QObject::destroyed, this, [this, hbar] {
        win::guard(lcWordPanes(), "forgetting the bar of a closed window", kStepGoesOn, [&] { removeTaskBar(hbar); });
    });
}

void VWordPaneControl::removeTaskBar(win::HWND hbar)
{
    const auto found = panes.find(key(hbar));
    if (found == panes.end())
        return;
    // The bar is erased before it is released, so the registry no longer holds it while it
    // unloads.
    std::shared_ptr<VWordTaskPaneBar> bar = std::move(found->second);
    panes.erase(found);
    release(*bar);
    retire(std::move(bar));
}

void VWordPaneControl::release(VWordTaskPaneBar& bar)
{
    win::guard(lcWordPanes(), "unloading a pane form", kStepGoesOn, [&] { bar.UnloadTaskPanelForm(); });
    bar.RestoreWindowProc();
}

void VWordPaneControl::retire(std::shared_ptr<VWordTaskPaneBar> bar)
{
    m_retired.push_back(std::move(bar));
    // Each retire queues a zero-delay timer, and the first one to fire clears every retired bar.
    // The timer runs only after control returns to the event loop.
    QTimer::singleShot(0, this, [this] { m_retired.clear(); });
}

bool VWordPaneControl::existTaskBarLong(win::HWND hbar) const
{
    return panes.count(key(hbar)) != 0;
}

win::HWND VWordPaneControl::getTaskBarLong(const QString& pnlname) const
{
    return VPaneBar::findBarWindow(QStringLiteral("OpusApp"), QStringLiteral("MsoCommandBarDock"), pnlname);
}

com::Object VWordPaneControl::activeDocument() const
{
    // With no application set or no open document, ActiveDocument is not asked for at all.
    if (!pWordApp || pWordApp.getObject(QStringLiteral("Documents")).get(QStringLiteral("Count")).toInt() == 0)
        return {};
    return pWordApp.getObject(QStringLiteral("ActiveDocument"));
}

bool VWordPaneControl::isOpen(const com::Object& doc) const
{
    if (!doc || !pWordApp)
        return false;
    for (const QVariant& item : pWordApp.getObject(QStringLiteral("Documents")).items()) {
        if (com::toObject(item) == doc)
            return true;
    }
    return false;
}

bool VWordPaneControl::isActiveDocumentBar(win::HWND hbar) const
{
    VWordTaskPaneBar* bar = getTaskBar(hbar);
    if (!bar || !isOpen(bar->doc))
        return false;
    const com::Object active = activeDocument();
    // The active document and the bar's document are matched by full name, ignoring case.
    return active && fullNameOf(active).compare(fullNameOf(bar->doc), Qt::CaseInsensitive) == 0;
}

frmLibraryPane* VWordPaneControl::ShowTemplatePane()
{
    const win::HWND h = getTaskBarLong(kPaneBar);
    std::shared_ptr<VWordTaskPaneBar> bar;
    // A registered bar is reused only if its window is found, is registered, and belongs to the
    // active document. Otherwise a new bar is made for the active document, adding a document
    // first if none is open.
    if (h != 0 && existTaskBarLong(h) && isActiveDocumentBar(h)) {
        bar = panes.at(key(h));
    } else {
        bar = std::make_shared<VWordTaskPaneBar>(m_global, *this);
        bar->initTaskPanel(kPaneBar);
        const com::Object documents = pWordApp.getObject(QStringLiteral("Documents"));
        if (documents.get(QStringLiteral("Count")).toInt() == 0)
            documents.call(QStringLiteral("Add"));
        bar->doc = pWordApp.getObject(QStringLiteral("ActiveDocument"));
        // Its form is made when its window is found.
    }
    bar->ShowTaskPanel();
    // The pane counts as shown only if the registry now holds this same bar under its window.
    if (!existTaskBarLong(bar->hbar) || getTaskBar(bar->hbar) != bar.get()) {
        // No window took it: nothing of it stays behind.
        qCInfo(lcWordPanes) << "no bar window for the pane";
        bar->UnloadTaskPanelForm();
        retire(std::move(bar));
        return nullptr;
    }
    return bar->TaskForm();
}

void VWordPaneControl::SetPrintPreviewed(const QString& fullname)
{
    // Every open bar whose document has this full name is marked, ignoring case.
    for (auto& [name, bar] : panes) {
        if (!bar->printpreviewed && isOpen(bar->doc) &&
            fullNameOf(bar->doc).compare(fullname, Qt::CaseInsensitive) == 0)
            bar->printpreviewed = true;
    }
}

bool VWordPaneControl::checkExistPrintPreviewed()
{
    // The result is true while any marked bar still waits: either its document is not the active
    // one, or the active window is still in print preview. A marked bar for the active document
    // that has left print preview gets a new form and loses its mark. Bars whose documents were
    // closed are removed after the loop.
    bool result = false;
    const com::Object active = activeDocument();
    const QString activeName = fullNameOf(active);
    std::vector<win::HWND> gone;
    // A copy: rebuilding a pane may change the registration.
    const auto registered = panes;
    for (const auto& [name, bar] : registered) {
        if (!bar->printpreviewed)
            continue;
        // A bar whose document was closed waits for nothing.
        if (!isOpen(bar->doc)) {
            gone.push_back(bar->hbar);
            continue;
        }
        if (fullNameOf(bar->doc).compare(activeName, Qt::CaseInsensitive) != 0) {
            result = true;
            continue;
        }
        const int view = pWordApp.getObject(QStringLiteral("ActiveWindow"))
                             .getObject(QStringLiteral("View"))
                             .get(QStringLiteral("Type"))
                             .toInt();
        if (view == kPrintPreview) {
            result = true;
            continue;
        }
        // The old form is unloaded, then a new one is loaded and shown.
        bar->UnloadTaskPanelForm();
        bar->loadTaskForm();
        bar->ShowTaskPanel();
        bar->printpreviewed = false;
    }
    for (win::HWND h : gone)
        removeTaskBar(h);
    return result;
}

void VWordPaneControl::CloseAll()
{
    // The active document is remembered. Each bar's document is activated before that bar closes,
    // and the remembered document is activated again at the end. Each step runs in its own guard,
    // so one failure does not stop the rest.
    com::Object remembered;
    win::guard(lcWordPanes(), "reading the active document", kStepGoesOn, [&] { remembered = activeDocument(); });
    const auto registered = panes;
    for (const auto& [name, bar] : registered) {
        win::guard(lcWordPanes(), "closing a pane bar", kStepGoesOn, [&] {
            if (isOpen(bar->doc))
                bar->doc.call(QStringLiteral("Activate"));
            bar->CloseTaskPanel();
        });
    }
    win::guard(lcWordPanes(), "activating the document again", kStepGoesOn, [&] {
        if (isOpen(remembered))
            remembered.call(QStringLiteral("Activate"));
    });
}
