// The document handler and event sink of each host.
#include "CExcelControl.h"
#include "CExcelEvent.h"
#include "CGlobal.h"
#include "CPptControl.h"
#include "CPptEvent.h"
#include "CWordControl.h"
#include "CWordEvent.h"

std::unique_ptr<IDocumentControl> newDocumentControl(CGlobal& global)
{
    switch (global.host()) {
    case CGlobal::Host::Excel:
        return std::make_unique<CExcelControl>(global);
    case CGlobal::Host::PowerPoint:
        return std::make_unique<CPptControl>(global);
    case CGlobal::Host::Word:
    case CGlobal::Host::Other:
        break;
    }
    return std::make_unique<CWordControl>(global);
}

std::unique_ptr<IHostEventSink> newEventSink(CGlobal& global)
{
    switch (global.host()) {
    case CGlobal::Host::Excel:
        return std::make_unique<CExcelEvent>(global);
    case CGlobal::Host::PowerPoint:
        return std::make_unique<CPptEvent>(global);
    case CGlobal::Host::Word:
    case CGlobal::Host::Other:
        break;
    }
    return std::make_unique<CWordEvent>(global);
}
