#include "win/ModuleFolder.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

namespace win {

QString ModuleFolderOf(const void* address)
{
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return {};
    // The folder as the module was loaded from it (a linked program folder stays itself); a relative name is
    // taken against the working folder.
    QString folder = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
    if (folder.isEmpty())
        return {};
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Not inlined: the return address must lie in the caller's module, whichever module this function sits in.
__attribute__((noinline)) QString ThisModuleFolder()
{
    return ModuleFolderOf(__builtin_extract_return_addr(__builtin_return_address(0)));
}

} // namespace win
