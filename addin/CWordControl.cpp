/*
 * Binds the shared document handling to Word. The application comes from the connection. Library
 * documents open and save through Documents.Open and SaveAs, using the record's working-copy path
 * and password, and are kept out of the recent files. The saved caption goes on the document's
 * active window.
 */
#include "CWordControl.h"

#include "ConnectionState.h"
#include "TMemoryVO.h"

com::Object CWordControl::application() const
{
    return m_global.gWordApp;
}

com::Object CWordControl::activeDocument() const
{
    return application().callObject(QStringLiteral("ActiveDocument"));
}

void CWordControl::openRecord(TMemoryVO& vo)
{
    application()
        .getObject(QStringLiteral("Documents"))
        .call(QStringLiteral("Open"), {com::named(QStringLiteral("FileName"), vo.virtualname),
                                       com::named(QStringLiteral("AddToRecentFiles"), false),
                                       com::named(QStringLiteral("PasswordDocument"), vo.getVirtualPassword({}))});
}

void CWordControl::saveAsRecord(const QString& key, const com::Object& doc, TMemoryVO& vo)
{
    QVariantList args{com::named(QStringLiteral("FileName"), vo.virtualname),
                      com::named(QStringLiteral("Password"), vo.getVirtualPassword({})),
                      com::named(QStringLiteral("AddToRecentFiles"), false)};
    // Word 97-2003 format for a ".doc" key; otherwise Word's default.
    if (!m_global.is2003 && key.right(4).compare(QLatin1String(".doc"), Qt::CaseInsensitive) == 0)
        args << com::named(QStringLiteral("FileFormat"), 0);
    doc.call(QStringLiteral("SaveAs"), args);
}

void CWordControl::showSavedCaption(const com::Object& doc, TMemoryVO& vo)
{
    // The document's own window is retitled, not the application's active one.
    doc.getObject(QStringLiteral("ActiveWindow")).put(QStringLiteral("Caption"), vo.getCaption());
}

QList<int> CWordControl::controlIds() const
{
    // The same list as PowerPoint's handler, without 7690.
    return {750, 748, 3823, 3655, 30095, 11535, 15925, 2188, 3738, 5958, 259, 7392, 6349, 938};
}
