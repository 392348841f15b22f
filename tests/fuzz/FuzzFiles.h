#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

// The files fuzz targets hand to readers that open a path.
namespace fuzzfiles {

// A folder of this process's own, ending with "/", on a memory file system where there is one: readers and
// writers under test sync what they write, which would otherwise make every run wait for the disk.
QString folder();
// The input as the file folder() + name, a new file each time (as a writer that renames leaves it behind).
QString write(const QString& name, const uint8_t* data, size_t size);
QString write(const QString& name, const QByteArray& bytes);
// A QCoreApplication for the code that asks for one; made on the first call.
void application();

} // namespace fuzzfiles
