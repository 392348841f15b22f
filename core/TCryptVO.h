#pragma once

#include <QString>

// The trailer record of an encrypted library document, stored as a tag text behind the enciphered body.
class TCryptVO
{
public:
    // A new record carries today's date as its creation date.
    TCryptVO();

    QString createtime;      // "ct", "YYYY-MM-DD"
    bool islibrary = false;  // "lib", written only when true
    QString password;        // "p", the document's own password: part of the body key
    QString protectPassword; // "t"
    QString openPassword;    // "o", the library's lock password when the file was written
    QString decryptPassword; // "d"; empty means the file does not count as encrypted
    bool canCopy = false;    // digits 1 to 6 of "can"
    bool canFormat = false;
    bool canPrint = false;
    bool canSave = false;
    bool canSaveas = false;
    bool canUpdate = false;
    qint32 cfgsize = 0; // byte length of the trailer last read into this record; never written

    QString toXml() const;
    // Overwrites every stored field from the tag text (absent tags read as ""/false); cfgsize stays.
    void parseXml(const QString& xml);
};
