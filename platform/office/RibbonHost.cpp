/*
 * Turns an add-in's custom ribbon markup into live controls. load parses the XML into command,
 * group and button items, keeps the add-in and calls its onLoad. refresh then asks the add-in's
 * callbacks for labels, enabled states and images, and emits changed. Each RibbonStrip, put on a
 * main frame by decorate from version 12, rebuilds its add-in groups on changed. Invalidate
 * requests and window changes are merged into one refresh on the next event-loop turn. Clicks on
 * add-in buttons go back through click to onAction; the built-in File buttons run through the
 * command bars.
 */
#include "office/RibbonHost.h"

#include "office/CommandBars.h"
#include "office/DocumentWindow.h"
#include "office/MainFrame.h"
#include "office/OfficeApplication.h"
#include "win/Error.h"
#include "win/Swallowed.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QXmlStreamReader>

namespace office {

namespace {

// A callback's picture may come as an icon, a pixmap, an image or encoded bytes. Bytes that fail
// to decode, and any other type, give an empty icon.
QIcon toIcon(const QVariant& picture)
{
    if (picture.typeId() == QMetaType::QIcon)
        return picture.value<QIcon>();
    if (picture.typeId() == QMetaType::QPixmap)
        return QIcon(picture.value<QPixmap>());
    if (picture.typeId() == QMetaType::QImage)
        return QIcon(QPixmap::fromImage(picture.value<QImage>()));
    if (picture.typeId() == QMetaType::QByteArray) {
        QPixmap pixmap;
        if (pixmap.loadFromData(picture.toByteArray()))
            return QIcon(pixmap);
    }
    return QIcon();
}

// A group as the ribbon draws it: its controls in a row over its name, a line after it. Not a QGroupBox: the
// style draws that frame from an image file, and reading it has Qt load every image plugin first.
class RibbonGroup : public QWidget
{
public:
    RibbonGroup(const QString& name, QWidget* parent) : QWidget(parent)
    {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(4, 2, 4, 0);
        column->setSpacing(0);
        controls = new QHBoxLayout;
        column->addLayout(controls);
        column->addStretch();
        auto* caption = new QLabel(name, this);
        caption->setAlignment(Qt::AlignHCenter);
        column->addWidget(caption);
        line->addLayout(column);
        auto* separator = new QFrame(this);
        separator->setFrameShape(QFrame::VLine);
        separator->setFrameShadow(QFrame::Sunken);
        line->addWidget(separator);
    }

    // Filled by whoever makes the group; it sits above the caption in the group's column.
    QHBoxLayout* controls = nullptr;
};

// The strip a main window shows from version 12 on: the built-in Home tab's file commands, made once, and the
// add-in's groups, made again whenever the ribbon changes.
class RibbonStrip : public QWidget
{
public:
    RibbonStrip(RibbonHost* host, QWidget* parent) : QWidget(parent), m_host(host)
    {
        setProperty("_office_own", true);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0xDF, 0xE9, 0xF5));
        setPalette(p);
        m_row = new QHBoxLayout(this);
        m_row->setContentsMargins(6, 0, 6, 2);
        auto* tab = new QLabel(QStringLiteral("Home"), this);
        // A bold font, not a style sheet: the host's first style sheet cost its start about a millisecond.
        QFont bold = tab->font();
        bold.setBold(true);
        tab->setFont(bold);
        tab->setContentsMargins(10, 0, 10, 0);
        m_row->addWidget(tab);
        auto* file = new RibbonGroup(QStringLiteral("File"), this);
        QHBoxLayout* fileRow = file->controls;
        // Each entry pairs a button's object name with its command. 0 marks the Send button, which
        // gets a menu instead of a click handler.
        for (const auto& [id, command] : {std::pair{"FileSaveAs", kCommandSaveAs}, std::pair{"FileSendMenu", 0},
                                          std::pair{"FileProperties", kCommandProperties}}) {
            auto* b = new QToolButton(file);
            b->setObjectName(QString::fromLatin1(id));
            // The caption drops the first four letters and any "Menu": FileSaveAs shows SaveAs,
            // FileSendMenu shows Send, FileProperties shows Properties.
            b->setText(QString::fromLatin1(id).mid(4).replace(QLatin1String("Menu"), QString()));
            if (command) {
                connect(b, &QToolButton::clicked, this, [this, command] { run(command); });
            } else {
                // Send offers the Send To commands as a menu.
                auto* menu = new QMenu(b);
                for (const auto& [item, text] : {std::pair{kCommandSendToMail, "Mail Recipient"},
                                                 std::pair{3738, "Mail Recipient (for Review)"}}) {
                    QAction* action = menu->addAction(QString::fromLatin1(text));
                    connect(action, &QAction::triggered, this, [this, item] { run(item); });
                }
                b->setMenu(menu);
                b->setPopupMode(QToolButton::InstantPopup);
            }
            fileRow->addWidget(b);
            // Kept so that rebuild can set each built-in button's enabled state by its object
            // name.
            m_commands << b;
        }
        m_row->addWidget(file);
        m_row->addStretch();
        connect(host, &RibbonHost::changed, this, &RibbonStrip::rebuild);
        rebuild();
    }

