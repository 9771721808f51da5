// Path variable expansion and the portable form over a given table of variables. Standard C++
// only: the comparisons the system decides come in through TextRules, so that the same code runs
// in the library and in a native fuzzing build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vek::pathvars {

enum class TextOrder { Less, Equal, Greater, Failed };

// The text comparisons of the table: the order its names are sorted in (case ignored) and the
// ordinal comparison, case ignored, that matches folders.
class TextRules {
public:
    virtual ~TextRules() = default;
    virtual TextOrder CompareNoCase(std::wstring_view a, std::wstring_view b) const = 0;
    virtual bool EqualsOrdinalNoCase(std::wstring_view a, std::wstring_view b) const = 0;
};

class VariableTable {
public:
    // names ("%NAME%") sorted in the rules' order and unique under it; paths at the same
    // positions. The rules must outlive the table.
    VariableTable(std::vector<std::wstring> names, std::vector<std::wstring> paths, const TextRules& rules);

    std::size_t Size() const noexcept { return m_Names.size(); }
    const std::wstring& Name(std::size_t i) const noexcept { return m_Names[i]; }
    const std::wstring& Path(std::size_t i) const noexcept { return m_Paths[i]; }

    // The position of the name equal to token under the rules' order, or -1.
    std::ptrdiff_t Find(std::wstring_view token) const;

    // out becomes text (its first `bound` characters) with every known "%NAME%" replaced by its
    // path and every unknown one removed; a result longer than `bound` characters is cut there.
    // text must not lie in out.
    void Expand(std::wstring_view text, std::size_t bound, std::wstring& out) const;

    // Replaces the leading folders of text (after one opening quotation mark, if any) by their
    // variables, longest paths first.
    void MakePortable(std::wstring& text) const;

private:
    std::ptrdiff_t FindSorted(std::wstring_view token) const;

    std::vector<std::wstring> m_Names;
    std::vector<std::wstring> m_Paths;
    const TextRules* m_Rules;
    // Open addressing over the names folded in ASCII: position + 1, 0 for an empty slot.
    std::vector<std::uint32_t> m_Slots;
    std::vector<std::uint64_t> m_NameHashes;
    // Positions with a path, longest path first, equal lengths in table order.
    std::vector<std::uint32_t> m_ByLength;
    std::vector<std::uint64_t> m_PathHashes;
    std::size_t m_LongestPath = 0;
};

}  // namespace vek::pathvars
