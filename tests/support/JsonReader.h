// A strict JSON reader for tests that check what a program wrote: one value, nothing after it.
#pragma once

#include <cwchar>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vek::test {

// One parsed value. kind says which of the other fields were filled; the rest keep their defaults,
// and a null fills none.
struct JsonNode {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool flag = false;
    double number = 0;
    std::wstring text;  // a string, or a number as written
    std::vector<JsonNode> items;
    // A vector of pairs keeps the members in written order. A repeated name is kept as well, and
    // Find gives the first one.
    std::vector<std::pair<std::wstring, JsonNode>> members;

    // The pointer leads into this node, so it is good only as long as the node lives and members
    // is unchanged.
    const JsonNode* Find(std::wstring_view name) const
    {
        for (const auto& [n, v] : members)
            if (n == name)
                return &v;
        return nullptr;
    }
    // The member name; throws when there is none, so a test fails with a reason.
    const JsonNode& operator[](std::wstring_view name) const
    {
        const JsonNode* v = Find(name);
        if (v == nullptr)
            throw std::runtime_error("no member");
        return *v;
    }
};

// A recursive descent parser whose methods share one cursor, m_At: each starts at it and leaves it
// just behind what it read. A failure at any depth is thrown and caught in Parse alone, so the
// methods between need no error paths.
class JsonReader {
public:
    // The one value text holds; nullopt (and the reason in error) when text is not exactly one
    // JSON value, whitespace around it allowed.
    static std::optional<JsonNode> Parse(std::wstring_view text, std::string* error = nullptr)
    {
        JsonReader r(text);
        try {
            JsonNode v = r.Value(0);
            r.Space();
            // Value stops after one value. For "1 2" the cursor is then at 2 while the size is 3,
            // so the text is refused.
            if (r.m_At != text.size())
                throw std::runtime_error("text after the value");
            return v;
        } catch (const std::exception& e) {
            // m_At counts wchar_t units and may lie just behind the offending character, since
            // String steps over a character before judging it.
            if (error != nullptr)
                *error = e.what() + std::string(" at ") + std::to_string(r.m_At);
            return std::nullopt;
        }
    }

private:
    explicit JsonReader(std::wstring_view text) : m_Text(text) {}

    [[noreturn]] static void Fail(const char* why) { throw std::runtime_error(why); }
    // L'\0' stands for the end of the text. It matches no token, so callers can compare without a
    // bounds check.
    wchar_t Peek() const { return m_At < m_Text.size() ? m_Text[m_At] : L'\0'; }
    void Space()
    {
        while (m_At < m_Text.size() && (Peek() == L' ' || Peek() == L'\t' || Peek() == L'\r' || Peek() == L'\n'))
            ++m_At;
    }
    void Expect(std::wstring_view word)
    {
        // Near the end substr gives a shorter piece, which compares unequal, so a cut-off "tru"
        // fails here instead of being read past the end.
        if (m_Text.substr(m_At, word.size()) != word)
            Fail("unexpected character");
        m_At += word.size();
    }

    // Picks the kind of value by its first character and reads it whole, calling itself for
    // members and items.
    JsonNode Value(int depth)
    {
        // Bounds the recursion, and with it the use of the stack: a value inside 64 containers is
        // read, one inside 65 is refused.
        if (depth > 64)
            Fail("too deep");
        Space();
        JsonNode v;
        const wchar_t c = Peek();
        if (c == L'{') {
            v.kind = JsonNode::Kind::Object;
            ++m_At;
            Space();
            // The empty object is settled here because the loop demands a member each time round.
            // That is also why {"a":1,} fails: after the comma a name must follow.
            if (Peek() == L'}') {
                ++m_At;
                return v;
            }
            for (;;) {
                Space();
                if (Peek() != L'"')
                    Fail("member name expected");
                std::wstring name = String();
                Space();
                Expect(L":");
                v.members.emplace_back(std::move(name), Value(depth + 1));
                Space();
                if (Peek() == L',') {
                    ++m_At;
                    continue;
                }
                Expect(L"}");
                return v;
            }
        }
        if (c == L'[') {
            v.kind = JsonNode::Kind::Array;
            ++m_At;
            Space();
            if (Peek() == L']') {
                ++m_At;
                return v;
            }
            for (;;) {
                // A "]" is no value, so [1,] falls through to Number, which finds no digit and
                // fails.
                v.items.push_back(Value(depth + 1));
                Space();
                if (Peek() == L',') {
                    ++m_At;
                    continue;
                }
                Expect(L"]");
                return v;
            }
        }
        if (c == L'"') {
            v.kind = JsonNode::Kind::String;
            v.text = String();
            return v;
        }
        if (c == L't' || c == L'f') {
            v.kind = JsonNode::Kind::Bool;
            // The first letter only chooses the word; Expect then checks all of it.
            v.flag = c == L't';
            Expect(v.flag ? L"true" : L"false");
            return v;
        }
        if (c == L'n') {
            Expect(L"null");
            return v;
        }
        // Whatever matched nothing above must be a number. An empty text or a stray character ends
        // up here too and fails for want of a digit.
        return Number();
    }