    void rebuild()
    {
        // The built-in buttons are kept, and only their enabled state follows the host on each
        // change.
        for (QToolButton* b : std::as_const(m_commands))
            b->setEnabled(m_host->commandEnabled(b->objectName()));
        // The add-in's groups are deleted and made again on every rebuild; the File group is never
        // touched.
        qDeleteAll(m_groups);
        m_groups.clear();
        // The add-in's groups stand after the built-in ones, before the stretch.
        int at = m_row->count() - 1;
        for (const QString& group : m_host->groupIds()) {
            auto* box = new RibbonGroup(m_host->label(group), this);
            box->setObjectName(group);
            QHBoxLayout* inner = box->controls;
            for (const QString& id : m_host->buttonIds()) {
                // A button belongs here when the host's dynamic property "group:<id>", set by
                // load, equals this group's id. Buttons whose group is none of the listed groups
                // are not shown.
                if (m_host->property(("group:" + id).toUtf8()).toString() != group)
                    continue;
                auto* b = new QToolButton(box);
                b->setObjectName(id);
                b->setText(m_host->label(id));
                b->setIcon(toIcon(m_host->image(id)));
                b->setIconSize(QSize(32, 32));
                b->setMinimumSize(64, 60);
                b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
                b->setEnabled(m_host->enabled(id));
                // The click captures the host and the id rather than the button, and host->click
                // checks the enabled state again before calling onAction.
                connect(b, &QToolButton::clicked, this, [host = m_host, id] { host->click(id); });
                inner->addWidget(b);
            }
            m_row->insertWidget(at++, box);
            m_groups << box;
        }
        // Widgets added to a shown strip are hidden until shown explicitly, so every non-window
        // child is shown here and marked as the office's own.
        m_row->activate();
        for (QWidget* w : findChildren<QWidget*>()) {
            w->setProperty("_office_own", true);
            // The Send menu is a window of its own: it opens when its button is pressed.
            if (!w->isWindow())
                w->show();
        }
    }

private:
    void run(int command)
    {
        OfficeApplication* app = m_host->app();
        // A failing command goes no further than this and is reported in the application's message
        // box instead of escaping the click handler.
        app->runForPerson("RibbonStrip", [app, command] { app->commandBars()->runCommand(command); });
    }

    RibbonHost* m_host;
    QHBoxLayout* m_row;
    QList<QToolButton*> m_commands;
    QList<RibbonGroup*> m_groups;
};

} // namespace

RibbonControl::RibbonControl(const QString& id, const QString& tag, OfficeApplication* app, QObject* parent)
    : QObject(parent), m_id(id), m_tag(tag), m_app(app)
{
}

QObject* RibbonControl::Context() const
{
    // The context is the window active at the time of the call, so it follows window changes; it
    // is null while no window exists.
    return m_app->activeWindow();
}

void RibbonUI::Invalidate()
{
    emit invalidated();
}

void RibbonUI::InvalidateControl(const QString& controlId)
{
    // Any control's invalidation refreshes the whole ribbon, so the id is not needed.
    Q_UNUSED(controlId);
    emit invalidated();
}

