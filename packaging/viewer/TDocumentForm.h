#pragma once

#include "TViewerForm.h"

// Docucase and Sheetcase: the document is decrypted beside the program and handed to the desktop's opener.
// The copy stays there: the opener may read it only after the viewer has ended.
class TDocumentForm : public TViewerForm
{
    Q_OBJECT

public:
    using TViewerForm::TViewerForm;

protected:
    void openDocument() override;

private:
    QString FDocFile;
};
