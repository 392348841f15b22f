#pragma once

#include "CDocumentControl.h"

// Library presentations in PowerPoint. A presentation of an encrypted library opens through openppt.dll (PowerPoint's
// own Open takes no password); the caption of a working copy goes on PowerPoint's document window through the window
// functions.
class CPptControl : public CDocumentControl
{
public:
    using CDocumentControl::CDocumentControl;

    // The open presentation of a key, or Nothing.
    com::Object PresentationExist(const QString& key) const { return findOpenDocument(key); }
    // Window class of PowerPoint's main window for this version.
    QString GetFrameClass() const;
    // Sets the title of the active presentation's document window.
    void ShowCaption(const QString& text);
    // The leading number of the version text ("12.0" is 12, whatever the locale).
    int versionNumber() const;

protected:
    com::Object application() const override;
    QString collectionName() const override { return QStringLiteral("Presentations"); }
    com::Object activeDocument() const override;
    void bringForward(const com::Object& pres) override;
    void openRecord(TMemoryVO& vo) override;
    void saveAsRecord(const QString& key, const com::Object& pres, TMemoryVO& vo) override;
    void showSavedCaption(const com::Object& pres, TMemoryVO& vo) override;
    QList<int> controlIds() const override;
    bool switchesScreenUpdating() const override { return false; }
};
