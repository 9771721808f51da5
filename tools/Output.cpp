#include "tools/Output.h"

#include "platform/Win.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <string>

namespace vek::tools {

COutput::COutput() = default;

void COutput::Write(std::wstring_view text, bool toError)
{
    HANDLE h = ::GetStdHandle(toError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE || text.empty())
        return;
    DWORD mode = 0;
    if (::GetConsoleMode(h, &mode)) {
        DWORD written = 0;
        ::WriteConsoleW(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                            nullptr, nullptr);
    if (bytes <= 0)
        return;
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), bytes, nullptr,
                          nullptr);
    DWORD written = 0;
    ::WriteFile(h, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

void COutput::Line(std::wstring_view name, std::wstring_view value)
{
    std::wstring line;
    line.reserve(name.size() + value.size() + 2);
    line.append(name).append(L"=").append(value).append(L"\n");
    Write(line, false);
}

void COutput::Line(std::wstring_view name, long long value) { Line(name, std::to_wstring(value)); }

void COutput::Item(std::wstring_view name, int index, std::wstring_view value)
{
    std::wstring full(name);
    full += L'[';
    full += std::to_wstring(index);
    full += L']';
    Line(full, value);
}

void COutput::Error(std::wstring_view text)
{
    std::wstring line(text);
    line += L'\n';
    Write(line, true);
}

bool ParseInt(const wchar_t* text, int& value)
{
    if (text == nullptr || *text == L'\0')
        return false;
    wchar_t* end = nullptr;
    errno = 0;
    const long long v = std::wcstoll(text, &end, 0);
    if (errno != 0 || end == text || *end != L'\0' || v < INT_MIN || v > static_cast<long long>(UINT_MAX))
        return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace vek::tools
