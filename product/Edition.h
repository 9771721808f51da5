// Which edition of the product family the library serves, decided once per process.
#pragma once

#include "base/Export.h"
#include "base/Win.h"

#include <cstdint>
#include <string>

namespace vek {

enum EditionCode : int {
    kEditionNone = 0,
    kEditionOlm = 1,
    kEditionOlmPlus = 2,
    kEditionQuillfern = 3,
    kEditionTessary = 4,
    kEditionCad = 5,
};

// The shared edition block "$$VektoAppSelector$$" another program of the family may fill.
struct SharedEditionBlock {
    wchar_t name[260];    // display name of the edition
    wchar_t second[260];  // not read by the library
    std::int32_t code;    // -1: none
};
static_assert(sizeof(SharedEditionBlock) == 1044);

// The block of this process: the named one, or a private one when that cannot be had.
SharedEditionBlock& EditionBlock();

// 1 and the edition's code and display name, or 0 (the outputs then hold what was known before).
int DetectProductEdition(int* code, std::wstring& name);
int IsQuillfernEdition();
int IsTessaryEdition();
// "QF", "TS" or nothing, for the detected edition.
const wchar_t* EditionSuffix();

}  // namespace vek
