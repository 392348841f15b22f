#pragma once

#include <QString>

namespace win {

// The folder of the executable or shared library that holds the code calling this function, ending with "/"
// (what App.Path is to a library: the add-in's program folder, not the host program's). Empty when the loader
// cannot tell.
QString ThisModuleFolder();

// The folder of the module that contains an address (a function or a static object of that module).
QString ModuleFolderOf(const void* address);

} // namespace win
