#pragma once

#include "FtpServer.h"
#include "TConfigBO.h"
#include "TCryptBO.h"
#include "TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <memory>

// One configuration with a local library "Secret" at work()/lib locked with kOld, its lib.dat also in the
// program folder work()/bin (so that a separate process finds the same configuration), and helpers that make and
// read encrypted library documents apart from the code under test.
class LockChangeFixture : public testsupport::IsolatedTest
{
protected:
    static inline const QString kOld = QStringLiteral("Pold-4711");
    static inline const QString kNew = QStringLiteral("Qnew-0815");

    LockChangeFixture()
    {
        QDir().mkpath(programFolder());
        QDir().mkpath(root());
        config = std::make_unique<TConfigBO>(TConfigHostFolders{[this] { return programFolder(); }, {}});
        auto vo = std::make_shared<TConfigVO>();
        vo->setProductName("Dossara Test");
        vo->setIsWordLib(true);
        vo->setIsExcelLib(true);
        vo->setIsPowerPointLib(true);
        vo->setLibIndex(1);
        auto lib = std::make_shared<TConfigLibVO>();
        lib->setName("Secret");
        lib->setRootFolder(work() + "lib");
        lib->setIsEncrypted(true);
        lib->setOpenPassword(kOld);
        vo->libList().append(lib);
        config->saveConfigVO(vo);
        QFile::copy(config->GetDataFolder("Dossara Test") + "lib.dat", programFolder() + "lib.dat");
    }

    QString programFolder() const { return work() + "bin/"; }
    // Where the library's documents lie on disk (for an FTP library, on the server's disk).
    QString root() const { return m_root.isEmpty() ? work() + "lib/" : m_root; }
    std::shared_ptr<TConfigLibVO> library() { return config->getConfigVO()->libList().value(0); }

    void plain(const QString& relative, const QByteArray& content) const
    {
        QDir().mkpath(QFileInfo(root() + relative).path());
        testsupport::writeFile(root() + relative, content);
    }
    // A document in the library format whose trailer holds lockPassword.
    void encrypted(const QString& relative, const QByteArray& body, const QString& lockPassword) const
    {
        QDir().mkpath(QFileInfo(root() + relative).path());
        testsupport::writeFile(work() + "body.tmp", body);
        TCryptVO vo;
        vo.islibrary = true;
        vo.password = QStringLiteral("DOCPASSWORDX");
        vo.openPassword = lockPassword;
        vo.decryptPassword = lockPassword;
        vo.canCopy = vo.canFormat = vo.canPrint = vo.canSave = vo.canSaveas = vo.canUpdate = true;
        TCryptBO().EncryptFile(work() + "body.tmp", root() + relative, vo);
    }
    // The trailer of a library file; its openPassword is empty when the file is not in the library format.
    TCryptVO trailer(const QString& relative) const
    {
        TCryptVO vo;
        if (!TCryptBO().checkCrypted(root() + relative, &vo))
            vo = TCryptVO();
        return vo;
    }
    // The plain body of a library file.
    QByteArray body(const QString& relative) const
    {
        TCryptBO().DecryptFile(root() + relative, work() + "out.tmp");
        return testsupport::readFile(work() + "out.tmp");
    }
    // Every file below the library root, relative to it.
    QStringList files() const
    {
        QStringList out;
        QDirIterator it(root(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next().mid(root().size());
        out.sort();
        return out;
    }

    // Makes the library an FTP library whose documents lie in the server's folder "lib".
    void useFtp(const testsupport::FtpServer& server)
    {
        QDir().mkpath(server.disk("lib"));
        m_root = server.disk("lib") + "/";
        auto vo = config->getConfigVO()->clone();
        const auto lib = vo->libList()[0];
        lib->setIsFtp(true);
        lib->setFtpServer(server.address());
        lib->setFtpUser(server.user());
        lib->setFtpPassword(server.password());
        lib->setRootFolder("/lib");
        config->saveConfigVO(vo);
    }
    // Stores the library's lock.
    void setLock(const QString& password)
    {
        auto vo = config->getConfigVO()->clone();
        vo->libList()[0]->setIsEncrypted(!password.isEmpty());
        vo->libList()[0]->setOpenPassword(password);
        config->saveConfigVO(vo);
    }

    std::unique_ptr<TConfigBO> config;

private:
    QString m_root;
};
