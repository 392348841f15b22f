#pragma once

#include "FtpServer.h"
#include "TConfigBO.h"
#include "TCryptBO.h"
#include "TestEnv.h"
#include "office/PasswordEnvelope.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

// The one library of a documents test: local plain, local encrypted, FTP (a real server of the test) or encrypted
// FTP, written into the user's configuration as the current library, with its documents as the system stores them.
struct Library
{
    const char* name;
    bool ftp;
    bool encrypted;
};

inline const Library kLibraries[] = {
    {"Plain", false, false}, {"Secret", false, true}, {"Remote", true, false}, {"RemoteSecret", true, true}};

class DocumentsLibrary
{
public:
    // Distinct enough to be looked for in what the hosts print.
    static inline const QString kLock = QStringLiteral("Lock-684-pw");

    // `work`: the test's folder (ending with "/"); `programFolder`: where lib.dat is, ending with "/".
    void make(const Library& library, const QString& work, const QString& programFolder)
    {
        m_library = library;
        m_work = work;
        if (library.ftp) {
            m_server = std::make_unique<testsupport::FtpServer>();
            QDir().mkpath(m_server->disk("lib"));
        }
        TConfigBO config({[programFolder] { return programFolder; }, {}});
        auto vo = config.getConfigVO()->clone();
        auto lib = std::make_shared<TConfigLibVO>();
        lib->setName(QString::fromLatin1(library.name));
        lib->setIsEncrypted(library.encrypted);
        lib->setOpenPassword(library.encrypted ? kLock : QString());
        if (library.ftp) {
            lib->setIsFtp(true);
            lib->setFtpServer(m_server->address());
            lib->setFtpUser(m_server->user());
            lib->setFtpPassword(m_server->password());
            lib->setRootFolder("/lib");
        } else {
            lib->setRootFolder(work + "lib");
            QDir().mkpath(work + "lib");
        }
        vo->setLibList({lib});
        vo->setLibIndex(1);
        vo->setIsWordLib(true);
        vo->setIsExcelLib(true);
        vo->setIsPowerPointLib(true);
        vo->setIsRemindPassword(false);
        config.saveConfigVO(vo);
    }

    const Library& library() const { return m_library; }
    bool isVirtual() const { return m_library.ftp || m_library.encrypted; }
    testsupport::FtpServer& server() { return *m_server; }

    QString path(const QString& key) const
    {
        const QString relative = QString(key).replace('\\', '/');
        return m_library.ftp ? m_server->disk("lib" + relative) : m_work + "lib" + relative;
    }
    // A document of the library as the system stores it.
    void put(const QString& key, const QByteArray& content)
    {
        const QString file = path(key);
        QDir().mkpath(QFileInfo(file).path());
        if (!m_library.encrypted) {
            testsupport::writeFile(file, content);
            return;
        }
        TCryptVO trailer;
        trailer.islibrary = true;
        trailer.password = "DOCPASSWORDX";
        trailer.openPassword = trailer.decryptPassword = kLock;
        testsupport::writeFile(m_work + "plain.bin", content);
        m_crypt.EncryptFile(m_work + "plain.bin", file, trailer);
    }
    // What the library holds for a key: decrypted, and out of the application's password envelope.
    QByteArray content(const QString& key) { return contentOf(path(key)); }
    // The same of any file stored as the library stores its documents (a kept copy, say).
    QByteArray contentOf(const QString& file)
    {
        QByteArray bytes = testsupport::readFile(file);
        QString password;
        if (m_library.encrypted) {
            TCryptVO trailer;
            if (!m_crypt.checkCrypted(file, &trailer))
                return "(not encrypted)";
            m_crypt.DecryptFile(file, m_work + "out.bin", &trailer);
            bytes = testsupport::readFile(m_work + "out.bin");
            password = trailer.password;
        }
        if (office::PasswordEnvelope::isSealed(bytes))
            return office::PasswordEnvelope::open(bytes, password).value_or("(sealed with another password)");
        return bytes;
    }

private:
    Library m_library{};
    QString m_work;
    std::unique_ptr<testsupport::FtpServer> m_server;
    TCryptBO m_crypt;
};
