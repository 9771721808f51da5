// Output of vekinfo: "name=value" lines, UTF-8 when redirected, wide text on a console.
#pragma once

#include <string>
#include <string_view>

namespace vek::tools {

class COutput {
public:
    COutput();
    void Line(std::wstring_view name, std::wstring_view value);
    void Line(std::wstring_view name, long long value);
    // name[i]=value
    void Item(std::wstring_view name, int index, std::wstring_view value);
    void Error(std::wstring_view text);

private:
    void Write(std::wstring_view text, bool toError);
};

// Parses a whole decimal (or 0x hexadecimal) 32-bit number; false when text is not one.
bool ParseInt(const wchar_t* text, int& value);

}  // namespace vek::tools
