#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <utility>

// The elements that a record's toXml writes, in its order: tag and value.
using TagValues = QList<std::pair<QString, QString>>;

// One library: where its documents lie (a local folder or an FTP server) and how they are kept. The pane control
// reads the flags by name, so every field is a property.
class TConfigLibVO : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(bool isFtp READ isFtp WRITE setIsFtp)
    Q_PROPERTY(QString ftpServer READ ftpServer WRITE setFtpServer)
    Q_PROPERTY(QString ftpUser READ ftpUser WRITE setFtpUser)
    Q_PROPERTY(QString ftpPassword READ ftpPassword WRITE setFtpPassword)
    Q_PROPERTY(bool isEncrypted READ isEncrypted WRITE setIsEncrypted)
    Q_PROPERTY(QString openPassword READ openPassword WRITE setOpenPassword)
    Q_PROPERTY(bool isReadOnly READ isReadOnly WRITE setIsReadOnly)
    Q_PROPERTY(QString rootFolder READ rootFolder WRITE setRootFolder)

public:
    using QObject::QObject;

    QString name() const { return m_name; }
    void setName(const QString& value) { m_name = value; }
    bool isFtp() const { return m_isFtp; }
    void setIsFtp(bool value) { m_isFtp = value; }
    QString ftpServer() const { return m_ftpServer; }
    void setFtpServer(const QString& value) { m_ftpServer = value; }
    QString ftpUser() const { return m_ftpUser; }
    void setFtpUser(const QString& value) { m_ftpUser = value; }
    QString ftpPassword() const { return m_ftpPassword; }
    void setFtpPassword(const QString& value) { m_ftpPassword = value; }
    bool isEncrypted() const { return m_isEncrypted; }
    void setIsEncrypted(bool value) { m_isEncrypted = value; }
    QString openPassword() const { return m_openPassword; }
    void setOpenPassword(const QString& value) { m_openPassword = value; }
    bool isReadOnly() const { return m_isReadOnly; }
    void setIsReadOnly(bool value) { m_isReadOnly = value; }
    // A local folder without a trailing separator, or the remote folder in front of every path of an FTP library.
    QString rootFolder() const { return m_rootFolder; }
    void setRootFolder(const QString& value) { m_rootFolder = value; }

    // The record as a tag text. The lock password is written only for an encrypted library and the FTP account
    // only for an FTP library.
    Q_INVOKABLE QString toXml() const;
    // The elements of toXml.
    TagValues tagValues() const;
    // Fills every field from a tag text; absent fields become "" and False.
    Q_INVOKABLE void parseXml(const QString& xml);

    // A separate record with the same fields.
    std::shared_ptr<TConfigLibVO> clone() const;
    // Takes every field of other.
    void assign(const TConfigLibVO& other);
    // Where the documents lie: the same local root folder, or the same server, account and remote root. Name,
    // lock and flags may differ.
    bool samePlace(const TConfigLibVO& other) const;

private:
    QString m_name;
    bool m_isFtp = false;
    QString m_ftpServer;
    QString m_ftpUser;
    QString m_ftpPassword;
    bool m_isEncrypted = false;
    QString m_openPassword;
    bool m_isReadOnly = false;
    QString m_rootFolder;
};
