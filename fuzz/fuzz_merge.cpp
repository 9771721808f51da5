// The merge of a save against a plain model of it: a store loads lines, changes some (sets, sets of
// the value loaded, deletes of values and sections), another program meanwhile rewrites the file
// (values, the case of names, indentation, line ends, new entries and sections, deleted entries),
// and the store's changes are merged into that file. A plain reader of the merged text must find
// every name the store changed as the store holds it and every other one as the other program left
// it. Names compare by a case rule that folds Latin-1 and takes "ß" for "ss", as the system's does.
// A simple list ("SimpleList=1", then plain lines) is read as the store reads it: each plain line
// the entry its counter names.
#include "config/CfgChanges.h"
#include "config/CfgIndex.h"
#include "config/CfgText.h"
#include "FuzzSupport.h"
#include "base/Win.h"  // the fuzz build's case fold

#include <cwchar>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

using namespace vek;

namespace {

// Sort keys of folded characters, two bytes each; "ß" is "SS", as the system's keys make it.
class LatinOrder : public CfgTextOrder {
public:
    void SortKey(std::wstring_view text, std::string& key) override
    {
        key.clear();
        const auto put = [&](wchar_t c) {
            const auto f = static_cast<std::uint32_t>(fuzz::FoldCase(c));
            key += static_cast<char>(f >> 8);
            key += static_cast<char>(f & 0xFF);
        };
        for (wchar_t c : text) {
            if (c == 0xDF) {
                put(L'S');
                put(L'S');
            } else {
                put(c);
            }
        }
    }
    bool EqualsNoCase(std::wstring_view a, std::wstring_view b) override
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (fuzz::FoldCase(a[i]) != fuzz::FoldCase(b[i]))
                return false;
        return true;
    }
};

LatinOrder g_Order;

std::string Key(std::wstring_view s)
{
    std::string k;
    g_Order.SortKey(s, k);
    return k;
}

struct Input {
    std::string_view bytes;
    std::size_t at = 0;
    unsigned Next(unsigned n) { return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) % n : 0; }
};

const wchar_t* const kSections[] = {L"A", L"a", L"\u00c4rger", L"\u00e4RGER", L"Stra\u00dfe", L"STRASSE", L"B", L"\u00ff"};
const wchar_t* const kKeys[] = {L"k", L"K", L"\u00df", L"ss", L"\u00e9", L"\u00c9", L"x", L"\u0178", L"00001", L"00002"};
const wchar_t* const kValues[] = {L"1", L"2", L"v", L"\u00e9", L"", L"a b"};
template <typename T, std::size_t N>
const wchar_t* Pick(Input& in, T (&pool)[N])
{
    return pool[in.Next(N)];
}

// The same name in other letters that compare equal: case swapped, "ß" and "ss" exchanged.
std::wstring Recase(std::wstring_view name)
{
    std::wstring out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const wchar_t c = name[i];
        if (c == 0xDF) {
            out += L"SS";
        } else if ((c == L's' || c == L'S') && i + 1 < name.size() && (name[i + 1] == L's' || name[i + 1] == L'S')) {
            out += wchar_t(0xDF);
            ++i;
        } else if ((c >= L'a' && c <= L'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
            out += static_cast<wchar_t>(c - 32);
        } else if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
            out += static_cast<wchar_t>(c + 32);
        } else if (c == 0xFF || c == 0x178) {
            out += static_cast<wchar_t>(c == 0xFF ? 0x178 : 0xFF);
        } else {
            out += c;
        }
    }
    return out;
}

// The plain reader: lines at carriage returns (a line feed right after one belongs to it), trimmed;
// "[" opens a section named up to the first "]", a repeated name continues it; ";", "/", ":" start
// comments; a line with "=" and a key before it is an entry. The first entry of a name counts.
struct Entry {
    std::wstring value, line;
    bool operator==(const Entry&) const = default;
};
using Values = std::map<std::pair<std::string, std::string>, Entry>;

