/*
 * Binds the shared document handling to Excel, naming Workbooks as the collection that
 * findDocument searches.
 */
#pragma once

#include "CDocumentControl.h"

// Library workbooks in Excel.
class CExcelControl : public CDocumentControl
{
public:
    using CDocumentControl::CDocumentControl;

protected:
    com::Object application() const override;
    QString collectionName() const override { return QStringLiteral("Workbooks"); }
    com::Object activeDocument() const override;
    void openRecord(TMemoryVO& vo) override;
    void saveAsRecord(const QString& key, const com::Object& wb, TMemoryVO& vo) override;
    void showSavedCaption(const com::Object& wb, TMemoryVO& vo) override;
    QList<int> controlIds() const override;
};
