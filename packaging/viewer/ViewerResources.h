#pragma once

#include <QString>

// The running viewer's own data resources (type RT_RCDATA, looked up by name: the language-neutral entry a
// packaged copy carries before the shipped placeholder). Throws win::Error when the program is damaged.
namespace ViewerResources {

// Replaces the file at path with the resource's bytes, readable by the owner only; nothing when there is none.
void SaveResourceToFile(const QString& name, const QString& path);

} // namespace ViewerResources
