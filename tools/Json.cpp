// vekinfo's JSON values and their UTF-8 text.
#include "tools/Json.h"

namespace vek::tools {

void AppendJsonString(std::wstring& out, std::wstring_view text)
{
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    const auto escape = [&out](unsigned c) {
        out += L"\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            out += kHex[(c >> shift) & 0xF];
    };
    out += L'"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // The continue statements go on with the for loop, so a character with a short escape
        // skips the checks below.
        switch (c) {
        case L'"': out += L"\\\""; continue;
        case L'\\': out += L"\\\\"; continue;
        case L'\b': out += L"\\b"; continue;
        case L'\f': out += L"\\f"; continue;
        case L'\n': out += L"\\n"; continue;
        case L'\r': out += L"\\r"; continue;
        case L'\t': out += L"\\t"; continue;
        default: break;
        }
        const auto u = static_cast<unsigned>(c) & 0xFFFF;
        if (u < 0x20) {
            escape(u);
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() &&
                   (static_cast<unsigned>(text[i + 1]) & 0xFFFF) >= 0xDC00 &&
                   (static_cast<unsigned>(text[i + 1]) & 0xFFFF) <= 0xDFFF) {
            out += c;  // a whole pair stays as it is
            out += text[++i];
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            escape(u);
        } else {
            out += c;
        }
    }
    out += L'"';
}

CJsonValue CJsonValue::Number(long long value)
{
    CJsonValue v;
    v.m_Kind = Kind::Number;
    v.m_Number = value;
    return v;
}

CJsonValue CJsonValue::String(std::wstring_view value)
{
    CJsonValue v;
    v.m_Kind = Kind::String;
    v.m_String = value;
    return v;
}

CJsonValue CJsonValue::Array()
{
    CJsonValue v;
    v.m_Kind = Kind::Array;
    return v;
}

CJsonValue CJsonValue::Object()
{
    CJsonValue v;
    v.m_Kind = Kind::Object;
    return v;
}

CJsonValue& CJsonValue::Member(std::wstring_view name)
{
    // A value of another kind is replaced by an empty object, and what it held is lost.
    if (m_Kind != Kind::Object) {
        *this = Object();
    }
    for (std::size_t i = 0; i < m_Names.size(); ++i)
        if (m_Names[i] == name)
            return m_Items[i];
    // Names and items grow together, since the same index links a member's name to its value.
    m_Names.emplace_back(name);
    return m_Items.emplace_back();
}

CJsonValue& CJsonValue::Append(CJsonValue value)
{
    if (m_Kind != Kind::Array)
        *this = Array();
    return m_Items.emplace_back(std::move(value));
}

void CJsonValue::Write(std::wstring& out) const
{
    switch (m_Kind) {
    case Kind::Null: out += L"null"; return;
    case Kind::Number: out += std::to_wstring(m_Number); return;
    case Kind::String: AppendJsonString(out, m_String); return;
    case Kind::Array:
        out += L'[';
        for (std::size_t i = 0; i < m_Items.size(); ++i) {
            if (i != 0)
                out += L',';
            m_Items[i].Write(out);
        }
        out += L']';
        return;
    case Kind::Object:
        out += L'{';
        for (std::size_t i = 0; i < m_Items.size(); ++i) {
            if (i != 0)
                out += L',';
            AppendJsonString(out, m_Names[i]);
            out += L':';
            m_Items[i].Write(out);
        }
        out += L'}';
        return;
    }
}

}  // namespace vek::tools
