#pragma once

#include "TConfigLibVO.h"
#include "TCryptVO.h"

#include <QString>
#include <memory>

// What a library document was when a working copy was filled from it or last written back into it: size and
// modification time (and, on a local disk, the file's identity), as the disk or the server's listing give them.
struct TLibraryStamp
{
    bool known = false;
    qint64 size = 0;
    qint64 mtime = 0; // nanoseconds on a local disk, milliseconds from an FTP listing
    quint64 inode = 0;
    bool operator==(const TLibraryStamp&) const = default;
};

// One library document that the host has open through the add-in: where it lies in its library and the file
// the host opens and saves in its place.
class TMemoryVO
{
public:
    // The file the host opens and saves: a working copy in the private temporary folder, or for a plain local
    // library the library file itself.
    QString virtualname;
    // The document's tree key in its library, e.g. \Reports\2009\Budget.xls.
    QString realname;
    bool isReadOnly = false;
    bool isFtp = false;
    bool iscrypted = false;
    // The trailer of an encrypted document; none for a plain one.
    std::shared_ptr<TCryptVO> cryptvo;
    // The library the document was registered from, as it was then; write-backs go there.
    std::shared_ptr<TConfigLibVO> libvo;
    // Set by the document handlers around the saves the add-in starts itself.
    bool issaving = false;
    // The last write-back did not reach the library (or has not finished): the working copy holds the only
    // copy of the edit and must outlive the add-in.
    bool writeBackFailed = false;
    // The library's document as the working copy last agreed with it; unknown when it could not be had.
    TLibraryStamp fetched;
    // The fingerprint of that document's content (of its enciphered body when it has a trailer, which a lock
    // change rewrites without touching the body); empty when unknown.
    QByteArray fetchedDigest;

    // The password the host opens and saves the working copy with: "" without a trailer; otherwise the
    // trailer's password, first set to p (or to 12 random capital letters when p is "") when it is empty.
    QString getVirtualPassword(const QString& p);
    // The document's file name, shown as the window caption of a working copy.
    QString getCaption() const;
};
