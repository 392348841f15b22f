#pragma once

#include "CDocumentControl.h"

// Excel's application events: activation (caption and the Save As family), saves and closes of library workbooks.
class CExcelEvent : public CHostEvent
{
public:
    using CHostEvent::CHostEvent;
    com::Object excelApp() const { return m_app; }

protected:
    void hook() override;
};
