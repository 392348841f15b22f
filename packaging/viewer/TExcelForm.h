#pragma once

#include "TDocumentForm.h"

class TExcelForm : public TDocumentForm
{
    Q_OBJECT

public:
    TExcelForm(const QString& ext, const QString& documentKey);
};
