// Configuration texts split into lines, trimmed and joined, and registry export texts converted.
#include "config/CfgText.h"

#include "base/NoThrow.h"
#include "platform/AsciiCase.h"
#include "platform/Text.h"

#include <new>

namespace vek {

namespace {

constexpr bool IsTrimmed(wchar_t c) noexcept { return c == L' ' || c == L'\t' || c == L'\n'; }
constexpr bool IsLeadingSpace(wchar_t c) noexcept { return c == L' ' || c == L'\r' || c == L'\n' || c == L'\t'; }
constexpr bool IsIndent(wchar_t c) noexcept { return c == L' ' || c == L'\t'; }

// The text of an expandable string's bytes ("43,3a,5c,00"): ANSI characters up to the first zero,
// every backslash doubled.
std::wstring DecodeHexExpand(std::wstring_view list, const AnsiDecoder& ansi)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < list.size(); i += 3) {
        const int hi = HexDigit(list[i]), lo = HexDigit(list[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        const char b = static_cast<char>(hi * 16 + lo);
        if (b == 0)
            break;
        bytes += b;
    }
    const std::wstring text = bytes.empty() || !ansi ? std::wstring() : ansi(bytes);
    std::wstring escaped;
    escaped.reserve(text.size());
    for (wchar_t c : text) {
        escaped += c;
        if (c == L'\\')
            escaped += L'\\';
    }
    return escaped;
}

}  // namespace

std::wstring_view TrimLine(std::wstring_view s) noexcept
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsTrimmed(s[b]))
        ++b;
    while (e > b && IsTrimmed(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

void SplitTextLines(std::wstring_view all, std::vector<std::wstring>& lines)
{
    if (all.empty())
        return;
    std::size_t breaks = 0;
    for (wchar_t c : all)
        breaks += c == L'\r' ? 1 : 0;
    lines.reserve(lines.size() + breaks + 1);
    std::size_t start = 0;
    for (;;) {
        const std::size_t cr = all.find(L'\r', start);
        const std::size_t end = cr == std::wstring_view::npos ? all.size() : cr;
        lines.emplace_back(TrimLine(all.substr(start, end - start)));
        if (cr == std::wstring_view::npos || cr + 1 == all.size())
            break;
        // A line feed after the carriage return belongs to the line end; anything else starts
        // the next line.
        start = cr + 1;
        if (all[start] == L'\n')
            ++start;
    }
}

std::ptrdiff_t JoinTextLines(const std::vector<std::wstring>& lines, std::wstring& text) noexcept
{
    return NoThrow(-1, [&]() -> std::ptrdiff_t {
        const std::size_t n = lines.size();
        std::size_t first = 0;
        while (first < n && lines[first].empty())
            ++first;
        std::size_t end = n;
        while (end > first && lines[end - 1].empty())
            --end;
        std::size_t length = 0;
        for (std::size_t i = first; i < end; ++i) {
            if (lines[i].empty() && lines[i - 1].empty())
                continue;
            if (lines[i].size() > PTRDIFF_MAX / 2 - 2 - length)
                return -1;
            length += lines[i].size() + 2;
        }
        if (length == 0)
            return 0;
        if (text.capacity() >= length) {
            // The text's own room holds the lines: nothing can fail once it is emptied.
            text.clear();
            for (std::size_t i = first; i < end; ++i) {
                if (lines[i].empty() && lines[i - 1].empty())
                    continue;
                text.append(lines[i]).append(L"\r\n");
            }
            return static_cast<std::ptrdiff_t>(length);
        }
        std::wstring out;
        out.reserve(length);
        for (std::size_t i = first; i < end; ++i) {
            if (lines[i].empty() && lines[i - 1].empty())
                continue;
            out += lines[i];
            out += L"\r\n";
        }
        text = std::move(out);
        return static_cast<std::ptrdiff_t>(length);
    });
}

bool ConvertRegedit4Text(std::wstring& text, const AnsiDecoder& ansi)
{
    if (text.size() < 8 || FindAsciiNoCase(std::wstring_view(text).substr(0, 8), L"REGEDIT4") != 0)
        return false;

    // Kept lines, each with whether the export indented it (a continuation of the line before).
    struct Line {
        std::wstring text;
        bool indented;
    };
    std::vector<Line> lines;
    const std::wstring_view all(text);
    for (std::size_t start = 0; start <= all.size();) {
        std::size_t end = all.find(L'\r', start);
        if (end == std::wstring_view::npos)
            end = all.size();
        std::size_t b = start, e = end;
        while (b < e && IsLeadingSpace(all[b]))
            ++b;
        while (e > b && IsTrimmed(all[e - 1]))
            --e;
        if (e > b && all[b] != L';') {
            // A line feed left over from the line end before does not count as an indent.
            std::size_t first = start;
            while (first < end && all[first] == L'\n')
                ++first;
            lines.push_back(Line{std::wstring(all.substr(b, e - b)), first < end && IsIndent(all[first])});
        }
        start = end + 1;
    }

    // Exports indent the lines that continue a long value; a line of the store's own (never
    // indented) is not swallowed by a backslash that ends the line before it.
    std::vector<std::wstring> joined;
    joined.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::wstring line = std::move(lines[i].text);
        while (!line.empty() && line.back() == L'\\' && i + 1 < lines.size() && lines[i + 1].indented) {
            line.pop_back();
            line += lines[++i].text;
        }
        joined.push_back(std::move(line));
    }

    static constexpr std::wstring_view kHexExpand = L"=hex(2):";
    std::wstring out;
    for (std::wstring& line : joined) {
        if (!line.empty() && line[0] == L'"') {
            const std::size_t at = FindAsciiNoCase(line, kHexExpand);
            if (at != std::wstring::npos) {
                const std::wstring decoded =
                    DecodeHexExpand(std::wstring_view(line).substr(at + kHexExpand.size()), ansi);
                // Text with a line break would become lines of its own (even sections) once the
                // store splits the text: such a value keeps its hexadecimal form.
                if (decoded.find_first_of(L"\r\n") == std::wstring::npos)
                    line = line.substr(0, at + 1) + L"SZ_EX:\"" + decoded + L"\"";
            }
        }
        out += line;
        out += L"\r\n";
    }
    text = std::move(out);
    return true;
}

}  // namespace vek
