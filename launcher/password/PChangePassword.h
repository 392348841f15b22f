#pragma once

#include "TCryptBO.h"
#include "com/Object.h"

#include <QSet>
#include <QString>
#include <functional>
#include <vector>

// The launcher's per-file step of the lock-password walk, with the Office applications it needs. One object per
// walk: the applications it creates are kept for the rest of the walk and quit by CloseOfficeInstances (also
// on destruction).
//
// No step raises: every document that could not be changed is recorded in unchanged() and the walk goes on.
// Documents that already carry the new lock password are passed over, so a walk that was cut short can simply
// run again.
class PasswordWalk
{
public:
    struct Unchanged
    {
        QString document;
        QString reason;
        // False for documents deliberately left alone (under another library's lock password): they do not
        // keep the change from counting as done.
        bool blocksChange = true;
    };

    // programFolder holds openppt.dll.
    explicit PasswordWalk(const QString& programFolder);
    ~PasswordWalk();
    PasswordWalk(const PasswordWalk&) = delete;
    PasswordWalk& operator=(const PasswordWalk&) = delete;

    // Which library document a local path stands for, in reports (an FTP walk hands over downloaded copies).
    void setDocumentName(std::function<QString(const QString& file)> name) { m_documentName = std::move(name); }
    // Re-keyed documents of a local library are written beside their targets and put in place in batches: one
    // flush of the file system for many documents, then the renames. Every document is at every moment its
    // complete old or new self. finish() puts the last batch in place.
    void setBatched(bool batched) { m_batched = batched; }
    // Documents per batch (tests make it small).
    static void setBatchSize(int documents);

    void ChangeFilePassword(const QString& cryptfilename, const QString& oldpassword, const QString& newpassword);
    void EncryptPlainFile(const QString& file, const QString& newpassword);
    void DecryptToPlainFile(const QString& file, const QString& oldpassword);
    // Puts the pending batch in place. The replaced contents are removed in the background (a copy left by a
    // process that ended meanwhile is removed by the next walk that visits its document).
    void finish();
    // Waits until the replaced contents of every walk are gone.
    static void waitForCleanup();
    // Quits the Excel, Word and PowerPoint the walk started; a PowerPoint that was running before is left
    // running (only the walk's own presentations were opened and closed in it).
    void CloseOfficeInstances();

    const std::vector<Unchanged>& unchanged() const { return m_unchanged; }
    bool blocked() const;
    // The documents handed to the step, by their names in reports.
    const QSet<QString>& visited() const { return m_visited; }

private:
    struct Replacement
    {
        QString beside;
        QString target;
        QString document;
    };
    enum class App
    {
        Excel,
        Word,
        PowerPoint
    };

    void ReKey(const QString& file, const QString& oldpassword, const QString& newpassword);
    static QString besidePath(const QString& file);
    void writeBeside(const QString& file, const TCryptVO& trailer);
    void knowUserApps();
    com::Object application(App app);
    // The document is open in an Office application that the walk did not start.
    bool openElsewhere(const QString& file);
    QString freshFolder();
    void record(const QString& reason, bool blocks = true);

    QString m_programFolder;
    std::function<QString(const QString&)> m_documentName;
    TCryptBO m_crypt;
    bool m_batched = false;
    std::vector<Replacement> m_pending;
    qint64 m_pendingBytes = 0;
    std::vector<Unchanged> m_unchanged;
    QSet<QString> m_visited;
    QString m_current; // the document being handled, by its report name

    com::Object m_excel;
    com::Object m_word;
    com::Object m_powerPoint;
    bool m_ownPowerPoint = false;
    bool m_userAppsKnown = false;
    std::vector<com::Object> m_userApps; // the Office applications running before the walk needed one
};
