#pragma once

#include "com/Events.h"
#include "com/Object.h"

class ConnectionState;

// The click sink of one Office 2003 Library button (tag "tagDossara"): the same checks as the ribbon's Library
// button, then the pane of the host. A click of a control whose description is not "Library" does nothing; the
// built-in action is never cancelled.
class VCommandBarEvent
{
public:
    explicit VCommandBarEvent(ConnectionState& global) : m_global(global) {}

    // Setting the control hooks its Click.
    void setCmdCtrl(const com::Object& control);
    com::Object CmdCtrl() const { return pCmdCtrl; }

    void pCmdCtrl_Click(const com::Object& Ctrl, bool& CancelDefault);

private:
    ConnectionState& m_global;
    com::Object pCmdCtrl;
    com::EventConnection m_click;
};