std::wstring_view Trim(std::wstring_view s)
{
    while (!s.empty() && (s.front() == L' ' || s.front() == L'\t' || s.front() == L'\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == L' ' || s.back() == L'\t' || s.back() == L'\n'))
        s.remove_suffix(1);
    return s;
}

bool SameLetters(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fuzz::FoldCase(a[i]) != fuzz::FoldCase(b[i]))
            return false;
    return true;
}

// The lines of a text, trimmed, as a store reads them: once an entry "SimpleList" = "True" or "1"
// was seen (the first only, rewritten to "=0"), a plain line is "0000n=" + itself, n counting the
// lines since that entry or the last header.
std::vector<std::wstring> StoreLines(std::wstring_view text, bool lists = true)
{
    std::vector<std::wstring> lines;
    bool list = !lists;  // a store's own lines are read as they are: switched already
    int counter = 0;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t cr = text.find(L'\r', start);
        std::wstring line(Trim(text.substr(start, (cr == std::wstring_view::npos ? text.size() : cr) - start)));
        ++counter;
        const std::size_t eq = line.find(L'=');
        const bool comment = !line.empty() && (line[0] == L';' || line[0] == L'/' || line[0] == L':');
        if (!line.empty() && line[0] == L'[') {
            counter = 0;
        } else if (!line.empty() && !comment && eq == std::wstring::npos && list && lists) {
            wchar_t key[16];
            std::swprintf(key, 16, L"%05d=", counter);
            line = key + line;
        } else if (!list && !comment && eq != std::wstring::npos && SameLetters(Trim(std::wstring_view(line).substr(0, eq)), L"SimpleList")) {
            const std::wstring_view value = Trim(std::wstring_view(line).substr(eq + 1));
            if (value == L"1" || SameLetters(value, L"True")) {
                line = std::wstring(Trim(std::wstring_view(line).substr(0, eq))) + L"=0";
                list = true;
                counter = 0;
            }
        }
        lines.push_back(std::move(line));
        if (cr == std::wstring_view::npos || cr + 1 == text.size())
            break;
        start = cr + 1 + (text[cr + 1] == L'\n' ? 1 : 0);
    }
    return lines;
}

Values Read(std::wstring_view text, bool stored = false)
{
    Values values;
    std::optional<std::string> section;
    for (const std::wstring& l : StoreLines(text, !stored)) {
        const std::wstring_view line = l;
        if (!line.empty() && line[0] == L'[') {
            const std::wstring_view inner = line.substr(1);
            section = Key(Trim(inner.substr(0, inner.find(L']'))));
        } else if (!line.empty() && line[0] != L';' && line[0] != L'/' && line[0] != L':' && section) {
            const std::size_t eq = line.find(L'=');
            if (eq != std::wstring_view::npos && !Trim(line.substr(0, eq)).empty())
                values.try_emplace({*section, Key(Trim(line.substr(0, eq)))},
                                   Entry{std::wstring(Trim(line.substr(eq + 1))), std::wstring(line)});
        }
    }
    return values;
}

std::wstring Join(const std::vector<std::wstring>& lines)
{
    std::wstring text;
    JoinTextLines(lines, text);
    return text;
}

// The store's own lines and changes, as the store makes them.
struct Store {
    std::vector<std::wstring> lines;
    std::vector<std::pair<std::wstring, std::wstring>> loadedSets;  // section, key

