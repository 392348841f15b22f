#pragma once

#include "TConfigBO.h"
#include "TConfigLibVO.h"
#include "TConfigVO.h"

#include <QString>
#include <memory>

namespace testsupport {

// Writes the program configuration in `programFolder` (ending with "/") with one current, plain local library
// named `name` at `rootFolder`, offered to Word, Excel and PowerPoint (or only `kinds` of them).
struct PlainLibraryKinds
{
    bool word = true;
    bool excel = true;
    bool powerPoint = true;
};

inline void writePlainLibrary(const QString& programFolder, const QString& name, const QString& rootFolder,
                              bool readOnly = false, PlainLibraryKinds kinds = {})
{
    TConfigBO config({[programFolder] { return programFolder; }, {}});
    auto vo = config.getConfigVO()->clone();
    vo->setIsWordLib(kinds.word);
    vo->setIsExcelLib(kinds.excel);
    vo->setIsPowerPointLib(kinds.powerPoint);
    auto lib = std::make_shared<TConfigLibVO>();
    lib->setName(name);
    lib->setRootFolder(rootFolder);
    lib->setIsReadOnly(readOnly);
    vo->setLibList({lib});
    vo->setLibIndex(1);
    config.saveConfigVO(vo);
}

} // namespace testsupport