RibbonHost::RibbonHost(OfficeApplication* app) : QObject(app), m_app(app), m_ui(new RibbonUI(this))
{
    // Several invalidations in one event-loop turn cost one refresh: the pending flag drops the
    // later ones until the zero-delay timer runs.
    connect(m_ui, &RibbonUI::invalidated, this, [this] {
        if (m_refreshPending)
            return;
        m_refreshPending = true;
        QTimer::singleShot(0, this, [this] {
            m_refreshPending = false;
            refresh();
        });
    });
    // The add-in's getEnabled follows the active document: Office asks again whenever the window changes.
    connect(app, &OfficeApplication::windowsChanged, this, [this] {
        // Window changes are ignored while loaded() is false, since there is no add-in to ask.
        if (loaded())
            m_ui->Invalidate();
    });
}

RibbonHost::~RibbonHost() = default;

void RibbonHost::load(const QString& markup, const com::Object& addIn)
{
    QXmlStreamReader xml(markup);
    QList<Item> commands;
    QList<Item> groups;
    QList<Item> buttons;
    QString tab;
    QString onLoad;
    QString loadImage;
    QString group;
    // Only start elements matter. A button is filed under the latest group element read before it.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        QMap<QString, QString> attributes;
        for (const QXmlStreamAttribute& a : xml.attributes())
            attributes.insert(a.name().toString(), a.value().toString());
        const QString element = xml.name().toString();
        if (element == QLatin1String("customUI")) {
            onLoad = attributes.value(QStringLiteral("onLoad"));
            loadImage = attributes.value(QStringLiteral("loadImage"));
        } else if (element == QLatin1String("command")) {
            commands << Item{attributes.value(QStringLiteral("idMso")), QStringLiteral("command"), QString(),
                             attributes};
        } else if (element == QLatin1String("tab")) {
            // A tab's idMso wins over its id when both are present.
            tab = attributes.value(QStringLiteral("idMso"), attributes.value(QStringLiteral("id")));
        } else if (element == QLatin1String("group")) {
            group = attributes.value(QStringLiteral("id"));
            groups << Item{group, QStringLiteral("group"), QString(), attributes};
        } else if (element == QLatin1String("button")) {
            buttons << Item{attributes.value(QStringLiteral("id")), QStringLiteral("button"), group, attributes};
        }
    }
    // Malformed markup throws before reset, so the ribbon already loaded stays as it was.
    if (xml.hasError())
        throw win::Error(win::kErrInvalidArgument, QStringLiteral("The ribbon markup is not valid: %1 (line %2)")
                                                       .arg(xml.errorString())
                                                       .arg(xml.lineNumber()));
    // The strips change once, when the callbacks have answered.
    reset();
    m_addIn = addIn;
    m_commands = commands;
    m_groups = groups;
    m_buttons = buttons;
    m_tab = tab;
    m_onLoad = onLoad;
    m_loadImage = loadImage;
    // Each button's group is stored as a dynamic property of the host, which RibbonStrip::rebuild
    // reads to place the button.
    for (const Item& b : m_buttons)
        setProperty(("group:" + b.id).toUtf8(), b.group);
    // onLoad runs before the first refresh, so the add-in holds the RibbonUI before any getLabel
    // or getEnabled is asked.
    if (!m_onLoad.isEmpty())
        callback(m_onLoad, {QVariant::fromValue(com::Object::unowned(m_ui))});
    refresh();
}

void RibbonHost::clear()
{
    // Unlike load, clear asks no callbacks, so the strips are told at once.
    reset();
    emit changed();
}

void RibbonHost::reset()
{
    m_addIn = com::Object();
    m_commands.clear();
    m_groups.clear();
    m_buttons.clear();
    m_labels.clear();
    m_enabled.clear();
    m_images.clear();
}

void RibbonHost::decorate(MainFrame* frame)
{
    // A frame that already has a ribbon area keeps it, so decorating twice adds no second strip.
    // Before version 12 no strip is made.
    if (m_app->majorVersion() >= 12 && !frame->ribbonArea())
        frame->setRibbon(new RibbonStrip(this, frame));
}

