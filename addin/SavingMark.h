#pragma once

#include "TMemoryVO.h"

// The record's issaving mark for the length of one of the add-in's own saves, cleared on every road out: the
// before-save handlers skip the write-back while it is set.
class SavingMark
{
public:
    explicit SavingMark(TMemoryVO& vo) : m_vo(vo) { m_vo.issaving = true; }
    ~SavingMark() { m_vo.issaving = false; }
    SavingMark(const SavingMark&) = delete;
    SavingMark& operator=(const SavingMark&) = delete;

private:
    TMemoryVO& m_vo;
};
