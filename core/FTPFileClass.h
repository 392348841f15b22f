#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// One entry of a remote folder's listing.
struct FTPFileClass
{
    QString filename;
    qint64 FileSize = 0;
    QDateTime ModifyDate; // the listing's last-write time as it reads, without time-zone conversion; invalid if none
    bool ReadOnly = false;
};

// The entries of one folder in listing order. Names are unique within a collection regardless of letter case.
using FTPFileCollection = QList<FTPFileClass>;
