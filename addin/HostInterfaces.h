#pragma once

#include "com/Object.h"

#include <QString>
#include <memory>

class TConfigLibVO;

class ConnectionState;
class MLibraryPane;

namespace controls {
class TreeView;
}

// The seams between the module state and the per-host parts of the add-in. Each has a null implementation that
// does nothing, so that a host whose part is not there yet still connects, clicks and shuts down cleanly.

// The host's document handler (CWordControl, CExcelControl, CPptControl): library documents in and out of the
// host. A document argument of Nothing means the host's active document.
class IDocumentControl
{
public:
    virtual ~IDocumentControl() = default;
    // Opens the library document of that tree key, or activates it when it is open already.
    // lib: the library of the key (null: the configuration's current library).
    virtual void DoOpen(const QString& key, const std::shared_ptr<TConfigLibVO>& lib = {}) = 0;
    // Saves the document; a working copy of an FTP or encrypted library is written back.
    virtual void DoSave(const com::Object& doc) = 0;
    // Saves the document as the library document of that tree key and registers it. True when the library
    // received it; false (the failure already reported) otherwise, so that callers add no node for it.
    virtual bool DoSaveAs(const QString& key, const com::Object& doc,
                          const std::shared_ptr<TConfigLibVO>& lib = {}) = 0;
    // Office 2003: gives Office's Save As / Send family back (true) or takes it away (false).
    virtual void enableCommandBar(bool enabled) = 0;
};

// The host's application event sink (CWordEvent, CExcelEvent, CPptEvent): setting the application hooks its
// events, Nothing unhooks them. Handlers end quietly on errors.
class IHostEventSink
{
public:
    virtual ~IHostEventSink() = default;
    virtual void setApplication(const com::Object& application) = 0;
};

// One library pane of Office 2007 and later (VCtpLibraryPane): a custom task pane holding the pane control.
class ILibraryPaneView
{
public:
    virtual ~ILibraryPaneView() = default;
    // Makes the task pane on first use (and lists this pane in the module's pane list), then shows it and sets
    // the module's paneShown.
    virtual void ShowPane() = 0;
    virtual void HidePane() = 0;
    // Hides the pane (ClosePanes calls it on every pane).
    virtual void DoClose() = 0;
    virtual bool isVisible() = 0;
    // Office deleted the task pane with its window (a pane never made is not gone).
    virtual bool isGone() = 0;
    // The pane belongs to that document window. Never throws.
    virtual bool isTaskPane(const com::Object& window) = 0;
    // The pane commands of this pane; null before the pane was made.
    virtual std::shared_ptr<MLibraryPane> pPane() = 0;
};

// The Office 2003 pane form (frmLibraryPane) as the shared pane menus see it: the Close item closes only the bar
// of the form whose Operate menu was opened.
class IPaneBarForm
{
public:
    virtual ~IPaneBarForm() = default;
    virtual void DoClose() = 0;
};

// The pane bars of Word 2003 (VWordPaneControl) as the print-preview watch sees them.
class IPrintPreviewPanes
{
public:
    virtual ~IPrintPreviewPanes() = default;
    // Marks the bar of that document: its pane is rebuilt when the document leaves print preview.
    virtual void SetPrintPreviewed(const QString& fullname) = 0;
    // Rebuilds the pane of a marked bar whose document left print preview; true while a bar is still marked.
    virtual bool checkExistPrintPreviewed() = 0;
};

// The per-host parts, made by the connection at start-up (HostDocumentParts.cpp).
std::unique_ptr<IDocumentControl> newDocumentControl(ConnectionState& global);
std::unique_ptr<IHostEventSink> newEventSink(ConnectionState& global);
