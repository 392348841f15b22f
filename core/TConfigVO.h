#pragma once

#include "TConfigLibVO.h"
#include "win/ErrorNumbers.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

// The libraries in list order; the record at list position i is library number i + 1.
using TConfigLibList = QList<std::shared_ptr<TConfigLibVO>>;

// The program configuration (lib.dat) with the library list (list.dat). Callers change the record in place and
// hand it back to TConfigBO::saveConfigVO; the pane control reads the flags by name.
class TConfigVO : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString productName READ productName WRITE setProductName)
    Q_PROPERTY(QString ribbonName READ ribbonName WRITE setRibbonName)
    Q_PROPERTY(bool isWordLib READ isWordLib WRITE setIsWordLib)
    Q_PROPERTY(bool isExcelLib READ isExcelLib WRITE setIsExcelLib)
    Q_PROPERTY(bool isPowerPointLib READ isPowerPointLib WRITE setIsPowerPointLib)
    Q_PROPERTY(qint16 libIndex READ libIndex WRITE setLibIndex)
    Q_PROPERTY(bool isFtp READ isFtp WRITE setIsFtp)
    Q_PROPERTY(bool isCrypt READ isCrypt WRITE setIsCrypt)
    Q_PROPERTY(QString cryptPassword READ cryptPassword WRITE setCryptPassword)
    Q_PROPERTY(bool isRemindPassword READ isRemindPassword WRITE setIsRemindPassword)

public:
    using QObject::QObject;

    // The error of a libIndex text whose value does not fit 16 bits.
    static constexpr qint32 kOverflowNumber = win::kErrOverflow;

    QString productName() const { return m_productName; }
    void setProductName(const QString& value) { m_productName = value; }
    QString ribbonName() const { return m_ribbonName; }
    void setRibbonName(const QString& value) { m_ribbonName = value; }
    bool isWordLib() const { return m_isWordLib; }
    void setIsWordLib(bool value) { m_isWordLib = value; }
    bool isExcelLib() const { return m_isExcelLib; }
    void setIsExcelLib(bool value) { m_isExcelLib = value; }
    bool isPowerPointLib() const { return m_isPowerPointLib; }
    void setIsPowerPointLib(bool value) { m_isPowerPointLib = value; }
    // 1-based number of the current library in libList.
    qint16 libIndex() const { return m_libIndex; }
    void setLibIndex(qint16 value) { m_libIndex = value; }
    TConfigLibList& libList() { return m_libList; }
    const TConfigLibList& libList() const { return m_libList; }
    void setLibList(TConfigLibList value) { m_libList = std::move(value); }
    bool isFtp() const { return m_isFtp; }
    void setIsFtp(bool value) { m_isFtp = value; }
    bool isCrypt() const { return m_isCrypt; }
    void setIsCrypt(bool value) { m_isCrypt = value; }
    QString cryptPassword() const { return m_cryptPassword; }
    void setCryptPassword(const QString& value) { m_cryptPassword = value; }
    bool isRemindPassword() const { return m_isRemindPassword; }
    void setIsRemindPassword(bool value) { m_isRemindPassword = value; }

    // "<liblist><lib1>...</lib1>...</liblist>" with every library, however many.
    Q_INVOKABLE QString toLibXml() const;
    // Rebuilds libList from the elements lib1, lib2, ...: at most 100, ending at the first without a name.
    Q_INVOKABLE void parseLibXml(const QString& xml);
    // The configuration without its list as a tag text.
    Q_INVOKABLE QString toXml() const;
    // The elements of toXml.
    TagValues tagValues() const;
    // Fills every property but libList; absent values take the defaults. Throws win::Error (kOverflowNumber)
    // for a libIndex outside the 16-bit range, changing nothing then.
    Q_INVOKABLE void parseXml(const QString& xml);

    // A separate record with copies of every library.
    std::shared_ptr<TConfigVO> clone() const;
    // Takes every property of other but libList.
    void assignSettings(const TConfigVO& other);

    // Whether a deciphered lib.dat or list.dat text is whole: a run of complete elements and nothing else, in
    // any order and with any of them left out (lib.dat: at least one; list.dat: one "<liblist>" element whose
    // entries are each a run of complete elements). A cut or a changed byte in the tags fails this; a changed
    // byte inside a value cannot be told.
    static bool isWholeConfigText(const QString& text);
    static bool isWholeLibListText(const QString& text);

private:
    QString m_productName;
    QString m_ribbonName;
    bool m_isWordLib = false;
    bool m_isExcelLib = false;
    bool m_isPowerPointLib = false;
    qint16 m_libIndex = 0;
    TConfigLibList m_libList;
    bool m_isFtp = false;
    bool m_isCrypt = false;
    QString m_cryptPassword;
    bool m_isRemindPassword = false;
};
