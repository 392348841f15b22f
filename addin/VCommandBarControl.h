#pragma once

#include "com/Events.h"
#include "com/Object.h"

#include <QImage>
#include <memory>
#include <vector>

class ConnectionState;
class VCommandBarEvent;
class VOfficeTaskPaneBar;
class frmHidden;

namespace controls {
template <class F> class FormInstance;
}

// The Office 2003 command-bar side of the add-in: the Library button at the front of the "standard" toolbar
// (temporary, found again by its tag "tagDossara" after a reconnection), and hooks on Office's Print Preview
// (109), its Save As of the main menu bar (748) and the bars' update event. Every handler ends quietly.
class VCommandBarControl
{
public:
    // hidden: the forms' print-preview watch (Word); bar: the pane bar of Excel, once the connection made it.
    VCommandBarControl(ConnectionState& global, controls::FormInstance<frmHidden>& hidden,
                       const std::unique_ptr<VOfficeTaskPaneBar>& bar);
    ~VCommandBarControl();

    void LoadCommandBars();
    void UnloadCommandBars();

    void pCommandBars_OnUpdate();
    void pPreviewControl_Click(const com::Object& Ctrl, bool& CancelDefault);
    // A working copy of an FTP or encrypted library is saved elsewhere as a plain document through the add-in's
    // own dialog; the built-in Save As never runs for it.
    void pSaveasControl_Click(const com::Object& Ctrl, bool& CancelDefault);

    // The Library button's pictures: the icon (16 x 16, 24 bits) and its mask (black where the icon is drawn).
    static QImage libraryPicture();
    static QImage libraryMask();

    bool pPrintPreviewPending = false;
    com::Object pLibraryButton;
    std::vector<std::unique_ptr<VCommandBarEvent>> pLibraryEvents;

private:
    void HookLibraryButtons();
    com::Object activeDocument() const;
    // Saves doc at path without its document password; a failed export gives the working copy `password` back.
    void exportCopy(const com::Object& doc, const QString& path, const QString& password);

    ConnectionState& m_global;
    controls::FormInstance<frmHidden>& m_hidden;
    const std::unique_ptr<VOfficeTaskPaneBar>& m_bar;
    com::Object pCommandBars;
    com::Object pPreviewControl;
    com::Object pSaveasControl;
    com::EventConnection m_update;
    com::EventConnection m_preview;
    com::EventConnection m_saveas;
};
