// Output of vekinfo: "name=value" lines, UTF-8 when redirected, wide text on a console; or, with
// --json, one JSON object (UTF-8) written when the command ends.
#pragma once

#include "base/Array.h"
#include "tools/Json.h"

#include <string>
#include <string_view>
#include <vector>

namespace vek::tools {

class COutput {
public:
    explicit COutput(bool json = false);
    bool IsJson() const noexcept { return m_Json; }

    void Line(std::wstring_view name, std::wstring_view value);
    void Line(std::wstring_view name, long long value);
    void Line(std::wstring_view name, int value) { Line(name, static_cast<long long>(value)); }
    // name[i]=value; in JSON the value joins the array name.
    void Item(std::wstring_view name, int index, std::wstring_view value);
    void Item(std::wstring_view name, int index, long long value);
    // Every item of list, as Item; in JSON an empty list still gives an empty array.
    void List(std::wstring_view name, const CStringArray& list);
    // An empty array name in JSON (nothing in lines); items may follow.
    void List(std::wstring_view name);
    // name[number]=1: a member of a set of numbers; in JSON number joins the array name.
    void SetMember(std::wstring_view name, int number);

    // Lines for one element of the list name: "name[index]." before each; in JSON an object in
    // the array name. Closed by its destructor.
    class CElement {
    public:
        CElement(COutput& out, std::wstring_view name, int index);
        ~CElement();
        CElement(const CElement&) = delete;
        CElement& operator=(const CElement&) = delete;

    private:
        COutput& m_Out;
        std::size_t m_Prefix;
    };
    // A section of a longer answer: a "[name]" line before its lines; in JSON the object name.
    class CSection {
    public:
        CSection(COutput& out, std::wstring_view name);
        ~CSection();
        CSection(const CSection&) = delete;
        CSection& operator=(const CSection&) = delete;

    private:
        COutput& m_Out;
    };

    // A wrong call or a failure: text on standard error; in JSON the answer becomes {"error": text}.
    void Error(std::wstring_view text);
    // A failure after the answer was given (a change not saved): text on standard error; in JSON
    // an "error" member beside the answer's fields.
    void Fail(std::wstring_view text);
    // Text for people, as it is; nothing in JSON.
    void Text(std::wstring_view text);
    // True once Error was called.
    bool ErrorShown() const noexcept { return m_ErrorShown; }
    // Writes the JSON object; nothing for lines, which are written as they come.
    void Finish();

private:
    void Write(std::wstring_view text, bool toError);
    CJsonValue& Current();
    CJsonValue& Array(std::wstring_view name);

    bool m_Json;
    std::wstring m_Prefix;
    CJsonValue m_Root = CJsonValue::Object();
    std::vector<CJsonValue*> m_Open;
    std::wstring m_Error;
    bool m_Failed = false;
    bool m_ErrorShown = false;
};

// "<code> <the system's text for it>", the text on one line.
std::wstring SystemReason(unsigned long code);

// Parses a whole decimal (or 0x hexadecimal) number within int; false when text is not one.
bool ParseInt(const wchar_t* text, int& value);

// A value as a line shows it: as it is, unless it holds a control character or a surrogate without
// its partner; then escaped whole (\n, \r, \t, \uXXXX, and each backslash as \\), so that it stays
// on its line and reads back exactly.
std::wstring EscapedValue(std::wstring_view value);

}  // namespace vek::tools
