/*
 * Keeps one process-wide caption loader; loadCaption asks it, and uses win::LoadResString while it
 * is empty.
 */
#include "Captions.h"

#include "win/Resources.h"

namespace controls {
namespace {

CaptionLoader& loader()
{
    static CaptionLoader current;
    return current;
}

} // namespace

void setCaptionLoader(CaptionLoader newLoader)
{
    loader() = std::move(newLoader);
}

QString loadCaption(int id)
{
    const CaptionLoader& current = loader();
    return current ? current(id) : win::LoadResString(id);
}

} // namespace controls
