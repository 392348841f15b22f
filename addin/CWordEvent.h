#pragma once

#include "CDocumentControl.h"

// Word's application events: saves and closes of library documents, the caption of a working copy, the Save As
// family, and the library pane of new windows.
class CWordEvent : public CHostEvent
{
public:
    using CHostEvent::CHostEvent;

protected:
    void hook() override;

private:
    void newWindow();
    // Office 2003: the "DossaraPane" bar that a document carries stays hidden while the pane is not shown.
    void hideStrayPaneBar(const com::Object& doc);
};
