// The merge of a save: the changes found between the loaded and the held lines, and applied to
// the text the file or key holds now (each new line placed after the one before it).
#include "config/CfgChanges.h"

#include "config/CfgIndex.h"
#include "config/CfgLines.h"
#include "config/CfgText.h"
#include "platform/AsciiCase.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <list>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace vek {

namespace {

// A name's identity as the store compares names: "s" (or prefix) + its sort key.
std::string NameId(char prefix, std::wstring_view name, CfgTextOrder& order)
{
    std::string key;
    order.SortKey(name, key);
    key.insert(key.begin(), prefix);
    return key;
}

// The item a trimmed line is (empty for an empty line); key receives an entry's key.
std::string ItemOf(std::wstring_view line, std::wstring_view& key, CfgTextOrder& order)
{
    std::wstring_view name;
    const CfgLineKind kind = ReadCfgLine(line, name);
    key = {};
    if (kind == CfgLineKind::Empty)
        return {};
    if (kind == CfgLineKind::Entry && !name.empty()) {
        key = name;
        return NameId('k', name, order);
    }
    std::string item(1 + line.size() * sizeof(wchar_t), 'l');
    std::memcpy(item.data() + 1, line.data(), line.size() * sizeof(wchar_t));
    return item;
}

// One side's lines (trimmed) with the places of their headers.
struct Side {
    const std::vector<std::wstring_view>& lines;
    CfgTextOrder& order;
    std::vector<std::size_t> headers;
    std::vector<std::string> names;  // section ids, parallel to headers

    Side(const std::vector<std::wstring_view>& l, CfgTextOrder& o) : lines(l), order(o)
    {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::wstring_view name;
            if (ReadCfgLine(lines[i], name) == CfgLineKind::Header) {
                headers.push_back(i);
                names.push_back(NameId('s', name, order));
            }
        }
    }
    // The section a line belongs to (a header to its own).
    const std::string& SectionOf(std::size_t line) const
    {
        static const std::string none(kCfgNoSection);
        const auto it = std::upper_bound(headers.begin(), headers.end(), line);
        return it == headers.begin() ? none : names[static_cast<std::size_t>(it - headers.begin()) - 1];
    }
    // The first header of a section; npos when there is none (or for the lines before any header).
    std::size_t HeaderOf(const std::string& section) const
    {
        for (std::size_t h = 0; h < headers.size(); ++h)
            if (names[h] == section)
                return headers[h];
        return std::wstring::npos;
    }

    struct Item {
        CfgLineId id;
        std::size_t line;
        std::wstring_view key;
    };
    // The lines of a section in order, under every header that names it.
    std::vector<Item> Items(const std::string& section) const
    {
        std::vector<Item> items;
        std::unordered_map<std::string, unsigned> seen;
        const auto region = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                std::wstring_view key;
                std::string item = ItemOf(lines[i], key, order);
                if (item.empty())
                    continue;
                const unsigned n = seen[item]++;
                items.push_back(Item{CfgLineId{section, std::move(item), n}, i, key});
            }
        };
        if (section == kCfgNoSection) {
            region(0, headers.empty() ? lines.size() : headers[0]);
            return items;
        }
        for (std::size_t h = 0; h < headers.size(); ++h)
            if (names[h] == section)
                region(headers[h] + 1, h + 1 < headers.size() ? headers[h + 1] : lines.size());
        return items;
    }
};

// A header's section name (the line is one).
std::wstring_view HeaderName(std::wstring_view line) noexcept
{
    std::wstring_view name;
    ReadCfgLine(line, name);
    return name;
}

struct IdHash {
    std::size_t operator()(const CfgLineId& id) const noexcept
    {
        return std::hash<std::string>()(id.section) ^ (std::hash<std::string>()(id.item) * 31u) ^ id.occurrence;
    }
};

}  // namespace

