// Helpers for configuration store tests: stores made from lines, and the index invariants.
#pragma once

#include "config/CfgReader.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace vek::test {

// A store indexed over the given lines, as if they had been loaded.
inline void LoadLines(CCfgReader& store, std::initializer_list<const wchar_t*> lines)
{
    // The line list is filled directly and no file is read, so the initialised flag has to be set
    // by hand. BuildIndex comes last because the positions it records must cover the finished
    // list.
    store.Clear();
    for (const wchar_t* l : lines)
        store.Get_m_Data().Add(l);
    store.Get_m_IsInit() = 1;
    store.BuildIndex();
}

// The text starts as "<unset>", so a lookup that writes nothing can be told from one that finds an
// empty value. The return code of GetValue is passed on only when result is given.
inline std::wstring Value(CCfgReader& store, const wchar_t* section, const wchar_t* key, int* result = nullptr)
{
    std::wstring out = L"<unset>";
    const int r = store.GetValue(out, section, key);
    if (result != nullptr)
        *result = r;
    return out;
}

// One element per section in every list, key lists parallel to their positions, every position a line.
inline ::testing::AssertionResult IndexIsConsistent(CCfgReader& s)
{
    // The list of section names sets the expected length. The other lists must match it before the
    // loop below uses one i to index them all.
    const int sections = s.Get_m_KeyStrings().GetSize();
    if (s.Get_m_KeySortedIndex().GetSize() != sections || s.Get_m_VariablesStringArrays().GetSize() != sections ||
        s.Get_m_VariablesSortedIndexArrays().GetSize() != sections ||
        s.Get_m_VariablesIndexArrays().GetSize() != sections)
        return ::testing::AssertionFailure() << "per-section lists differ in length";
    const auto lines = static_cast<std::uint32_t>(s.Get_m_Data().GetSize());
    for (std::uint32_t p : s.Get_m_KeySortedIndex())
        if (p >= lines)
            return ::testing::AssertionFailure() << "header position " << p << " outside " << lines << " lines";
    for (int i = 0; i < sections; ++i) {
        const auto& keys = *s.Get_m_VariablesStringArrays()[i];
        const auto& sorted = *s.Get_m_VariablesSortedIndexArrays()[i];
        const auto& order = *s.Get_m_VariablesIndexArrays()[i];
        // Equal lengths are needed before j may index keys and sorted together.
        if (keys.GetSize() != sorted.GetSize() || sorted.GetSize() != order.GetSize())
            return ::testing::AssertionFailure() << "section " << i << ": key and position lists differ";
        for (int j = 0; j < keys.GetSize(); ++j) {
            if (sorted[j] >= lines)
                return ::testing::AssertionFailure() << "section " << i << ": position " << sorted[j];
            // The range check above must come first, because the position is used as an index
            // here. The line needs an '=' somewhere, but its key text is not compared with
            // keys[j].
            const std::wstring& line = s.Get_m_Data()[static_cast<int>(sorted[j])];
            const std::size_t eq = line.find(L'=');
            if (eq == std::wstring::npos)
                return ::testing::AssertionFailure() << "line " << sorted[j] << " has no '='";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace vek::test
