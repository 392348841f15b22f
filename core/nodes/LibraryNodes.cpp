/*
 * Maps a node image to the configuration flag that decides whether documents of that kind appear
 * in the tree; root, folder and unknown images give false.
 */
#include "LibraryNodes.h"

#include "TConfigVO.h"

namespace librarynodes {

bool IsShown(int image, const TConfigVO& config)
{
    switch (image) {
    case kImageWorkbook:
        return config.isExcelLib();
    case kImageWord:
        return config.isWordLib();
    case kImagePresentation:
        return config.isPowerPointLib();
    default:
        return false;
    }
}

} // namespace librarynodes
