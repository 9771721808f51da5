// Splitting texts into lines and joining them: no character but line ends and trimmed blanks is
// lost or added, lines hold no carriage return, and a joined text splits back into its lines.
#include "config/CfgText.h"
#include "FuzzSupport.h"

#include <vector>

using namespace vek;

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

std::wstring WithoutBlanks(std::wstring_view s)
{
    std::wstring out;
    for (wchar_t c : s)
        if (!IsBlank(c))
            out += c;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = fuzz::Widen(fuzz::Bytes(data, size));
    std::vector<std::wstring> lines{L"first"};  // splitting appends
    SplitTextLines(text, lines);
    FUZZ_CHECK(lines[0] == L"first");
    lines.erase(lines.begin());

    std::size_t ends = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        ends += text[i] == L'\r' ? 1 : 0;
    FUZZ_CHECK(text.empty() ? lines.empty() : lines.size() >= ends && lines.size() <= ends + 1);
    std::wstring kept;
    for (const std::wstring& line : lines) {
        FUZZ_CHECK(line.find(L'\r') == std::wstring::npos);
        FUZZ_CHECK(TrimLine(line) == line);
        kept += WithoutBlanks(line);
    }
    FUZZ_CHECK(kept == WithoutBlanks(text));

    std::wstring joined = L"unchanged";
    const std::ptrdiff_t length = JoinTextLines(lines, joined);
    std::vector<std::wstring> folded;  // the lines a file keeps: outer empty ones dropped, runs folded
    for (const std::wstring& line : lines)
        if (!line.empty() || (!folded.empty() && !folded.back().empty()))
            folded.push_back(line);
    while (!folded.empty() && folded.back().empty())
        folded.pop_back();
    if (folded.empty()) {
        FUZZ_CHECK(length == 0 && joined == L"unchanged");
        return 0;
    }
    FUZZ_CHECK(length > 0 && static_cast<std::size_t>(length) == joined.size());
    FUZZ_CHECK(joined.size() >= 2 && joined.compare(joined.size() - 2, 2, L"\r\n") == 0);

    std::vector<std::wstring> again;
    SplitTextLines(joined, again);
    FUZZ_CHECK(!again.empty() && again.back().empty());
    again.pop_back();
    FUZZ_CHECK(again == folded);
    std::wstring rejoined;
    FUZZ_CHECK(JoinTextLines(again, rejoined) == length && rejoined == joined);
    return 0;
}