std::vector<std::wstring_view> SplitJoinedLines(std::wstring_view text, bool* fileLines)
{
    // Every carriage return followed by a line feed ends a line. The list starts with room for
    // lines of some 40 characters, which most configuration lines are not longer than.
    std::vector<std::wstring_view> lines;
    lines.reserve(text.size() / 40 + 1);
    bool plain = true;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(L'\r', start);
        while (end != std::wstring_view::npos && (end + 1 >= text.size() || text[end + 1] != L'\n')) {
            plain = false;  // a carriage return inside a line
            end = text.find(L'\r', end + 1);
        }
        if (end == std::wstring_view::npos)
            end = text.size();
        const std::wstring_view line = text.substr(start, end - start);
        if (plain && TrimLine(line).size() != line.size())
            plain = false;
        lines.push_back(line);
        start = end + 2;
    }
    if (fileLines != nullptr)
        *fileLines = plain;
    return lines;
}

CfgChangeSet FindCfgChanges(const std::vector<std::wstring_view>& base, const std::vector<std::wstring_view>& now,
                            CfgTextOrder& order)
{
    CfgChangeSet set;
    std::size_t pre = 0;
    while (pre < base.size() && pre < now.size() && base[pre] == now[pre])
        ++pre;
    if (pre == base.size() && pre == now.size())
        return set;
    std::size_t suf = 0;
    while (suf < base.size() - pre && suf < now.size() - pre && base[base.size() - 1 - suf] == now[now.size() - 1 - suf])
        ++suf;

    const Side b(base, order), n(now, order);
    // Every section with a line in the part that differs, and the sections at its edges.
    std::vector<std::string> sections;
    const auto collect = [&](const Side& side) {
        const std::size_t size = side.lines.size();
        if (size == 0)
            return;
        const std::size_t from = pre > 0 ? pre - 1 : 0;
        const std::size_t to = std::min(size - suf, size - 1);
        for (std::size_t i = from; i <= to; ++i) {
            const std::string& s = side.SectionOf(i);
            if (std::find(sections.begin(), sections.end(), s) == sections.end())
                sections.push_back(s);
        }
    };
    collect(b);
    collect(n);

    for (const std::string& section : sections) {
        const std::vector<Side::Item> was = b.Items(section), is = n.Items(section);
        std::unordered_map<CfgLineId, std::size_t, IdHash> before;
        for (std::size_t i = 0; i < was.size(); ++i)
            before.emplace(was[i].id, i);
        std::wstring name;
        const std::size_t hn = n.HeaderOf(section), hb = b.HeaderOf(section);
        if (hn != std::wstring::npos)
            name = HeaderName(now[hn]);
        else if (hb != std::wstring::npos)
            name = HeaderName(base[hb]);
        if (hn != std::wstring::npos && hb == std::wstring::npos) {
            CfgChange c;
            c.kind = CfgChange::AddHeader;
            c.id.section = section;
            c.sectionName = name;
            set.changes.push_back(std::move(c));
        }
        std::unordered_set<CfgLineId, IdHash> kept;
        const CfgLineId* previous = nullptr;
        for (const Side::Item& item : is) {
            const auto old = before.find(item.id);
            const bool changed = old == before.end() || base[was[old->second].line] != now[item.line];
            if (old != before.end())
                kept.insert(item.id);
            if (changed) {
                CfgChange c;
                c.kind = old == before.end() ? CfgChange::Add : CfgChange::Set;
                c.id = item.id;
                c.sectionName = name;
                c.key = std::wstring(item.key);
                c.line = std::wstring(now[item.line]);
                c.anchorIsHeader = previous == nullptr;
                if (previous != nullptr)
                    c.anchor = *previous;
                set.changes.push_back(std::move(c));
            }
            previous = &item.id;
        }
        for (const Side::Item& item : was) {
            if (kept.count(item.id) != 0)
                continue;
            CfgChange c;
            c.kind = CfgChange::Remove;
            c.id = item.id;
            c.sectionName = name;
            c.key = std::wstring(item.key);
            set.changes.push_back(std::move(c));
        }
        if (hb != std::wstring::npos && hn == std::wstring::npos) {
            CfgChange c;
            c.kind = CfgChange::RemoveHeader;
            c.id.section = section;
            c.sectionName = name;
            set.changes.push_back(std::move(c));
        }
    }
    return set;
}

void AddCfgSet(CfgChangeSet& changes, std::wstring_view section, std::wstring_view key, std::wstring_view line,
               CfgTextOrder& order)
{
    CfgChange c;
    c.kind = CfgChange::Set;
    c.id = CfgLineId{NameId('s', section, order), NameId('k', key, order), 0};
    for (const CfgChange& other : changes.changes)
        if (other.id == c.id && other.kind != CfgChange::RemoveHeader && other.kind != CfgChange::AddHeader)
            return;
    c.sectionName = std::wstring(section);
    c.key = std::wstring(key);
    c.line = std::wstring(line);
    changes.changes.push_back(std::move(c));
}

