/*
 * Follows PowerPoint's application events for one connection. presentationCount holds the number
 * of open presentations after the last new, open or close check. AfterPresentationOpen compares
 * against it to decide whether to show the library pane. A close is not seen directly:
 * PresentationClose records the closing presentation's name, WindowDeactivate starts a 30 ms
 * single-shot timer, and CheckClosed then recounts. Saves of library presentations go to the
 * shared before-save handling and, after PowerPoint's own save, to the control's write-back.
 */
#include "CPptEvent.h"

#include "Logging.h"

#include "CPptControl.h"
#include "ConnectionState.h"
#include "TMemoryBO.h"
#include "VCtpLibraryPane.h"
#include "win/Error.h"
#include "win/Swallowed.h"

#include <QLoggingCategory>

namespace {

// Passed to win::guard as the note of what follows when a check fails.
constexpr const char* kCheckAgain = "the next activation checks again";

} // namespace

CPptEvent::CPptEvent(ConnectionState& global) : CHostEvent(global), m_timerPpt(std::make_unique<QTimer>())
{
    m_timerPpt->setSingleShot(true);
    m_timerPpt->setInterval(30);
    // The timer is the connection's context, so the slot lives only as long as the timer;
    // win::guard wraps each CheckClosed call.
    QObject::connect(m_timerPpt.get(), &QTimer::timeout, m_timerPpt.get(),
                     [this] { win::guard(lcPptEvent(), "CheckClosed", kCheckAgain, [this] { CheckClosed(); }); });
}

void CPptEvent::setApplication(const com::Object& application)
{
    // Stopped first so a pending check cannot count the presentations of the new application.
    m_timerPpt->stop();
    CHostEvent::setApplication(application);
    // With no application the count starts at 0.
    presentationCount = m_app ? static_cast<qint16>(openCount()) : 0;
}

CPptControl* CPptEvent::ppt() const
{
    // Throws when the connection's control is missing or is not PowerPoint's.
    auto* control = dynamic_cast<CPptControl*>(CHostEvent::control());
    if (!control)
        throw win::Error(com::kErrObjectNotSet, QStringLiteral("No presentation handler"));
    return control;
}

int CPptEvent::openCount() const
{
    return m_app.getObject(QStringLiteral("Presentations")).get(QStringLiteral("Count")).toInt();
}

bool CPptEvent::followsPanes() const
{
    return m_global.gPaneShown && ppt()->versionNumber() > 12;
}

QString CPptEvent::paneFlag() const
{
    return m_global.gPaneShown ? QStringLiteral("True") : QStringLiteral("False");
}

void CPptEvent::CheckClosed()
{
    const int count = openCount();
    // Nothing open: the count resets, and no comparison is needed.
    if (count == 0) {
        presentationCount = 0;
        return;
    }
    // With only windowless presentations open there is no active one: that is not the closing presentation.
    QString active;
    // With no active presentation the call throws; active then stays empty and, unless
    // closingFullName is empty too, the count is updated.
    try {
        active = m_app.callObject(QStringLiteral("ActivePresentation")).get(QStringLiteral("FullName")).toString();
    } catch (const win::Error&) {
        win::logSwallowed(lcPptEvent(), "CPptEvent", "no active presentation is not the closing one");
    }
    // While the active presentation is still the one being closed, count includes it and is
    // ignored. For example, with "A.pptx" closing and two open, the old count is kept; once
    // another is active, 2 is stored.
    if (active.compare(closingFullName, Qt::CaseInsensitive) != 0)
        presentationCount = static_cast<qint16>(count);
}

void CPptEvent::hook()
{
    const auto fullName = [](const QVariant& pres) {
        return com::toObject(pres).get(QStringLiteral("FullName")).toString();
    };
    on(QStringLiteral("AfterNewPresentation"), [this, fullName](QVariantList& args) {
        m_global.WriteLog(QStringLiteral("AfterNewPresentation ") + fullName(args[0]) + QLatin1Char(' ') + paneFlag());
        const int count = openCount();
        // A second or later new presentation gets the pane in its new window.
        if (followsPanes() && count >= 2)
            VCtpLibraryPane::create(m_global)->ShowPane();
        presentationCount = static_cast<qint16>(count);
    });
    on(QStringLiteral("AfterPresentationOpen"), [this, fullName](QVariantList& args) {
        const QString name = fullName(args[0]);
        const int count = openCount();
        m_global.WriteLog(
            QStringLiteral("AfterPresentationOpen  %1 %2     %3").arg(name).arg(presentationCount).arg(count));
        // A first open (stored count 0) and an open that left the count unchanged show no pane.
        // Going from 1 to 2 shows it.
        if (followsPanes() && presentationCount != 0 && presentationCount != count) {
            VCtpLibraryPane::create(m_global)->ShowPane();
            m_global.WriteLog(QStringLiteral("gTabBO.ActivateTab ") + name);
        }
        presentationCount = static_cast<qint16>(count);
    });
    on(QStringLiteral("NewPresentation"), [this, fullName](QVariantList& args) {
        m_global.WriteLog(QStringLiteral("NewPresentation ") + fullName(args[0]) + QLatin1Char(' ') + paneFlag());
    });
    on(QStringLiteral("PresentationBeforeSave"),
       [this](QVariantList& args) { args[1] = beforeSave(com::toObject(args[0]), false, args[1].toBool()); });
    on(QStringLiteral("PresentationClose"), [this, fullName](QVariantList& args) {
        // Kept for CheckClosed, which runs after the window's deactivation.
        closingFullName = fullName(args[0]);
        m_global.WriteLog(QStringLiteral("PresentationClose %1   %2").arg(closingFullName).arg(openCount()));
    });
    on(QStringLiteral("PresentationOpen"), [this, fullName](QVariantList& args) {
        m_global.WriteLog(QStringLiteral("PresentationOpen %1   %2").arg(fullName(args[0])).arg(presentationCount));
    });
    // Once PowerPoint has saved a working copy itself, it is written back once more.
    on(QStringLiteral("PresentationSave"), [this](QVariantList& args) {
        const com::Object pres = com::toObject(args[0]);
        const QString name = pres.get(QStringLiteral("FullName")).toString();
        TMemoryBO& memory = *m_global.gMemoryBO;
        // Only working copies of library records are written back.
        if (!memory.isVirtualFile(name))
            return;
        const auto vo = memory.getVOByVirtualName(name);
        // Skipped while the record's issaving is set, so a save already under way is not started
        // again.
        if (vo->issaving)
            return;
        ppt()->saveAndWriteBack(pres);
        // The caption is put back after the save.
        ppt()->ShowCaption(vo->getCaption());
    });
    on(QStringLiteral("WindowActivate"), [this, fullName](QVariantList& args) {
        m_global.WriteLog(
            QStringLiteral("WindowActivate %1   %2 %3").arg(fullName(args[0])).arg(openCount()).arg(paneFlag()));
        activated(com::toObject(args[0]), [this](const QString& caption) { ppt()->ShowCaption(caption); });
    });
    on(QStringLiteral("WindowDeactivate"), [this](QVariantList&) {
        // Only when panes are followed does a deactivation lead to a close check.
        if (followsPanes())
            m_timerPpt->start();
    });
}
