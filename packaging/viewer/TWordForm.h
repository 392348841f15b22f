#pragma once

#include "TDocumentForm.h"

class TWordForm : public TDocumentForm
{
    Q_OBJECT

public:
    TWordForm(const QString& ext, const QString& documentKey);
};