bool IsRegistryExportText(std::wstring_view text) noexcept
{
    const auto starts = [&](std::wstring_view head) {
        return text.size() >= head.size() && EqualsAsciiNoCase(text.substr(0, head.size()), head);
    };
    return starts(L"REGEDIT4") || starts(L"Windows Registry Editor Version 5.00");
}

namespace {

// A line of the text as the store splits them: at carriage returns, a line feed right after one
// belonging to the line end.
struct Raw {
    std::size_t start, length, end;  // end: characters of the line end
};

// The text's lines from the one at from (raw), each trimmed (with a continued export line joined
// to the lines that continue it, their text kept in joined), appended.
void SplitRawLines(std::wstring_view text, std::size_t from, bool exportText, std::vector<Raw>& raw,
                   std::vector<std::wstring_view>& trimmed, std::list<std::wstring>& joined)
{
    const std::size_t breaks = static_cast<std::size_t>(std::count(text.begin() + from, text.end(), L'\r'));
    raw.reserve(raw.size() + breaks + 1);
    trimmed.reserve(trimmed.size() + breaks + 1);
    const auto next = [&](std::size_t start, std::size_t& stop, std::size_t& end) {
        const std::size_t cr = text.find(L'\r', start);
        stop = cr == std::wstring_view::npos ? text.size() : cr;
        end = 0;
        if (cr != std::wstring_view::npos)
            end = cr + 1 < text.size() && text[cr + 1] == L'\n' ? 2 : 1;
    };
    for (std::size_t start = from; start < text.size();) {
        std::size_t stop = 0, end = 0;
        next(start, stop, end);
        std::wstring_view line = TrimLine(text.substr(start, stop - start));
        if (exportText && !line.empty() && line.back() == L'\\' && line[0] != L';') {
            std::wstring whole(line);
            std::size_t s2 = stop + end, stop2 = 0, end2 = 0;
            while (!whole.empty() && whole.back() == L'\\' && s2 < text.size() &&
                   (text[s2] == L' ' || text[s2] == L'\t')) {
                next(s2, stop2, end2);
                whole.pop_back();
                whole.append(TrimLine(text.substr(s2, stop2 - s2)));
                stop = stop2;
                end = end2;
                s2 = stop2 + end2;
            }
            if (whole.size() != line.size()) {
                joined.push_back(std::move(whole));
                line = joined.back();
            }
        }
        raw.push_back(Raw{start, stop - start, end});
        trimmed.push_back(line);
        start = stop + end;
    }
}

// A line feed that follows no carriage return is no line end, so the store reads the text
// after it as part of the line before it; that text was never the store's to change. The rest
// of a line from its first such line feed within the line's text, the line feed written as
// the line's own end (CR LF when it has none); empty when there is none.
std::wstring RestOf(std::wstring_view text, const Raw& r)
{
    const std::wstring_view content = text.substr(r.start, r.length);
    const std::wstring_view body = TrimLine(content);
    const std::size_t from = static_cast<std::size_t>(body.data() - content.data());
    for (std::size_t i = from; i < from + body.size(); ++i) {
        if (content[i] == L'\n' && (i == 0 || content[i - 1] != L'\r')) {
            std::wstring tail(r.end != 0 ? text.substr(r.start + r.length, r.end) : std::wstring_view(L"\r\n"));
            return tail.append(content.substr(i + 1));
        }
    }
    return std::wstring();
}

constexpr std::size_t kFront = static_cast<std::size_t>(-1);

struct NewSection {
    std::wstring header;
    std::list<std::wstring> lines;
};

// What the changes do to the text's lines, by line number: replaced, removed, lines added after
// one (kFront: before the first line), and sections added at the end.
struct LineEdits {
    std::unordered_map<std::size_t, std::wstring> replaced;
    std::unordered_set<std::size_t> removed;
    std::unordered_map<std::size_t, std::list<std::wstring>> after;
    std::list<NewSection> added;
};

// The changes other than dropped sections as edits of the lines; gives the dropped sections'
// changes. where holds each named section's lines by their ids.
std::vector<const CfgChange*> PlanChanges(
    std::wstring_view text, const std::vector<Raw>& raw, const Side& side, const CfgChangeSet& changes,
    std::map<std::string, std::unordered_map<CfgLineId, std::size_t, IdHash>>& where, LineEdits& edits)
{
    auto& replaced = edits.replaced;
    auto& removed = edits.removed;
    auto& after = edits.after;
    auto& added = edits.added;
    std::map<std::string, NewSection*> addedBySection;
    // A section the text has no header of comes at the end, once.
    const auto newSection = [&](const CfgChange& c) -> NewSection* {
        NewSection*& s = addedBySection[c.id.section];
        if (s == nullptr) {
            added.push_back(NewSection{L"[" + c.sectionName + L"]", {}});
            s = &added.back();
        }
        return s;
    };
    struct Placed {
        std::list<std::wstring>* list;
        std::list<std::wstring>::iterator at;
    };
    std::unordered_map<CfgLineId, Placed, IdHash> placed;

    std::vector<const CfgChange*> droppedSections;
    for (const CfgChange& c : changes.changes) {
        if (c.kind == CfgChange::RemoveHeader) {
            droppedSections.push_back(&c);
            continue;
        }
        if (c.kind == CfgChange::AddHeader) {
            if (c.id.section != kCfgNoSection && side.HeaderOf(c.id.section) == std::wstring::npos)
                newSection(c);
            continue;
        }
        const auto& lines = where[c.id.section];
        const auto found = lines.find(c.id);
        if (c.kind == CfgChange::Remove) {
            if (found != lines.end()) {
                // What follows a lone line feed stays, as a line of its own.
                const Raw& r = raw[found->second];
                if (std::wstring tail = RestOf(text, r); !tail.empty())
                    replaced[found->second] = tail.substr(r.end != 0 ? r.end : 2);
                else
                    removed.insert(found->second);
            }
            continue;
        }
        if (found != lines.end()) {
            const Raw& r = raw[found->second];
            const std::wstring_view content = text.substr(r.start, r.length);
            // Blanks, tabs and line feeds before the line stay as they are.
            const std::size_t indent = std::min(content.find_first_not_of(L" \t\n"), content.size());
            replaced[found->second] = std::wstring(content.substr(0, indent)) + c.line + RestOf(text, r);
            removed.erase(found->second);
            continue;
        }
        // A new line: after the line before it, else after its section's header.
        std::list<std::wstring>* list = nullptr;
        std::list<std::wstring>::iterator at;
        if (!c.anchorIsHeader) {
            if (const auto p = placed.find(c.anchor); p != placed.end()) {
                list = p->second.list;
                at = std::next(p->second.at);
            } else if (const auto a = lines.find(c.anchor); a != lines.end()) {
                list = &after[a->second];
                at = list->begin();
            }
        }
        if (list == nullptr) {
            if (c.id.section == kCfgNoSection) {
                list = &after[kFront];
            } else if (const std::size_t h = side.HeaderOf(c.id.section); h != std::wstring::npos) {
                list = &after[h];
            } else {
                list = &newSection(c)->lines;
            }
            at = list->begin();
        }
        placed[c.id] = Placed{list, list->insert(at, c.line)};
    }
    return droppedSections;
}

// A dropped section's header goes where nothing is left under it (another program's lines
// there keep their header) and nothing is to be added after it.
void DropEmptyHeaders(std::wstring_view text, const std::vector<Raw>& raw, const std::vector<const CfgChange*>& droppedSections,
                      const Side& side, const std::vector<std::wstring_view>& trimmed, LineEdits& edits)
{
    const std::size_t lineCount = raw.size();
    auto& replaced = edits.replaced;
    auto& removed = edits.removed;
    auto& after = edits.after;
    for (const CfgChange* c : droppedSections) {
        for (std::size_t h = 0; h < side.headers.size(); ++h) {
            if (side.names[h] != c->id.section)
                continue;
            const std::size_t header = side.headers[h];
            const std::size_t stop = h + 1 < side.headers.size() ? side.headers[h + 1] : lineCount;
            bool empty = after.count(header) == 0 || after[header].empty();
            for (std::size_t i = header + 1; empty && i < stop; ++i)
                empty = (removed.count(i) != 0 || trimmed[i].empty()) && replaced.count(i) == 0 &&
                        (after.count(i) == 0 || after[i].empty());
            if (!empty || replaced.count(header) != 0)
                continue;
            // What follows a lone line feed in the header stays, as a line of its own.
            const Raw& r = raw[header];
            if (std::wstring tail = RestOf(text, r); !tail.empty())
                replaced[header] = tail.substr(r.end != 0 ? r.end : 2);
            else
                removed.insert(header);
        }
    }
}

// The text with the edits applied.
std::wstring WriteEdited(std::wstring_view text, const std::vector<Raw>& raw, const LineEdits& edits)
{
    const auto& replaced = edits.replaced;
    const auto& removed = edits.removed;
    const auto& after = edits.after;
    std::wstring out;
    out.reserve(text.size() + text.size() / 16 + 64);
    const auto emit = [&](const std::list<std::wstring>& lines) {
        for (const std::wstring& l : lines)
            out.append(l).append(L"\r\n");
    };
    if (const auto front = after.find(kFront); front != after.end())
        emit(front->second);
    // The lines no change touches go out in runs, each a single copy of the text they are.
    std::vector<std::size_t> touched;
    touched.reserve(removed.size() + replaced.size() + after.size());
    touched.insert(touched.end(), removed.begin(), removed.end());
    for (const auto& [i, line] : replaced)
        touched.push_back(i);
    for (const auto& [i, lines] : after)
        if (i != kFront)
            touched.push_back(i);
    std::sort(touched.begin(), touched.end());
    touched.push_back(raw.size());
    std::size_t t = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        while (touched[t] < i)
            ++t;
        if (touched[t] > i) {
            const std::size_t stop = touched[t];
            const Raw& last = raw[stop - 1];
            out.append(text.substr(raw[i].start, last.start + last.length + last.end - raw[i].start));
            i = stop - 1;
            continue;
        }
        const Raw& r = raw[i];
        if (removed.count(i) == 0) {
            if (const auto rep = replaced.find(i); rep != replaced.end())
                out += rep->second;
            else
                out.append(text.substr(r.start, r.length));
            out.append(text.substr(r.start + r.length, r.end));
        }
        if (const auto a = after.find(i); a != after.end() && !a->second.empty()) {
            if (r.end == 0 && removed.count(i) == 0)
                out += L"\r\n";
            emit(a->second);
        }
    }
    for (const NewSection& s : edits.added) {
        if (!out.empty() && out.back() != L'\r' && out.back() != L'\n')
            out += L"\r\n";
        // An empty line before the new header, unless the text ends in one.
        if (!out.empty()) {
            std::size_t end = out.size();
            end -= out[end - 1] == L'\n' && end >= 2 && out[end - 2] == L'\r' ? 2 : 1;
            const std::size_t cr = end == 0 ? std::wstring::npos : out.rfind(L'\r', end - 1);
            const std::size_t start = cr == std::wstring::npos ? 0 : cr + 1 + (cr + 1 < end && out[cr + 1] == L'\n' ? 1 : 0);
            if (!TrimLine(std::wstring_view(out).substr(start, end - start)).empty())
                out += L"\r\n";
        }
        out.append(s.header).append(L"\r\n");
        emit(s.lines);
    }
    return out;
}

