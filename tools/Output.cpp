// vekinfo's output: lines on the console or redirected, or one JSON object.
#include "tools/Output.h"

#include "base/Win.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <iterator>
#include <string>

namespace vek::tools {

COutput::COutput(bool json) : m_Json(json) {}

void COutput::Write(std::wstring_view text, bool toError)
{
    HANDLE h = ::GetStdHandle(toError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE || text.empty())
        return;
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console, which takes UTF-16 directly. A file or pipe
    // fails here and gets UTF-8 below.
    if (::GetConsoleMode(h, &mode)) {
        DWORD written = 0;
        ::WriteConsoleW(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    // The first call measures and the second fills. The length is passed explicitly, so no
    // terminating null is counted or written.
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

// The pointers in m_Open lead into the vectors of the enclosing values. They stay good because new
// members go to the innermost open value, not to those around it.
CJsonValue& COutput::Current() { return m_Open.empty() ? m_Root : *m_Open.back(); }

CJsonValue& COutput::Array(std::wstring_view name)
{
    CJsonValue& member = Current().Member(name);
    // An existing array is kept, so that repeated Item calls and elements add to it; a member of
    // another kind is replaced.
    if (member.GetKind() != CJsonValue::Kind::Array)
        member = CJsonValue::Array();
    return member;
}

namespace {

bool IsHigh(wchar_t c) { return (static_cast<unsigned>(c) & 0xFC00) == 0xD800; }
bool IsLow(wchar_t c) { return (static_cast<unsigned>(c) & 0xFC00) == 0xDC00; }

// The characters a line cannot carry as they are: control characters and surrogates without
// their partner (which UTF-8 has no form for).
bool NeedsEscape(std::wstring_view text, std::size_t i)
{
    const wchar_t c = text[i];
    if (static_cast<unsigned>(c) < 0x20 || c == 0x7F)
        return true;
    if (IsHigh(c))
        return i + 1 >= text.size() || !IsLow(text[i + 1]);
    if (IsLow(c))
        return i == 0 || !IsHigh(text[i - 1]);
    return false;
}

}  // namespace

std::wstring EscapedValue(std::wstring_view value)
{
    bool any = false;
    for (std::size_t i = 0; i < value.size() && !any; ++i)
        any = NeedsEscape(value, i);
    if (!any)
        return std::wstring(value);
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    std::wstring out;
    out.reserve(value.size() + 16);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const wchar_t c = value[i];
        switch (c) {
        case L'\\': out += L"\\\\"; continue;
        case L'\n': out += L"\\n"; continue;
        case L'\r': out += L"\\r"; continue;
        case L'\t': out += L"\\t"; continue;
        default: break;
        }
        if (!NeedsEscape(value, i)) {
            out += c;
            continue;
        }
        const unsigned u = static_cast<unsigned>(c) & 0xFFFF;
        out += L"\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            out += kHex[(u >> shift) & 0xF];
    }
    return out;
}

void COutput::Line(std::wstring_view name, std::wstring_view value)
{
    if (m_Json) {
        Current().Member(name) = CJsonValue::String(value);
        return;
    }
    const std::wstring text = EscapedValue(value);
    std::wstring line;
    line.reserve(m_Prefix.size() + name.size() + text.size() + 2);
    line.append(m_Prefix).append(name).append(L"=").append(text).append(L"\n");
    Write(line, false);
}

void COutput::Line(std::wstring_view name, long long value)
{
    if (m_Json)
        Current().Member(name) = CJsonValue::Number(value);
    else
        Line(name, std::to_wstring(value));
}

namespace {

std::wstring Indexed(std::wstring_view name, int index)
{
    std::wstring full(name);
    full += L'[';
    full += std::to_wstring(index);
    full += L']';
    return full;
}

}  // namespace

void COutput::Item(std::wstring_view name, int index, std::wstring_view value)
{
    // JSON ignores the index and appends, so callers must go in index order for both forms to
    // agree. In text, index 2 of tab gives tab[2]=value.
    if (m_Json)
        Array(name).Append(CJsonValue::String(value));
    else
        Line(Indexed(name, index), value);
}

void COutput::Item(std::wstring_view name, int index, long long value)
{
    if (m_Json)
        Array(name).Append(CJsonValue::Number(value));
    else
        Line(Indexed(name, index), std::to_wstring(value));
}

void COutput::List(std::wstring_view name, const CStringArray& list)
{
    List(name);
    for (int i = 0; i < list.GetSize(); ++i)
        Item(name, i, list[i]);
}

void COutput::List(std::wstring_view name)
{
    if (m_Json)
        Array(name);
}

// The number is the content here, not a position: 5 gives name[5]=1 in text and adds 5 to the
// array in JSON.
void COutput::SetMember(std::wstring_view name, int number)
{
    if (m_Json)
        Array(name).Append(CJsonValue::Number(number));
    else
        Line(Indexed(name, number), L"1");
}

// The prefix length is saved before the body extends it, so that the destructor can cut back to
// it. With info[0]. already open, profile 1 makes it info[0].profile[1]. for the lines inside.
COutput::CElement::CElement(COutput& out, std::wstring_view name, int index) : m_Out(out), m_Prefix(out.m_Prefix.size())
{
    if (out.m_Json) {
        CJsonValue& element = out.Array(name).Append(CJsonValue::Object());
        out.m_Open.push_back(&element);
    } else {
        out.m_Prefix += Indexed(name, index);
        out.m_Prefix += L'.';
    }
}

COutput::CElement::~CElement()
{
    if (m_Out.m_Json)
        m_Out.m_Open.pop_back();
    else
        m_Out.m_Prefix.resize(m_Prefix);
}

COutput::CSection::CSection(COutput& out, std::wstring_view name) : m_Out(out)
{
    if (out.m_Json) {
        CJsonValue& section = out.Current().Member(name);
        // A second section of the same name starts empty and replaces the first; in text, both
        // headings are printed.
        section = CJsonValue::Object();
        out.m_Open.push_back(&section);
    } else {
        std::wstring line = L"[";
        line.append(name).append(L"]\n");
        out.Write(line, false);
    }
}

COutput::CSection::~CSection()
{
    if (m_Out.m_Json)
        m_Out.m_Open.pop_back();
}

void COutput::Text(std::wstring_view text)
{
    if (!m_Json)
        Write(text, false);
}

void COutput::Error(std::wstring_view text)
{
    m_ErrorShown = true;
    if (m_Json) {
        m_Error = text;
        // Makes Finish rebuild the root from the message alone, so values gathered before or after
        // the error do not appear. Text already printed stays.
        m_Failed = true;
        m_Root = CJsonValue::Object();
        m_Open.clear();
        return;
    }
    std::wstring line(text);
    line += L'\n';
    Write(line, true);
}

void COutput::Fail(std::wstring_view text)
{
    if (m_Json) {
        // Unlike Error, this keeps what was gathered and adds the message beside it, at the top
        // level.
        m_Root.Member(L"error") = CJsonValue::String(text);
        return;
    }
    std::wstring line(text);
    line += L'\n';
    Write(line, true);
}

void COutput::Finish()
{
    if (!m_Json)
        return;
    if (m_Failed) {
        m_Root = CJsonValue::Object();
        m_Root.Member(L"error") = CJsonValue::String(m_Error);
    }
    std::wstring text;
    m_Root.Write(text);
    text += L'\n';
    // JSON goes out as UTF-8 also to a console, so that what a script reads never depends on where it runs.
    HANDLE h = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE)
        return;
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

std::wstring SystemReason(unsigned long code)
{
    std::wstring text = std::to_wstring(code);
    wchar_t buffer[512] = {};
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                                     static_cast<DWORD>(std::size(buffer)), nullptr);
    std::wstring message(buffer, n < std::size(buffer) ? n : 0);
    for (wchar_t& c : message)
        if (c == L'\r' || c == L'\n')
            c = L' ';
    while (!message.empty() && message.back() == L' ')
        message.pop_back();
    if (!message.empty())
        text += L' ' + message;
    return text;
}

bool ParseInt(const wchar_t* text, int& value)
{
    if (text == nullptr || *text == L'\0')
        return false;
    wchar_t* end = nullptr;
    errno = 0;
    const long long v = std::wcstoll(text, &end, 0);
    // Within the library's int: a larger number would reach it wrapped (4294967295 as -1).
    if (errno != 0 || end == text || *end != L'\0' || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace vek::tools
