#include "frmPasswordProgress.h"

#include "Logging.h"

#include "CFtp.h"
#include "TConfigBO.h"
#include "TLibraryBO.h"
#include "modMessages.h"
#include "win/Error.h"
#include "win/MessageLoop.h"
#include "win/ShownName.h"
#include "win/Swallowed.h"

#include "controls/Label.h"
#include "controls/ProgressBar.h"
#include "controls/TextBox.h"
#include "controls/Twips.h"



namespace {

constexpr int kMsgProcess = 1551;
constexpr int kMsgFtpFailed = 1533;

// The walk as the window shows it: each document's path on top of the hidden log and the bar one further once
// the document is done (a re-keyed one of a local library waits for its group). The log is the one list of the
// documents: the outcome needs only how many were reached and which were never handed to the step.
class ProgressObserver : public TLibraryWalkObserver
{
public:
    ProgressObserver(controls::ProgressBar& pb, controls::TextBox& edt, const PChangePassword& walk)
        : m_pb(pb), m_edt(edt), m_walk(walk)
    {
    }

    void visiting(const QString& document) override
    {
        m_current = document;
        ++m_reached;
        m_handedBefore = m_walk.handed();
        // A document takes microseconds; a repaint per document would cost more than the walk. The progress
        // moves on twenty times a second.
        m_passMessageLoop();
    }
    void visited(const QString& document) override
    {
        if (m_walk.handed() == m_handedBefore) // an FTP document that did not arrive
            m_notHanded << document;
        else if (m_walk.lastWaits())
            return;
        done(document);
    }
    void passed(const QString& document) override { done(document); }
    void done(const QString& document)
    {
        m_edt.PrependLine(win::shownName(document));
        m_pb.setValue(m_pb.value() + 1);
    }

    // The newest document reached.
    const QString& current() const { return m_current; }
    qint64 reached() const { return m_reached; }
    // The documents reached that were not handed to the step.
    const QStringList& notHanded() const { return m_notHanded; }

private:
    controls::ProgressBar& m_pb;
    controls::TextBox& m_edt;
    const PChangePassword& m_walk;
    win::MessagePass m_passMessageLoop{50};
    QString m_current;
    qint64 m_reached = 0;
    qint64 m_handedBefore = 0;
    QStringList m_notHanded;
};

} // namespace

frmPasswordProgress::frmPasswordProgress(TConfigBO& config, std::shared_ptr<TConfigLibVO> library, QWidget* owner)
    : controls::Form(QStringLiteral("frmPasswordProgress"), owner, Border::None), m_config(config),
      m_library(std::move(library))
{
    setClientSizeTwips(6870, 1725);
    setStartPosition(owner ? StartPosition::CenterOwner : StartPosition::CenterScreen);
    lblProcess = new controls::Label(this, QStringLiteral("lblProcess"));
    controls::place(lblProcess, 240, 240, 6390, 600);
    lblProcess->setCaption(LoadResString(kMsgProcess).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    pb = new controls::ProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    controls::place(pb, 240, 960, 6390, 360);
    edt = new controls::TextBox(this);
    edt->setObjectName(QStringLiteral("edt"));
    edt->hide();
}

void frmPasswordProgress::Start(const QString& oldpassword, const QString& newpassword)
{
    pb->setValue(0);
    pb->setMax(10);
    edt->setText(QString());
    m_oldPassword = oldpassword;
    m_newPassword = newpassword;
    m_outcome = Outcome();
    m_armed = true;
    showModal();
    if (m_armed) { // never activated (the form could not be shown): the walk runs all the same
        m_armed = false;
        Execute();
    }
}

void frmPasswordProgress::onActivate()
{
    if (!m_armed)
        return;
    m_armed = false;
    Execute();
}

void frmPasswordProgress::Execute()
{
    Outcome outcome;
    bool ftp = false;
    {
        PChangePassword walk(m_config.GetProgramFolder());
        ProgressObserver observer(*pb, *edt, walk);
        walk.setProgress([&observer](const QString& document) { observer.done(document); }, [] { win::DoEvents(); });
        try {
            if (!m_library)
                throw win::Error(win::kErrSubscriptOutOfRange, QStringLiteral("There is no library to walk."));
            const TConfigLibVO& lib = *m_library;
            ftp = lib.isFtp();
            // The FTP walk ends quietly when the server cannot be reached: that must not pass for a change made.
            if (ftp && !CFtp().testFtp(lib.ftpServer(), lib.ftpUser(), lib.ftpPassword()))
                throw win::Error(win::kErrPathFileAccess, LoadResString(kMsgFtpFailed));
            // An FTP walk hands over downloaded copies; the document reached last is the one.
            if (ftp)
                walk.setDocumentName([&observer](const QString&) { return observer.current(); });
            if (!ftp)
                walk.setJournal(m_journal);
            TLibraryBO library(m_config,
                               [&walk](const QString& file, const QString& oldpassword, const QString& newpassword) {
                                   walk.ChangeFilePassword(file, oldpassword, newpassword);
                               });
            const qint32 size = library.getLibSize(lib);
            pb->setMax(size + 1);
            pb->setValue(1);
            library.ChangeLockPassword(lib, m_oldPassword, m_newPassword, observer);
            walk.finish();
            // Every document the walk reached was handed to the step, and it reached all it had counted.
            for (const QString& document : observer.notHanded())
                outcome.unchanged << document + QStringLiteral(": it could not be fetched.");
            if (observer.reached() < size)
                outcome.error = QStringLiteral("The library could not be walked to its end.");
        } catch (...) {
            outcome.error = win::currentErrorDescription(QStringLiteral("The walk over the library failed."));
        }
        try {
            walk.finish();
        } catch (...) {
            // Written, but not known to be on the disk: the journal keeps the trailers, the change stays pending.
            if (outcome.error.isEmpty())
                outcome.error = win::currentErrorDescription();
        }
        walk.setProgress({}, {}); // the observer goes before the walk
        walk.CloseOfficeInstances();
        bool blocked = !outcome.unchanged.isEmpty();
        for (const PChangePassword::Unchanged& u : walk.unchanged()) {
            if (u.damaged)
                outcome.damaged << u.document;
            else
                outcome.unchanged << u.document + QStringLiteral(": ") + u.reason;
            blocked = blocked || u.blocksChange;
        }
        outcome.complete = !blocked && outcome.error.isEmpty();
    }
    m_outcome = outcome;
    hide();
}
