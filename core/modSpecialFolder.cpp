/*
 * Asks the shell for the documents folder by its folder identifier and returns the path as the
 * shell gives it.
 */
#include "modSpecialFolder.h"

#include "win/SpecialFolders.h"

namespace modSpecialFolder {

QString GetMyDocumentsFolder()
{
    return win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL);
}

} // namespace modSpecialFolder
