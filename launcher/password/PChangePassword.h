#pragma once

#include "TCryptBO.h"
#include "com/Object.h"
#include "win/SafeFile.h"

#include <QSet>
#include <QString>
#include <functional>
#include <vector>

class LockChangeJournal;

// The launcher's per-file step of the lock-password walk, with the Office applications it needs. One object per
// walk: the applications it creates are kept for the rest of the walk and quit by CloseOfficeInstances (also
// on destruction).
//
// No step raises: every document that could not be changed is recorded in unchanged() and the walk goes on.
// Documents that already carry the new lock password are passed over, so a walk that was cut short can simply
// run again.
class PChangePassword
{
public:
    struct Unchanged
    {
        QString document;
        QString reason;
        // False for documents deliberately left alone (under another library's lock password, damaged): they do
        // not keep the change from counting as done.
        bool blocksChange = true;
        bool damaged = false; // its end cannot be read as a document of the library
    };

    // programFolder holds openppt.dll.
    explicit PChangePassword(const QString& programFolder);
    ~PChangePassword();
    PChangePassword(const PChangePassword&) = delete;
    PChangePassword& operator=(const PChangePassword&) = delete;

    // Which library document a local path stands for, in reports (an FTP walk hands over downloaded copies).
    void setDocumentName(std::function<QString(const QString& file)> name) { m_documentName = std::move(name); }
    // The documents of a local library: new trailers are written in place in groups, each group first recorded
    // in the journal, and made durable with one flush of the file system at finish(). A document that was
    // replaced or changed between the reading of its end and the writing is left as it is and named. Without a
    // journal (the downloaded copies of an FTP walk) each trailer is written at once.
    void setJournal(LockChangeJournal* journal) { m_journal = journal; }
    // Documents per group (tests make it small).
    static void setBatchSize(int documents);
    // What a person watching the walk sees: done(document) once a document is finished (changed, found to need
    // nothing, or left as it was and recorded), on the calling thread; pump() lets the message loop run, at the
    // start of every stretch of work on the walk's threads and every few tens of milliseconds while it lasts.
    void setProgress(std::function<void(const QString& document)> done, std::function<void()> pump)
    {
        m_done = std::move(done);
        m_pump = std::move(pump);
    }
    // The last document handed to ChangeFilePassword waits for its group: it is done later, not on its return.
    bool lastWaits() const { return m_lastWaits; }

    void ChangeFilePassword(const QString& cryptfilename, const QString& oldpassword, const QString& newpassword);
    void EncryptPlainFile(const QString& file, const QString& newpassword);
    void DecryptToPlainFile(const QString& file, const QString& oldpassword);
    // Writes the pending group, flushes the file system and drops the journal's trailers: afterwards nothing of
    // the walk is left to do. Throws win::Error when the flush fails (the journal then keeps its trailers).
    void finish();
    // Quits the Excel, Word and PowerPoint the walk started; a PowerPoint that was running before is left
    // running (only the walk's own presentations were opened and closed in it).
    void CloseOfficeInstances();

    const std::vector<Unchanged>& unchanged() const { return m_unchanged; }
    // How many documents were handed to the step.
    qint64 handed() const { return m_handed; }

private:
    struct PendingTrailer
    {
        QString path;
        win::InPlaceFile::Identity read; // the file whose end was read
        TCryptBO::TrailerChange change;
        QString document;
        QString oldPassword;
        QString newPassword;
    };
    // A document of a local library whose end its group reads.
    struct PendingRead
    {
        QString path;
        QString document;
        QString oldPassword;
        QString newPassword;
    };
    // What the end of a document to re-key asks for.
    struct EndRead
    {
        enum class Kind
        {
            Nothing, // plain, or done already
            Damaged,
            OtherLock,
            Failed,
            Change,
        };
        EndRead() = default;
        explicit EndRead(Kind k, QString why = {}) : kind(k), reason(std::move(why)) {}
        Kind kind = Kind::Nothing;
        QString reason; // Failed
        TCryptBO::TrailerChange change;
        QString stored; // the lock password it carries
        win::InPlaceFile::Identity read;
    };
    enum class App
    {
        Excel,
        Word,
        PowerPoint
    };

    void ReKey(const QString& file, const QString& oldpassword, const QString& newpassword);
    // Works out a document's new end; records nothing, so that any thread may read ends with its own crypt and
    // record. Throws as TCryptBO does.
    static EndRead readEnd(TCryptBO& crypt, TCryptVO& vo, win::InPlaceFile& opened, const QString& oldpassword,
                           const QString& newpassword);
    // Records what an end asks for, unless that is a new trailer (true).
    bool needsTrailer(const QString& document, const EndRead& end);
    // Reads the ends of the documents waiting to be read: the trailers they need.
    std::vector<PendingTrailer> readGroup();
    // Reads the waiting group, journals the trailers it needs and writes them.
    void writeTrailers();
    // The pass of the message loop for a stretch of work on the walk's threads: tells the documents finished so
    // far (tell), then lets the loop run; none without a pump.
    std::function<void()> sectionPump(const std::function<void()>& tell) const;
    // Writes the new end into the open file (true), or rewrites the document whole where it must.
    static bool writeTrailer(TCryptBO& crypt, const PendingTrailer& pending, win::InPlaceFile& file);
    // The first visit of a document's folder removes what killed writers left in it.
    void sweep(const QString& document);
    void knowUserApps();
    com::Object application(App app);
    // The document is open in an Office application that the walk did not start: in place, or through a working
    // copy of the add-in there.
    bool openElsewhere(const QString& file);
    QString freshFolder();
    void record(const QString& reason, bool blocks = true);

    QString m_programFolder;
    std::function<QString(const QString&)> m_documentName;
    TCryptBO m_crypt;
    LockChangeJournal* m_journal = nullptr;
    std::vector<PendingRead> m_toRead;
    bool m_wroteInPlace = false; // trailers wait for the flush of the file system
    QString m_anyDocument;      // on the file system to flush
    std::vector<Unchanged> m_unchanged;
    qint64 m_handed = 0;
    QSet<QString> m_swept;
    // The folder part of the document swept last, as it was given.
    QString m_lastSwept;
    // The trailer being read: one record for the walk, as a new one would read the clock.
    TCryptVO m_record;
    QString m_current; // the document being handled, by its report name
    std::function<void(const QString&)> m_done;
    std::function<void()> m_pump;
    bool m_lastWaits = false;

    com::Object m_excel;
    com::Object m_word;
    com::Object m_powerPoint;
    bool m_ownPowerPoint = false;
    bool m_userAppsKnown = false;
    std::vector<com::Object> m_userApps; // the Office applications running before the walk needed one
};
