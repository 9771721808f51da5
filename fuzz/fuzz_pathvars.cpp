// Path-variable expansion and the portable form over a table: the expansion stays within its
// bound and is the plain expansion whenever that fits on the way; a text made portable expands back to
// itself (case aside); names are found whatever their case.
//   Input: table lines "NAME=PATH" up to a zero byte, then the bound (one byte), then the text.
#include "FuzzSupport.h"
#include "base/Win.h"  // the fuzz build's case fold
#include "product/PathExpansion.h"

#include <algorithm>
#include <vector>

using namespace vek;
using namespace vek::pathvars;

namespace {

// The system's comparisons as a case fold: an order ignoring case, and ordinal equality ignoring
// case, which agree on what is equal.
class FoldRules : public TextRules {
public:
    TextOrder CompareNoCase(std::wstring_view a, std::wstring_view b) const override
    {
        switch (::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE)) {
        case CSTR_LESS_THAN: return TextOrder::Less;
        case CSTR_EQUAL: return TextOrder::Equal;
        default: return TextOrder::Greater;
        }
    }
    bool EqualsOrdinalNoCase(std::wstring_view a, std::wstring_view b) const override
    {
        return CompareNoCase(a, b) == TextOrder::Equal;
    }
};

// Bytes 80 and 81 become dotless i and long s, whose capitals are ASCII.
std::wstring Text(std::string_view bytes)
{
    std::wstring text = fuzz::Widen(bytes);
    for (wchar_t& c : text)
        c = c == 0x80 ? static_cast<wchar_t>(0x131) : c == 0x81 ? static_cast<wchar_t>(0x17F) : c;
    return text;
}

std::wstring Without(std::wstring s, wchar_t c)
{
    s.erase(std::remove(s.begin(), s.end(), c), s.end());
    return s;
}

struct Variable {
    std::wstring name;
    std::wstring path;
};

// Every "%NAME%" the table knows replaced by its path, unknown ones removed; an unclosed one kept.
// widest: the longest the text grew to with a path in and the rest still unexpanded (at its
// bound the expansion stops there and keeps that rest as it is).
std::wstring PlainExpansion(const std::vector<Variable>& table, const FoldRules& rules, std::wstring_view text,
                            std::size_t& widest)
{
    std::wstring out;
    widest = text.size();
    std::size_t i = 0;
    for (;;) {
        const std::size_t open = text.find(L'%', i);
        const std::size_t close = open == std::wstring_view::npos ? open : text.find(L'%', open + 1);
        if (close == std::wstring_view::npos)
            return out.append(text.substr(i));
        out.append(text.substr(i, open - i));
        const std::wstring_view token = text.substr(open, close - open + 1);
        for (const Variable& v : table)
            if (rules.CompareNoCase(v.name, token) == TextOrder::Equal) {
                widest = std::max(widest, out.size() + v.path.size() + (text.size() - close - 1));
                out += v.path;
                break;
            }
        i = close + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const FoldRules rules;
    std::string_view bytes = fuzz::Bytes(data, size);
    std::vector<Variable> table{{L"%VekTessary_2020%", L"C:\\Vekto\\Vek Tessary 2020"},
                                {L"%VekData%", L"C:\\Vekto\\Vek Tessary 2020\\Daten"},
                                {L"%\u00c4rger%", L"D:\\\u00e4rger"},
                                {L"%Leer%", L""}};
    if (const std::size_t zero = bytes.find('\0'); zero != std::string_view::npos) {
        for (std::size_t start = 0; start < zero;) {
            std::size_t end = bytes.find('\n', start);
            if (end == std::string_view::npos || end > zero)
                end = zero;
            const std::wstring line = Text(bytes.substr(start, end - start));
            const std::size_t eq = line.find(L'=');
            if (eq != std::wstring::npos && table.size() < 24)
                table.push_back({L"%" + Without(line.substr(0, eq), L'%') + L"%", Without(line.substr(eq + 1), L'%')});
            start = end + 1;
        }
        bytes = bytes.substr(zero + 1);
    }
    std::size_t bound = 260;
    if (!bytes.empty()) {
        bound = static_cast<unsigned char>(bytes[0]) == 0xFF ? std::size_t(-1) : static_cast<unsigned char>(bytes[0]);
        bytes = bytes.substr(1);
    }
    // Sorted in the rules' order and unique under it, as the table asks; the first of equals kept.
    std::stable_sort(table.begin(), table.end(),
                     [](const Variable& a, const Variable& b) { return rules.CompareNoCase(a.name, b.name) == TextOrder::Less; });
    table.erase(std::unique(table.begin(), table.end(),
                            [](const Variable& a, const Variable& b) {
                                return rules.CompareNoCase(a.name, b.name) == TextOrder::Equal;
                            }),
                table.end());
    std::vector<std::wstring> names, paths;
    for (const Variable& v : table) {
        names.push_back(v.name);
        paths.push_back(v.path);
    }
    const VariableTable vars(names, paths, rules);
    FUZZ_CHECK(vars.Size() == table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        std::wstring upper = table[i].name;
        for (wchar_t& c : upper)
            c = fuzz::FoldCase(c);
        FUZZ_CHECK(vars.Find(table[i].name) == static_cast<std::ptrdiff_t>(i));
        FUZZ_CHECK(vars.Find(upper) == static_cast<std::ptrdiff_t>(i));
    }

    const std::wstring text = Text(bytes);
    std::wstring out = L"stale";
    vars.Expand(text, bound, out);
    FUZZ_CHECK(out.size() <= bound);
    std::size_t widest = 0;
    const std::wstring plain =
        PlainExpansion(table, rules, std::wstring_view(text).substr(0, std::min(bound, text.size())), widest);
    if (widest <= bound)
        FUZZ_CHECK(out == plain);
    else
        FUZZ_CHECK(out.size() == bound);

    if (text.find(L'%') == std::wstring::npos) {
        std::wstring portable = text;
        vars.MakePortable(portable);
        FUZZ_CHECK(portable == text || portable.find(L'%') <= 1);
        std::wstring back;
        vars.Expand(portable, std::size_t(-1), back);
        FUZZ_CHECK(rules.EqualsOrdinalNoCase(back, text));
    }
    return 0;
}
