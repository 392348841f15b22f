#pragma once

#include "TViewerForm.h"

// Slidecase: decrypts into the private temporary folder, copies the presentation beside the program and opens
// that copy, which stays; only the temporary plain file is deleted at the end.
class TPowerPointForm : public TViewerForm
{
    Q_OBJECT

public:
    TPowerPointForm(const QString& ext, const QString& documentKey);
    ~TPowerPointForm() override;

protected:
    void openDocument() override;

private:
    void FormDestroy();
    QString FPlainFile;
};