    static bool IsHeader(const std::wstring& l, std::wstring_view section)
    {
        if (l.empty() || l[0] != L'[')
            return false;
        const std::wstring_view inner = std::wstring_view(l).substr(1);
        return Key(Trim(inner.substr(0, inner.find(L']')))) == Key(section);
    }
    static bool IsEntry(const std::wstring& l, std::wstring_view key)
    {
        if (l.empty() || l[0] == L'[' || l[0] == L';' || l[0] == L'/' || l[0] == L':')
            return false;
        const std::size_t eq = l.find(L'=');
        return eq != std::wstring::npos && Key(Trim(std::wstring_view(l).substr(0, eq))) == Key(key);
    }
    // The line of section's first entry of key; npos when there is none.
    std::size_t Find(std::wstring_view section, std::wstring_view key, std::size_t* header = nullptr) const
    {
        bool in = false, first = true;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!lines[i].empty() && lines[i][0] == L'[') {
                in = IsHeader(lines[i], section);
                if (in && first && header != nullptr)
                    *header = i;
                first = first && !in;
            } else if (in && IsEntry(lines[i], key)) {
                return i;
            }
        }
        return std::wstring::npos;
    }
    void Set(std::wstring_view section, std::wstring_view key, std::wstring_view value)
    {
        std::size_t header = std::wstring::npos;
        const std::size_t at = Find(section, key, &header);
        const std::wstring line = std::wstring(key) + L"=" + std::wstring(value);
        if (at != std::wstring::npos) {
            const std::wstring& old = lines[at];
            if (Trim(std::wstring_view(old).substr(old.find(L'=') + 1)) == value)
                loadedSets.emplace_back(section, std::wstring(Trim(std::wstring_view(old).substr(0, old.find(L'=')))));
            else
                lines[at] = line;
        } else if (header != std::wstring::npos) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(header) + 1, line);
        } else {
            if (!lines.empty() && !lines.back().empty())
                lines.emplace_back();
            lines.push_back(L"[" + std::wstring(section) + L"]");
            lines.push_back(line);
        }
    }
    void Delete(std::wstring_view section, const wchar_t* key)
    {
        std::vector<std::wstring> kept;
        bool in = false;
        for (const std::wstring& l : lines) {
            if (!l.empty() && l[0] == L'[') {
                in = IsHeader(l, section);
                if (in && key == nullptr)
                    continue;
            } else if (in && (key == nullptr || IsEntry(l, key))) {
                continue;
            }
            kept.push_back(l);
        }
        lines.swap(kept);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in{fuzz::Bytes(data, size)};
    // The file's lines, trimmed and with tidy headers, and the lines a store loads from them.
    std::vector<std::wstring> raw;
    bool switched = false;
    for (unsigned n = in.Next(14); n > 0; --n) {
        switch (in.Next(7)) {
        case 0: raw.push_back(L"[" + std::wstring(Pick(in, kSections)) + L"]"); break;
        case 1:
        case 2: raw.push_back(std::wstring(Pick(in, kKeys)) + L"=" + Pick(in, kValues)); break;
        case 3: raw.push_back(L";c"); break;
        case 4: raw.emplace_back(); break;
        case 5:
            // One switch at most: a second one would switch the list on where a store that
            // deletes the first one's section writes it (as a store writing its whole text would).
            if (!switched)
                raw.push_back(in.Next(2) ? L"SimpleList=1" : L"simplelist = TRUE");
            switched = true;
            break;
        default: raw.push_back(in.Next(2) ? L"t" : L"\u00e9 t"); break;
        }
    }
    std::wstring rawText;
    for (const std::wstring& l : raw)
        rawText += l + L"\r\n";
    std::vector<std::wstring> loaded = StoreLines(rawText);
    Store store{loaded, {}};
    for (unsigned n = in.Next(5); n > 0; --n) {
        const wchar_t* section = Pick(in, kSections);
        switch (in.Next(4)) {
        case 0: store.Set(section, Pick(in, kKeys), Pick(in, kValues)); break;
        case 1: {
            // The value an entry holds, set again.
            const wchar_t* key = Pick(in, kKeys);
            if (const std::size_t at = store.Find(section, key); at != std::wstring::npos) {
                const std::wstring& l = store.lines[at];
                store.Set(section, key, std::wstring(Trim(std::wstring_view(l).substr(l.find(L'=') + 1))));
            }
            break;
        }
        case 2: store.Delete(section, Pick(in, kKeys)); break;
        default: store.Delete(section, nullptr); break;
        }
    }

    // Another program's file: the loaded lines rewritten, never a header taken away or a name
    // added twice, so that every line keeps the section and the place among its equals it had;
    // once a simple list is on, no line comes or goes (its plain lines' keys are their places).
    std::wstring file;
    unsigned fresh = 0;
    const auto end = [&] { file += in.Next(8) == 0 ? L"\r" : L"\r\n"; };
    bool inList = false;
    for (const std::wstring& l : raw) {
        unsigned edit = in.Next(7);
        const bool isSwitch = l.find(L'=') != std::wstring::npos &&
                              SameLetters(Trim(std::wstring_view(l).substr(0, l.find(L'='))), L"SimpleList");
        inList = inList || isSwitch;
        if (inList && (edit == 3 || edit == 5))
            edit = 0;
        const std::size_t eq = l.find(L'=');
        // The switch of a simple list keeps its value: another value would end the list.
        const bool entry = !l.empty() && l[0] != L'[' && l[0] != L';' && eq != std::wstring::npos &&
                           !SameLetters(Trim(std::wstring_view(l).substr(0, eq)), L"SimpleList");
        std::wstring line = l;
        if (edit == 1 && entry)
            line = l.substr(0, eq + 1) + Pick(in, kValues);
        else if (edit == 2 && entry)
            line = Recase(l.substr(0, eq)) + l.substr(eq);
        else if (edit == 1 && !l.empty() && l[0] != L'[' && l[0] != L';' && eq == std::wstring::npos)
            line = std::wstring(Pick(in, kValues)) + L" t";  // a list item (or plain text) rewritten
        else if (edit == 2 && !l.empty() && l[0] == L'[')
            line = L"[" + Recase(l.substr(1, l.size() - 2)) + L"]";
        else if (edit == 3 && entry)
            continue;  // the entry is deleted
        else if (edit == 4)
            line = L" \t" + line + L" ";
        file += line;
        end();
        if (edit == 5 && (l.empty() || l[0] != L';')) {
            file += L"n" + std::to_wstring(fresh++) + L"=" + Pick(in, kValues);
            end();
        }
    }
    if (in.Next(4) == 0) {
        file += L"[N" + std::to_wstring(fresh++) + L"]\r\nk=o";
        end();
    }

    const std::wstring base = Join(loaded), now = Join(store.lines);
    bool fileLines = false;
    const std::vector<std::wstring_view> before = SplitJoinedLines(base, &fileLines);
    CfgChangeSet changes = FindCfgChanges(before, SplitJoinedLines(now), g_Order);
    const Values was = Read(base, true), is = Read(now, true), other = Read(file);
    std::set<std::pair<std::string, std::string>> setAgain;
    for (const auto& [section, key] : store.loadedSets) {
        std::size_t header = 0;
        const std::size_t at = store.Find(section, key, &header);
        if (at == std::wstring::npos)
            continue;
        std::wstring_view name = std::wstring_view(store.lines[header]).substr(1);
        name = Trim(name.substr(0, name.find(L']')));
        AddCfgSet(changes, name, key, store.lines[at], g_Order);
        setAgain.insert({Key(section), Key(key)});
    }
    const std::wstring merged = ApplyCfgChanges(file, changes, g_Order);
    if (fileLines)
        FUZZ_CHECK(merged == ApplyCfgChanges(file, changes, g_Order, false, base, &before));
    if (changes.empty())
        FUZZ_CHECK(merged == file);

    const Values got = Read(merged);
    std::set<std::pair<std::string, std::string>> names;
    for (const Values* v : {&was, &is, &other, &got})
        for (const auto& [name, value] : *v)
            names.insert(name);
    const auto get = [](const Values& v, const std::pair<std::string, std::string>& name, bool line = false) {
        const auto it = v.find(name);
        return it == v.end() ? std::optional<std::wstring>()
                             : std::optional<std::wstring>(line ? it->second.line : it->second.value);
    };
    for (const auto& name : names) {
        // The store's own when its line of that name changed (its text, not only its value).
        const bool mine = get(was, name, true) != get(is, name, true) || setAgain.count(name) != 0;
        if (get(got, name) != get(mine ? is : other, name)) {
            for (const auto& [what, text] : {std::pair{"loaded", &base}, {"store", &now}, {"file", &file}, {"merged", &merged}})
                std::fprintf(stderr, "%s: %s\n", what, fuzz::Shown(*text).c_str());
            FUZZ_CHECK(!"the merged text gives what the store or the other program holds");
        }
    }
    return 0;
}
