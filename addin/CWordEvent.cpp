/*
 * Subscribes to Word's application events. Before-close and before-save go to the shared
 * CHostEvent handlers, and each result replaces the event's Cancel argument. Window activation
 * retitles the activated window. Opening or creating a document puts the library pane on the new
 * window: Office 2003 shows its bar or hides a stray one, and later versions use a task pane.
 */
#include "CWordEvent.h"

#include "ConnectionState.h"

namespace {

constexpr int kMsgDocumentModified = 2562;
const QString kPaneBar = QStringLiteral("DossaraPane");

} // namespace

void CWordEvent::hook()
{
    on(QStringLiteral("DocumentBeforeClose"), [this](QVariantList& args) {
        // args[1] is Cancel and receives the shared handler's decision.
        args[1] = beforeClose(com::toObject(args[0]), args[1].toBool(), true, kMsgDocumentModified);
    });
    on(QStringLiteral("DocumentBeforeSave"), [this](QVariantList& args) {
        // args[1] is SaveAsUI and args[2] is Cancel.
        args[2] = beforeSave(com::toObject(args[0]), args[1].toBool(), args[2].toBool());
    });
    on(QStringLiteral("WindowActivate"), [this](QVariantList& args) {
        const com::Object window = com::toObject(args[1]);
        activated(com::toObject(args[0]),
                  [&window](const QString& caption) { window.put(QStringLiteral("Caption"), caption); });
    });
    on(QStringLiteral("DocumentOpen"), [this](QVariantList& args) {
        // Four cases: 2003 with the pane shown, 2003 without it, later versions with the pane, and
        // later versions without it, which do nothing.
        if (m_global.is2003 && m_global.gPaneShown)
            m_global.ShowPane2003();
        else if (m_global.is2003)
            hideStrayPaneBar(com::toObject(args[0]));
        else if (m_global.gPaneShown)
            paneForActiveWindow(true);
    });
    on(QStringLiteral("NewDocument"), [this](QVariantList& args) {
        if (m_global.is2003 && m_global.gPaneShown)
            m_global.ShowPane2003();
        else if (m_global.is2003)
            hideStrayPaneBar(com::toObject(args[0]));
        else if (m_global.gPaneShown &&
                 m_app.getObject(QStringLiteral("Documents")).get(QStringLiteral("Count")).toInt() >= 2)
            paneForActiveWindow(false);
    });
}

void CWordEvent::hideStrayPaneBar(const com::Object& doc)
{
    if (m_global.gPaneShown)
        return;
    for (const QVariant& item : doc.getObject(QStringLiteral("CommandBars")).items()) {
        const com::Object bar = com::toObject(item);
        // The first bar named kPaneBar, in any letter case, ends the search; it is hidden only if
        // visible.
        if (bar.get(QStringLiteral("Name")).toString().compare(kPaneBar, Qt::CaseInsensitive) == 0) {
            if (bar.get(QStringLiteral("Visible")).toBool())
                bar.put(QStringLiteral("Visible"), false);
            return;
        }
    }
}
