#pragma once

#include "PLockChange.h"
#include "TCryptBO.h"

#include <QString>
#include <optional>
#include <vector>

class TConfigBO;

// A trailer about to be written in place, kept until the file system has it on its disk: after a power loss
// the document's end may be neither the old nor the new one, and this is what puts the new one there.
struct JournaledTrailer
{
    QString path;
    TCryptBO::TrailerChange change;
};

// The pending change (PLockChange) and the trailers being written under it. Every operation throws win::Error
// when the journal cannot be read or written. Where it lies is taken from the configuration when it is made, so
// that the trailers' operations, which a walk runs on a thread of its own, never ask the configuration.
class LockChangeJournal
{
public:
    explicit LockChangeJournal(TConfigBO& config);

    QString path() const;
    // The pending change; none when there is no journal. A journal that cannot be read is an error.
    std::optional<PendingLockChange> read();
    // Written beside its place, flushed and renamed in, the folder flushed too: once this returns, the change
    // survives a crash.
    void write(const PendingLockChange& change);
    // Removes the journal durably, the trailers it holds first.
    void remove();

    // Durably adds trailers that are about to be written; each call adds a file of its own.
    void addTrailers(const std::vector<JournaledTrailer>& trailers);
    std::vector<JournaledTrailer> trailers();
    // Once the file system holds the trailers on its disk.
    void removeTrailers();

private:
    QStringList trailerFiles() const;

    TConfigBO& m_config;
    QString m_path;
};
