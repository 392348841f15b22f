#pragma once

#include "PaneControl.h"
#include "TConfigLibVO.h"
#include "TConfigVO.h"

#include <memory>

// The configuration and current-library records as the pane control reads them (setCurLib). They read the
// records at call time: a change made to the records later (a reload of the configuration) counts.
class PaneConfigFlags : public IPaneConfig
{
public:
    explicit PaneConfigFlags(std::shared_ptr<const TConfigVO> config) : m_config(std::move(config)) {}
    bool isWordLib() const override { return m_config->isWordLib(); }
    bool isExcelLib() const override { return m_config->isExcelLib(); }
    bool isPowerPointLib() const override { return m_config->isPowerPointLib(); }

private:
    std::shared_ptr<const TConfigVO> m_config;
};

class PaneLibraryFlags : public IPaneLibrary
{
public:
    explicit PaneLibraryFlags(std::shared_ptr<const TConfigLibVO> library) : m_library(std::move(library)) {}
    bool isReadOnly() const override { return m_library->isReadOnly(); }
    bool isEncrypted() const override { return m_library->isEncrypted(); }

private:
    std::shared_ptr<const TConfigLibVO> m_library;
};
