/*
 * Supplies Excel's object-model calls to the shared document handling: the application and active
 * workbook from the connection, opening and saving a working copy under its virtual name with its
 * password, the window caption, and the command-bar ids to toggle.
 */
#include "CExcelControl.h"

#include "ConnectionState.h"
#include "TMemoryVO.h"

com::Object CExcelControl::application() const
{
    return m_global.gExcelApp;
}

com::Object CExcelControl::activeDocument() const
{
    return application().getObject(QStringLiteral("ActiveWorkbook"));
}

void CExcelControl::openRecord(TMemoryVO& vo)
{
    // AddToMru false keeps the working copy's path out of Excel's recent-files list.
    application()
        .getObject(QStringLiteral("Workbooks"))
        .call(QStringLiteral("Open"), {com::named(QStringLiteral("Filename"), vo.virtualname),
                                       com::named(QStringLiteral("Password"), vo.getVirtualPassword({})),
                                       com::named(QStringLiteral("AddToMru"), false)});
}

void CExcelControl::saveAsRecord(const QString& key, const com::Object& wb, TMemoryVO& vo)
{
    // The same virtual password as in openRecord, so the saved copy reopens with it.
    QVariantList args{com::named(QStringLiteral("Filename"), vo.virtualname),
                      com::named(QStringLiteral("Password"), vo.getVirtualPassword({})),
                      com::named(QStringLiteral("AccessMode"), 1), com::named(QStringLiteral("AddToMru"), false)};
    // Excel 97-2003 format for a ".xls" key; otherwise Excel's default.
    if (!m_global.is2003 && key.right(4).compare(QLatin1String(".xls"), Qt::CaseInsensitive) == 0)
        args << com::named(QStringLiteral("FileFormat"), 56);
    wb.call(QStringLiteral("SaveAs"), args);
}

void CExcelControl::showSavedCaption(const com::Object& wb, TMemoryVO& vo)
{
    // The workbook's own window, which is the active one when the active workbook was saved.
    wb.callObject(QStringLiteral("Windows"), {1}).put(QStringLiteral("Caption"), vo.getCaption());
}

QList<int> CExcelControl::controlIds() const
{
    // The controls that enableCommandBar switches under Office 2003.
    return {750, 748, 3823, 846, 3655, 30095, 11535, 15925, 2188, 3738, 5958, 259, 7392, 6349, 938};
}