// Reads the lines as the store does once a simple list is switched on: the switching entry as
// its key and "=0", every plain line after it as the entry its counter names (MakeListKey of the
// lines since the switch or the last header). The rewritten lines are kept in storage; gives
// their numbers, the switch's first.
std::vector<std::size_t> ReadSimpleList(std::vector<std::wstring_view>& lines, std::list<std::wstring>& storage,
                                        CfgTextOrder& order)
{
    std::vector<std::size_t> listed;
    bool on = false;
    int counter = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ++counter;
        std::wstring_view name;
        const CfgLineKind kind = ReadCfgLine(lines[i], name);
        if (kind == CfgLineKind::Header) {
            counter = 0;
        } else if (kind == CfgLineKind::Text && on) {
            storage.push_back(MakeListKey(counter) + L"=" + std::wstring(lines[i]));
            lines[i] = storage.back();
            listed.push_back(i);
        } else if (kind == CfgLineKind::Entry && !on &&
                   SwitchesSimpleList(name, TrimLine(lines[i].substr(lines[i].find(L'=') + 1)), order)) {
            storage.push_back(std::wstring(name) + L"=0");
            lines[i] = storage.back();
            listed.push_back(i);
            on = true;
            counter = 0;
        }
    }
    return listed;
}

}  // namespace

