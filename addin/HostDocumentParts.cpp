// The document handler and event sink of each host.
#include "CExcelControl.h"
#include "CExcelEvent.h"
#include "CPptControl.h"
#include "CPptEvent.h"
#include "CWordControl.h"
#include "CWordEvent.h"
#include "ConnectionState.h"

// Excel and PowerPoint get their own handler. Word, an unrecognised host, and any Host value
// outside the cases all fall through to the Word handler.
std::unique_ptr<IDocumentControl> newDocumentControl(ConnectionState& global)
{
    switch (global.host()) {
    case ConnectionState::Host::Excel:
        return std::make_unique<CExcelControl>(global);
    case ConnectionState::Host::PowerPoint:
        return std::make_unique<CPptControl>(global);
    case ConnectionState::Host::Word:
    case ConnectionState::Host::Other:
        break;
    }
    return std::make_unique<CWordControl>(global);
}

// Chooses the event sink the same way: Excel and PowerPoint get their own, and every other host
// gets the Word sink.
std::unique_ptr<IHostEventSink> newEventSink(ConnectionState& global)
{
    switch (global.host()) {
    case ConnectionState::Host::Excel:
        return std::make_unique<CExcelEvent>(global);
    case ConnectionState::Host::PowerPoint:
        return std::make_unique<CPptEvent>(global);
    case ConnectionState::Host::Word:
    case ConnectionState::Host::Other:
        break;
    }
    return std::make_unique<CWordEvent>(global);
}
