#pragma once

#include "HostInterfaces.h"
#include "com/Object.h"

#include <memory>
#include <vector>

// The library panes of one connection (Office 2007 and later): Office's task-pane factory and ribbon, every pane
// made in this host, and whether the library pane counts as shown.
class PaneState
{
public:
    // Office's custom task-pane factory and the ribbon object, as Office hands them over.
    com::Object gCtpFactory;
    com::Object gRibbonUI;
    // Every pane made in this host, in creation order; the first entry stays empty.
    std::vector<std::shared_ptr<ILibraryPaneView>> gCtpPanes;

    // The library pane counts as shown in this host (the event sinks give new windows a pane then). It follows
    // the panes that exist: Office deletes a task pane with the window that carries it, and once every listed
    // pane went that way none is shown, whatever was set, so that the next Library click or hand-over shows one.
    bool paneShown() const;
    // paneShown(), read as the flag it stands for (`if (gPaneShown)`).
    class ShownFlag
    {
    public:
        explicit ShownFlag(const PaneState& state) : m_state(state) {}
        ShownFlag(const ShownFlag&) = delete;
        ShownFlag& operator=(const ShownFlag&) = delete;
        operator bool() const { return m_state.paneShown(); }

    private:
        const PaneState& m_state;
    };
    const ShownFlag gPaneShown{*this};
    // The one setter: a pane shown (ILibraryPaneView::ShowPane and the Office 2003 pane roads) sets it, closing
    // the panes clears it.
    void setPaneShown(bool shown) { m_paneShown = shown; }

private:
    bool m_paneShown = false;
};
