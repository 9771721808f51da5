// Registry export files ("REGEDIT4") read as configuration files.
#include "config/CfgReader.h"

#include "config/CfgLines.h"

#include <vector>

namespace vek {

namespace {

constexpr wchar_t kHexExpand[] = L"=hex(2):";

bool IsLeadingSpace(wchar_t c) noexcept { return c == L' ' || c == L'\r' || c == L'\n' || c == L'\t'; }
bool IsTrailingSpace(wchar_t c) noexcept { return c == L' ' || c == L'\n' || c == L'\t'; }

// The text of an expandable string's bytes ("43,3a,5c,00"): ANSI characters up to the first zero.
std::wstring DecodeHexExpand(std::wstring_view list)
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
    std::wstring text;
    if (!bytes.empty()) {
        const int n = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
        if (n > 0) {
            text.resize(static_cast<std::size_t>(n));
            ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
        }
    }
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

int CCfgReader::ConvertRegedit4(std::wstring& text)
{
    try {
        if (text.size() < 8 || !EqualsOrdinalNoCase(std::wstring_view(text).substr(0, 8), L"REGEDIT4"))
            return 0;

        std::vector<std::wstring> lines;
        const std::wstring_view all(text);
        for (std::size_t start = 0; start <= all.size();) {
            std::size_t end = all.find(L'\r', start);
            if (end == std::wstring_view::npos)
                end = all.size();
            std::size_t b = start, e = end;
            while (b < e && IsLeadingSpace(all[b]))
                ++b;
            while (e > b && IsTrailingSpace(all[e - 1]))
                --e;
            if (e > b && all[b] != L';')
                lines.emplace_back(all.substr(b, e - b));
            start = end + 1;
        }

        std::vector<std::wstring> joined;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::wstring line = std::move(lines[i]);
            while (!line.empty() && line.back() == L'\\' && i + 1 < lines.size()) {
                line.pop_back();
                line += lines[++i];
            }
            if (!line.empty() && line.back() == L'\\')
                line.pop_back();  // a continuation with nothing after it
            joined.push_back(std::move(line));
        }

        std::wstring out;
        for (std::wstring& line : joined) {
            if (!line.empty() && line[0] == L'"') {
                const std::size_t at = FindNoCase(line, kHexExpand);
                if (at != std::wstring::npos) {
                    const std::wstring decoded = DecodeHexExpand(std::wstring_view(line).substr(at + 8));
                    line = line.substr(0, at + 1) + L"SZ_EX:\"" + decoded + L"\"";
                }
            }
            out += line;
            out += L"\r\n";
        }
        text = std::move(out);
        return 1;
    } catch (...) {
        return 0;
    }
}

}  // namespace vek
