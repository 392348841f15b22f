#pragma once

#include "HostInterfaces.h"
#include "VWordTaskPaneBar.h"
#include "com/Object.h"
#include "win/Windows.h"

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <vector>

class ConnectionState;
class frmLibraryPane;

// The Word 2003 pane bars, one per Word main window, registered by the handle of their bar window (written as a
// decimal number). It shows the pane of the active window and rebuilds the panes of documents that left print
// preview. A bar is registered only under a window that exists, and goes from the registration when its window
// goes (its document was closed) or its document is no longer open.
class VWordPaneControl : public QObject, public IPrintPreviewPanes, public IWordBarRegistry
{
public:
    explicit VWordPaneControl(ConnectionState& global);
    ~VWordPaneControl() override;

    std::map<QString, std::shared_ptr<VWordTaskPaneBar>> panes;

    void LoadPanes(const com::Object& app);
    // Unloads every registered bar's form and empties the registration; errors are ignored.
    void UnloadPanes();
    VWordTaskPaneBar* getTaskBar(win::HWND hbar) const override;
    void addTaskBar(win::HWND hbar, std::shared_ptr<VWordTaskPaneBar> pnl) override;
    void removeTaskBar(win::HWND hbar) override;
    bool existTaskBarLong(win::HWND hbar) const override;
    // The first bar window of this process titled pnlname in a Word main window, in window order; 0 when none.
    win::HWND getTaskBarLong(const QString& pnlname) const override;
    // Shows the pane of the active window and returns its form; null when no bar window could be found.
    frmLibraryPane* ShowTemplatePane();
    // Rebuilds the panes whose document left print preview; true while a live bar still waits.
    bool checkExistPrintPreviewed() override;
    void SetPrintPreviewed(const QString& fullname) override;
    // Closes every registered bar, each with its document active, then activates the document that was.
    void CloseAll();

private:
    bool isActiveDocumentBar(win::HWND hbar) const;
    com::Object activeDocument() const;
    // The bar's document is still one of Word's open documents.
    bool isOpen(const com::Object& doc) const;
    static QString key(win::HWND hbar);
    // Unloads the bar's form and gives its window the previous procedure back; a failing unload is logged.
    static void release(VWordTaskPaneBar& bar);
    // Unregistered bars wait here until control is back in the event loop: one may be running a member still.
    void retire(std::shared_ptr<VWordTaskPaneBar> bar);

    ConnectionState& m_global;
    com::Object pWordApp;
    std::vector<std::shared_ptr<VWordTaskPaneBar>> m_retired;
};
