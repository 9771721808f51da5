// A small JSON value for vekinfo's --json output, written from the library's UTF-16 text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vek::tools {

// Appends text as a JSON string, quotes included. Quotes, backslashes and control characters are
// escaped, and so is a surrogate without its partner (as \udXXX), so that any UTF-16 text gives
// valid JSON whose UTF-8 form converts without loss.
void AppendJsonString(std::wstring& out, std::wstring_view text);

class CJsonValue {
public:
    enum class Kind { Null, Number, String, Array, Object };

    CJsonValue() = default;
    static CJsonValue Number(long long value);
    static CJsonValue String(std::wstring_view value);
    static CJsonValue Array();
    static CJsonValue Object();

    Kind GetKind() const noexcept { return m_Kind; }
    // An object's member, appended (as null) when missing.
    CJsonValue& Member(std::wstring_view name);
    // Appends an item to an array and gives it.
    CJsonValue& Append(CJsonValue value);
    std::size_t Size() const noexcept { return m_Items.size(); }

    // Appends the compact JSON text of this value.
    void Write(std::wstring& out) const;

private:
    Kind m_Kind = Kind::Null;
    long long m_Number = 0;
    std::wstring m_String;
    // Array items, or object members in the order they were added.
    std::vector<CJsonValue> m_Items;
    std::vector<std::wstring> m_Names;
};

}  // namespace vek::tools
