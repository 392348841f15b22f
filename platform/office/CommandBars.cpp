/*
 * Keeps the application's command bars and answers searches across all of them. The constructor
 * creates the built-in bars and fillBuiltIn gives them controls. find walks every bar and pop-up.
 * commandEnabled, runCommand and runBuiltIn decide whether a built-in command is on and then carry
 * it out. Bars are held through QPointer, so a bar deleted later drops out of list(). Bars and
 * controls report their changes through the changed signal here, while runCommand and a control's
 * Execute end in OnUpdate.
 */
#include "office/CommandBars.h"

#include "office/CommandBar.h"
#include "office/CommandBarControl.h"
#include "office/CommandBarControls.h"
#include "office/Document.h"
#include "office/DocumentWindow.h"
#include "office/FileDialog.h"
#include "office/OfficeApplication.h"
#include "office/RibbonHost.h"
#include "win/Error.h"

#include <algorithm>

namespace office {

namespace {

// One built-in command: its control ID and the caption shown for it.
struct Builtin
{
    int id;
    const char* caption;
};

// The built-in commands of the simulated bars: Office's control IDs with our own captions. The file menu carries
// the Save As / Send family that an add-in may switch off.
const Builtin kStandard[] = {{2520, "New"}, {23, "Open"}, {3, "Save"}, {4, "Print"}, {109, "Print Preview"}};
const Builtin kFileMenu[] = {{18, "New..."},
                             {23, "Open..."},
                             {106, "Close"},
                             {3, "Save"},
                             {748, "Save As..."},
                             {3823, "Save as Web Page..."},
                             {3655, "Web Page Preview"},
                             {750, "Properties"},
                             {11535, "File Search..."},
                             {15925, "Permission"},
                             {109, "Print Preview"},
                             {4, "Print..."}};
const Builtin kSendTo[] = {{2188, "Mail Recipient"},
                           {3738, "Mail Recipient (for Review)"},
                           {5958, "Routing Recipient"},
                           {259, "Exchange Folder..."},
                           {7392, "Online Meeting Participant"},
                           {6349, "Recipient using Internet Fax Service..."},
                           {938, "Microsoft Office PowerPoint"}};

// Excel's main menu bar has a name of its own, and fillBuiltIn recognizes that bar by this name.
QString menuBarName(AppKind kind)
{
    return kind == AppKind::Excel ? QStringLiteral("Worksheet Menu Bar") : QStringLiteral("Menu Bar");
}

// An omitted argument counts as false. A Bool is taken as it is, and any other value is true when
// its integer is not 0.
bool truthy(const QVariant& v)
{
    return v.isValid() && (v.typeId() == QMetaType::Bool ? v.toBool() : v.toInt() != 0);
}

} // namespace

CommandBars::CommandBars(OfficeApplication* app) : QObject(app), m_app(app)
{
    // Built-in bars are never temporary. Each bar gets its controls at once, and its Visible is
    // set last.
    auto add = [this](const QString& name, int position, bool visible) {
        auto* bar = new CommandBar(this, name, position, true, false);
        m_bars << bar;
        fillBuiltIn(bar);
        // From version 12 on the ribbon takes the place of the built-in bars.
        bar->setVisible(visible && m_app->majorVersion() < 12);
    };
    add(menuBarName(app->kind()), msoBarTop, true);
    add(QStringLiteral("Standard"), msoBarTop, true);
    // Task Pane starts hidden in every version; the other two bars are shown only before version
    // 12.
    add(QStringLiteral("Task Pane"), msoBarRight, false);
}

void CommandBars::fillBuiltIn(CommandBar* bar)
{
    CommandBarControls* controls = bar->controls();
    // Bars are filled by name. Task Pane and any other bar get no controls, so Reset leaves them
    // empty.
    if (bar->Name() == QLatin1String("Standard")) {
        for (const Builtin& b : kStandard)
            controls->addControl(msoControlButton, b.id, QString::fromLatin1(b.caption), true, false);
    } else if (bar->Name() == menuBarName(m_app->kind())) {
        CommandBarControl* file = controls->addControl(msoControlPopup, 30002, QStringLiteral("&File"), true, false);
        for (const Builtin& b : kFileMenu)
            file->controls()->addControl(msoControlButton, b.id, QString::fromLatin1(b.caption), true, false);
        // Each application has one command of the family of its own.
        if (m_app->kind() == AppKind::Excel)
            file->controls()->addControl(msoControlButton, 846, QStringLiteral("Save Workspace..."), true, false, 6);
        // Before 6 places the command right after "Save As...", the fifth entry of kFileMenu, in
        // both applications.
        if (m_app->kind() == AppKind::PowerPoint)
            file->controls()->addControl(msoControlButton, 7690, QStringLiteral("Package for CD..."), true, false, 6);
        // Send To is appended after Print..., the last entry of the File menu.
        CommandBarControl* send =
            file->controls()->addControl(msoControlPopup, 30095, QStringLiteral("Sen&d To"), true, false);
        for (const Builtin& b : kSendTo)
            send->controls()->addControl(msoControlButton, b.id, QString::fromLatin1(b.caption), true, false);
        // Edit and Help are pop-ups with no controls in them.
        controls->addControl(msoControlPopup, 30003, QStringLiteral("&Edit"), true, false);
        controls->addControl(msoControlPopup, 30010, QStringLiteral("&Help"), true, false);
    }
}

int CommandBars::Count() const
{
    return static_cast<int>(list().size());
}

QList<CommandBar*> CommandBars::list() const
{
    QList<CommandBar*> result;
    for (const auto& b : m_bars) {
        if (b)
            result << b;
    }
    return result;
}

CommandBar* CommandBars::bar(const QString& name) const
{
    for (CommandBar* b : list()) {
        if (b->Name().compare(name, Qt::CaseInsensitive) == 0)
            return b;
    }
    return nullptr;
}

// A text finds a bar by name without regard to letter case, and a number counts from 1. Both raise
// invalid argument when nothing fits.
QObject* CommandBars::Item(const QVariant& index) const
{
    if (index.typeId() == QMetaType::QString) {
        if (CommandBar* b = bar(index.toString()))
            return b;
    } else {
        const auto all = list();
        const int i = index.toInt();
        if (i >= 1 && i <= all.size())
            return all[i - 1];
    }
    throw win::Error(win::kErrInvalidArgument, QStringLiteral("Invalid procedure call or argument"));
}

QObject* CommandBars::Add(const QVariant& name, const QVariant& position, const QVariant& menuBar,
                          const QVariant& temporary)
{
    Q_UNUSED(menuBar);
    QString barName = name.toString();
    // Without a name, the bar gets the first free "Custom n". For example, with Custom 1 and
    // Custom 2 present, it becomes Custom 3.
    if (barName.isEmpty()) {
        int n = 1;
        while (bar(QStringLiteral("Custom %1").arg(n)))
            ++n;
        barName = QStringLiteral("Custom %1").arg(n);
    }
    // Names are unique regardless of letter case, so an existing name is an error rather than a
    // second bar.
    if (bar(barName))
        throw win::Error(win::kErrInvalidArgument, QStringLiteral("Invalid procedure call or argument"));
    const int pos = position.isValid() ? position.toInt() : msoBarFloating;
    if (pos < msoBarLeft || pos > msoBarFloating)
        throw win::Error(win::kErrInvalidArgument, QStringLiteral("Invalid procedure call or argument"));
    // Added bars start hidden and are never built-in.
    auto* b = new CommandBar(this, barName, pos, false, truthy(temporary));
    m_bars << b;
    emit changed();
    return b;
}

void CommandBars::removeBar(CommandBar* b)
{
    m_bars.removeAll(QPointer<CommandBar>(b));
    // The bar leaves the list at once but is destroyed later, so code still running on it, such as
    // its own Delete, can return first.
    b->deleteLater();
    emit changed();
}

// An id of 0 and a null tag each mean any. An empty but non-null tag matches only controls with an
// empty Tag.
QList<CommandBarControl*> CommandBars::findAll(int id, const QString& tag) const
{
    return find(QVariant(), id ? QVariant(id) : QVariant(), tag.isNull() ? QVariant() : QVariant(tag), QVariant(),
                false);
}

QList<CommandBarControl*> CommandBars::find(const QVariant& type, const QVariant& id, const QVariant& tag,
                                            const QVariant& visible, bool firstOnly) const
{
    QList<CommandBarControl*> result;
    // Depth-first in bar order, with each control checked before its pop-up's contents. With
    // firstOnly, once a match is found every level returns at its next step, so the result holds a
    // single control.
    std::function<void(CommandBarControls*)> walk = [&](CommandBarControls* controls) {
        for (CommandBarControl* c : controls->list()) {
            if (firstOnly && !result.isEmpty())
                return;
            // Visible filters only when truthy, so Visible False matches hidden and shown controls
            // alike.
            const bool ok = (!type.isValid() || c->Type() == type.toInt()) &&
                            (!id.isValid() || c->Id() == id.toInt()) &&
                            (!tag.isValid() || c->Tag() == tag.toString()) && !(truthy(visible) && !c->Visible());
            if (ok)
                result << c;
            if (c->controls())
                walk(c->controls());
        }
    };
    for (CommandBar* b : list())
        walk(b->controls());
    return result;
}

QObject* CommandBars::FindControl(const QVariant& type, const QVariant& id, const QVariant& tag,
                                  const QVariant& visible) const
{
    const auto found = find(type, id, tag, visible, true);
    return found.isEmpty() ? nullptr : found.first();
}

com::Object CommandBars::FindControls(const QVariant& type, const QVariant& id, const QVariant& tag,
                                      const QVariant& visible) const
{
    const auto found = find(type, id, tag, visible, false);
    // No match returns an empty object rather than an empty collection.
    if (found.isEmpty())
        return {};
    // Owned by the references to it: a caller that asks on every window change leaves nothing behind.
    auto result = std::make_shared<CommandBarControls>(const_cast<CommandBars*>(this), nullptr);
    // appendReference does not reparent, so the found controls stay owned by their own
    // collections.
    for (CommandBarControl* c : found)
        result->appendReference(c);
    return com::Object(result);
}

void CommandBars::raiseUpdate()
{
    emit OnUpdate();
}

void CommandBars::closeFromCommand(Document& document)
{
    document.closeByUser();
}

bool CommandBars::ribbonDisables(const QString& idMso) const
{
    return !m_app->ribbon()->commandEnabled(idMso);
}

namespace {

// The ribbon's command of a built-in control ID (the Send To items go with their menu).
QString ribbonCommand(int id)
{
    switch (id) {
    case kCommandSave:
        return QStringLiteral("FileSave");
    case kCommandSaveAs:
        return QStringLiteral("FileSaveAs");
    case kCommandClose:
        return QStringLiteral("FileClose");
    case kCommandProperties:
        return QStringLiteral("FileProperties");
    default:
        break;
    }
    for (const Builtin& b : kSendTo) {
        if (b.id == id)
            return QStringLiteral("FileSendMenu");
    }
    // An ID with no ribbon command gives an empty string, which commandEnabled treats as never
    // disabled by the ribbon.
    return id == kCommandSendTo ? QStringLiteral("FileSendMenu") : QString();
}

} // namespace

bool CommandBars::commandEnabled(int id) const
{
    // From version 12 only the ribbon decides; disabled bars or controls have no effect on the
    // command there.
    if (m_app->majorVersion() >= 12) {
        const QString idMso = ribbonCommand(id);
        if (!idMso.isEmpty() && ribbonDisables(idMso))
            return false;
        return true;
    }
    // Office 2003: a command whose every control the add-in switched off is off.
    const QList<CommandBarControl*> controls = findAll(id, QString());
    // A command with no control anywhere stays on.
    if (controls.isEmpty())
        return true;
    // One enabled control on an enabled bar, or with no bar at all, keeps the command on. With the
    // same Id on two bars, disabling one control or one bar is not enough.
    return std::any_of(controls.begin(), controls.end(), [](CommandBarControl* c) {
        CommandBar* owner = c->bar();
        return c->Enabled() && (!owner || owner->Enabled());
    });
}

bool CommandBars::runCommand(int id)
{
    // A disabled command returns false without running and without raising OnUpdate.
    if (!commandEnabled(id))
        return false;
    runBuiltIn(id);
    raiseUpdate();
    return true;
}

void CommandBars::runBuiltIn(int id)
{
    // Every ID is recorded, including ones with no action below.
    executedCommands << id;
    // Save, Save As, Close and Properties need an active document and do nothing without one.
    Document* document = m_app->activeDocument();
    switch (id) {
    case kCommandSave:
        if (document)
            document->Save();
        break;
    // CommandBarControl::Execute reaches here without asking commandEnabled, so the ribbon check
    // for Save As is made again here.
    case kCommandSaveAs:
        // From Office 2007 on, an add-in that disables FileSaveAs on the ribbon disables it on every road.
        if (document && (m_app->majorVersion() < 12 || !ribbonDisables(QStringLiteral("FileSaveAs"))))
            document->saveAsFromCommand();
        break;
    case kCommandClose:
        if (document)
            closeFromCommand(*document);
        break;
    case kCommandProperties:
        if (document)
            m_app->showProperties(*document);
        break;
    // 18 and 2520 are the New entries of the File menu and the Standard bar, and both add a
    // document.
    case 18:
    case 2520:
        m_app->addDocument(true);
        break;
    case 109:
        // Word shows print preview in the window's view; the others only note the command.
        if (m_app->kind() == AppKind::Word && m_app->activeWindow())
            m_app->activeWindow()->view()->setType(4);
        break;
    default:
        break;
    }
}

} // namespace office
