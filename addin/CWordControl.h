/*
 * Declares Word's document handler. It inherits CDocumentControl's constructors and overrides the
 * hooks naming Word's application, Documents collection, active document, open, save-as, saved
 * caption and control identifiers.
 */
#pragma once

#include "CDocumentControl.h"

// Library documents in Word.
class CWordControl : public CDocumentControl
{
public:
    using CDocumentControl::CDocumentControl;

protected:
    com::Object application() const override;
    QString collectionName() const override { return QStringLiteral("Documents"); }
    com::Object activeDocument() const override;
    void openRecord(TMemoryVO& vo) override;
    void saveAsRecord(const QString& key, const com::Object& doc, TMemoryVO& vo) override;
    void showSavedCaption(const com::Object& doc, TMemoryVO& vo) override;
    QList<int> controlIds() const override;
};
