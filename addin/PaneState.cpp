#include "PaneState.h"

#include "Logging.h"

#include "win/Swallowed.h"

bool PaneState::paneShown() const
{
    if (!m_paneShown)
        return false;
    // The Office 2003 roads list no pane: there the flag stands as set.
    bool listed = false;
    for (const auto& pane : gCtpPanes) {
        if (!pane)
            continue;
        listed = true;
        try {
            if (!pane->isGone())
                return true;
        } catch (...) {
            win::logSwallowed(lcCtp(), "PaneState::paneShown", "a pane that cannot tell whether it is gone is there");
            return true;
        }
    }
    return !listed;
}