QVariant RibbonHost::callback(const QString& name, const QVariantList& args)
{
    // An invalid QVariant tells the caller to fall back to the markup's static value.
    if (name.isEmpty() || m_addIn.isNull())
        return QVariant();
    // A callback that fails is Office's problem to ignore, not the user's.
    try {
        return m_addIn.call(name, args);
    } catch (...) {
        // The failure is recorded under the callback's name, and the caller sees an invalid
        // QVariant, as if the callback were absent.
        failures << name + QStringLiteral(": ") + win::currentErrorDescription();
    }
    return QVariant();
}

RibbonControl* RibbonHost::controlFor(const Item& item)
{
    // One RibbonControl per id is made on first use and kept, so every callback for an id gets the
    // same control object.
    RibbonControl* control = m_controls.value(item.id);
    if (!control) {
        control = new RibbonControl(item.id, item.attributes.value(QStringLiteral("tag")), m_app, this);
        m_controls.insert(item.id, control);
    }
    return control;
}

void RibbonHost::refresh()
{
    // ask gives an invalid QVariant when the item names no such callback, so each value below
    // falls back to the markup.
    auto ask = [this](const Item& item, const char* attribute) -> QVariant {
        const QString name = item.attributes.value(QString::fromLatin1(attribute));
        if (name.isEmpty())
            return QVariant();
        return callback(name, {QVariant::fromValue(com::Object::unowned(controlFor(item)))});
    };
    for (const Item& c : std::as_const(m_commands)) {
        const QVariant on = ask(c, "getEnabled");
        // A command is enabled unless its markup says exactly "false"; enabled="False" or no
        // attribute at all both count as enabled.
        m_enabled[c.id] =
            on.isValid() ? on.toBool() : c.attributes.value(QStringLiteral("enabled")) != QLatin1String("false");
    }
    for (const Item& g : std::as_const(m_groups)) {
        const QVariant text = ask(g, "getLabel");
        m_labels[g.id] = text.isValid() ? text.toString() : g.attributes.value(QStringLiteral("label"));
    }
    for (const Item& b : std::as_const(m_buttons)) {
        const QVariant text = ask(b, "getLabel");
        m_labels[b.id] = text.isValid() ? text.toString() : b.attributes.value(QStringLiteral("label"));
        const QVariant on = ask(b, "getEnabled");
        m_enabled[b.id] =
            on.isValid() ? on.toBool() : b.attributes.value(QStringLiteral("enabled")) != QLatin1String("false");
        QVariant picture = ask(b, "getImage");
        const QString image = b.attributes.value(QStringLiteral("image"));
        // loadImage is asked only when getImage gave nothing, the markup names an image and no
        // picture is stored yet. That loads each static image once per load, while getImage is
        // asked on every refresh.
        if (!picture.isValid() && !image.isEmpty() && !m_loadImage.isEmpty() && !m_images.contains(b.id))
            picture = callback(m_loadImage, {image});
        // An invalid picture leaves any earlier one in place.
        if (picture.isValid())
            m_images[b.id] = picture;
    }
    // Each strip rebuilds its add-in groups from the new values on this signal.
    emit changed();
}

QStringList RibbonHost::groupIds() const
{
    QStringList ids;
    for (const Item& g : m_groups)
        ids << g.id;
    return ids;
}

QStringList RibbonHost::buttonIds() const
{
    QStringList ids;
    for (const Item& b : m_buttons)
        ids << b.id;
    return ids;
}

QStringList RibbonHost::commandIds() const
{
    QStringList ids;
    for (const Item& c : m_commands)
        ids << c.id;
    return ids;
}

QString RibbonHost::insertBefore(const QString& groupId) const
{
    for (const Item& g : m_groups) {
        if (g.id == groupId)
            return g.attributes.value(QStringLiteral("insertBeforeMso"));
    }
    // An unknown group and a group without insertBeforeMso both give an empty string.
    return QString();
}

bool RibbonHost::click(const QString& buttonId)
{
    for (const Item& b : std::as_const(m_buttons)) {
        if (b.id != buttonId)
            continue;
        // A disabled button returns false without calling onAction, and so does an unknown id. A
        // button without onAction still returns true, because callback skips an empty name.
        if (!enabled(buttonId))
            return false;
        callback(b.attributes.value(QStringLiteral("onAction")),
                 {QVariant::fromValue(com::Object::unowned(controlFor(b)))});
        return true;
    }
    return false;
}

} // namespace office