std::wstring ApplyCfgChanges(std::wstring_view text, const CfgChangeSet& changes, CfgTextOrder& order,
                             bool exportText, std::wstring_view base, const std::vector<std::wstring_view>* baseLines)
{
    std::vector<Raw> raw;
    std::vector<std::wstring_view> trimmed;
    std::list<std::wstring> joined;  // the text of continued export lines
    std::size_t from = 0;
    if (baseLines != nullptr && !exportText) {
        // The lines base and the text share with their line ends are base's own lines, each
        // trimmed and ended by CR LF: just what a split of the text finds there.
        const std::size_t limit = std::min(text.size(), base.size());
        // Compared a block at a time, then within the first block that differs.
        constexpr std::size_t kBlock = 256;
        std::size_t same = 0;
        while (same + kBlock <= limit &&
               std::memcmp(text.data() + same, base.data() + same, kBlock * sizeof(wchar_t)) == 0)
            same += kBlock;
        while (same < limit && text[same] == base[same])
            ++same;
        const auto endOf = [&](std::wstring_view line) {
            return static_cast<std::size_t>(line.data() - base.data()) + line.size() + 2;
        };
        const auto shared = std::partition_point(baseLines->begin(), baseLines->end(),
                                                 [&](std::wstring_view line) { return endOf(line) <= same; });
        // Room for the lines after them as well: one for each carriage return there, and one.
        const std::size_t rest = static_cast<std::size_t>(std::count(text.begin() + same, text.end(), L'\r'));
        raw.reserve(baseLines->size() + rest + 1);
        trimmed.reserve(baseLines->size() + rest + 1);
        for (auto it = baseLines->begin(); it != shared; ++it) {
            const std::size_t start = static_cast<std::size_t>(it->data() - base.data());
            raw.push_back(Raw{start, it->size(), 2});
            trimmed.push_back(text.substr(start, it->size()));
        }
        from = shared == baseLines->begin() ? 0 : endOf(*std::prev(shared));
    }
    SplitRawLines(text, from, exportText, raw, trimmed, joined);
    std::list<std::wstring> listLines;  // the text of lines read as a simple list's entries
    const std::vector<std::size_t> listed = ReadSimpleList(trimmed, listLines, order);
    const Side side(trimmed, order);

    // Where the lines of each section the changes name are now.
    std::map<std::string, std::unordered_map<CfgLineId, std::size_t, IdHash>> where;
    for (const CfgChange& c : changes.changes) {
        auto [it, fresh] = where.try_emplace(c.id.section);
        if (fresh)
            for (const Side::Item& item : side.Items(c.id.section))
                it->second.emplace(item.id, item.line);
    }

    LineEdits edits;
    const std::vector<const CfgChange*> droppedSections = PlanChanges(text, raw, side, changes, where, edits);
    if (!changes.empty()) {
        // The simple list's plain lines go out as the entries the store reads them as ("00001=alpha"),
        // so that their keys no longer hang on their places; a change of one has put that already.
        for (const std::size_t i : listed) {
            if (edits.replaced.count(i) != 0 || edits.removed.count(i) != 0)
                continue;
            const Raw& r = raw[i];
            const std::wstring_view content = text.substr(r.start, r.length);
            const std::size_t indent = std::min(content.find_first_not_of(L" \t\n"), content.size());
            const std::wstring_view line = trimmed[i];
            const std::size_t eq = line.find(L'=');
            // The switch stays: without it, a later "SimpleList=1" would switch the list on there.
            if (eq == std::wstring_view::npos || i == listed.front())
                continue;
            edits.replaced[i] = std::wstring(content.substr(0, indent)) + std::wstring(line.substr(0, eq + 1)) +
                                std::wstring(content.substr(indent));
        }
    }
    DropEmptyHeaders(text, raw, droppedSections, side, trimmed, edits);
    return WriteEdited(text, raw, edits);
}

}  // namespace vek