    // Checks the JSON grammar by hand and gives wcstod only the checked slice, since wcstod alone
    // would also take forms such as "0x10" or "inf".
    JsonNode Number()
    {
        const std::size_t start = m_At;
        const auto digits = [&] {
            const std::size_t from = m_At;
            while (Peek() >= L'0' && Peek() <= L'9')
                ++m_At;
            if (m_At == from)
                Fail("digit expected");
        };
        if (Peek() == L'-')
            ++m_At;
        // A leading zero stands alone. In "012" the number ends after the 0, and the caller then
        // fails on the 1.
        if (Peek() == L'0')
            ++m_At;
        else
            digits();
        if (Peek() == L'.') {
            ++m_At;
            digits();
        }
        if (Peek() == L'e' || Peek() == L'E') {
            ++m_At;
            if (Peek() == L'+' || Peek() == L'-')
                ++m_At;
            digits();
        }
        JsonNode v;
        v.kind = JsonNode::Kind::Number;
        v.text = std::wstring(m_Text.substr(start, m_At - start));
        v.number = std::wcstod(v.text.c_str(), nullptr);
        return v;
    }

    std::wstring String()
    {
        Expect(L"\"");
        std::wstring out;
        for (;;) {
            if (m_At >= m_Text.size())
                Fail("unterminated string");
            const wchar_t c = m_Text[m_At++];
            if (c == L'"')
                return out;
            // Line breaks and tabs inside a string must be written as escapes.
            if (static_cast<unsigned>(c) < 0x20)
                Fail("control character in a string");
            if (c != L'\\') {
                out += c;
                continue;
            }
            // At the end of the text this is L'\0', which no case matches, so a lone backslash
            // fails under default.
            const wchar_t e = Peek();
            ++m_At;
            switch (e) {
            case L'"': out += L'"'; break;
            case L'\\': out += L'\\'; break;
            case L'/': out += L'/'; break;
            case L'b': out += L'\b'; break;
            case L'f': out += L'\f'; break;
            case L'n': out += L'\n'; break;
            case L'r': out += L'\r'; break;
            case L't': out += L'\t'; break;
            case L'u': {
                unsigned u = 0;
                for (int i = 0; i < 4; ++i) {
                    const wchar_t h = Peek();
                    ++m_At;
                    u <<= 4;
                    if (h >= L'0' && h <= L'9')
                        u |= h - L'0';
                    else if (h >= L'a' && h <= L'f')
                        u |= h - L'a' + 10;
                    else if (h >= L'A' && h <= L'F')
                        u |= h - L'A' + 10;
                    else
                        Fail("bad \\u escape");
                }
                out += static_cast<wchar_t>(u);  // surrogates, paired or not, as UTF-16 has them
                break;
            }
            default: Fail("bad escape");
            }
        }
    }

    // Only a view: the caller's text must outlive the reader, which holds because Parse creates
    // and drops the reader within one call.
    std::wstring_view m_Text;
    std::size_t m_At = 0;
};

// The lines a program's "name=value" output would hold for the same facts: members in order,
// list items as name[i], objects in lists as name[i].member, and sections as "[name]" lines.
inline void FlattenJson(const JsonNode& object, const std::wstring& prefix, std::vector<std::wstring>& lines)
{
    for (const auto& [name, v] : object.members) {
        switch (v.kind) {
        case JsonNode::Kind::Object:
            // The section line carries the bare name, and the members below it keep the outer
            // prefix: {"a":{"b":1}} gives "[a]" and then "b=1".
            lines.push_back(L"[" + name + L"]");
            FlattenJson(v, prefix, lines);
            break;
        case JsonNode::Kind::Array:
            for (std::size_t i = 0; i < v.items.size(); ++i) {
                // For {"n":[5,{"x":6}]} this gives "n[0]=5" and, with "n[1]." as the new prefix,
                // "n[1].x=6".
                const std::wstring item = prefix + name + L"[" + std::to_wstring(i) + L"]";
                const JsonNode& x = v.items[i];
                if (x.kind == JsonNode::Kind::Object)
                    FlattenJson(x, item + L".", lines);
                else
                    lines.push_back(item + L"=" + x.text);
            }
            break;
        default:
            lines.push_back(prefix + name + L"=" + v.text);
            break;
        }
    }
}

}  // namespace vek::test
