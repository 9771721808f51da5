// The parts of a CUIx file read through the XML helpers: workspaces, their ribbon tabs, the
// header's partial menu files, each read once per file and kept with it.
#include "acad/Cuix.h"

#include "acad/CuixCache.h"
#include "base/NoThrow.h"
#include "platform/AsciiCase.h"
#include "platform/Buffer.h"
#include "platform/CompanionTables.h"
#include "platform/Lock.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "xml/DomDocument.h"

#include <objbase.h>

#include <algorithm>
#include <mutex>
#include <numeric>
#include <vector>

namespace vek {

using cuix::CacheEntry;
using cuix::EntryOf;
using cuix::HeaderPart;
using cuix::PartCache;
using cuix::WorkspacePart;
using cuix::WorkspacesOf;

namespace {

using ExtractFn = int (*)(std::intptr_t, const wchar_t*, wchar_t*);

constexpr wchar_t kMenuGroup[] = L"_VekTessary";
constexpr wchar_t kWorkspacePart[] = L"WorkspaceRoot.cui";
constexpr wchar_t kHeaderPart[] = L"Header.cui";
// What one part's XML may be: far beyond any real menu part, and a bound where there was none, so
// that a hostile package cannot make the DOM take all memory.
constexpr std::size_t kMaxPartXmlBytes = 16u * 1024 * 1024;

// The key texts that compare equal under the ordinal comparison share; empty when the system
// has no such fold.
std::wstring OrdinalKey(const std::wstring& text)
{
    std::wstring key;
    return UpperOrdinal(text, key) ? key : std::wstring();
}

std::vector<CXmlNode> Children(CXmlNode& node)
{
    std::vector<CXmlNode> out;
    if (!node)
        return out;
    CXmlNode child;
    node->get_firstChild(child.Put());
    while (child) {
        CXmlNode next;
        child->get_nextSibling(next.Put());
        out.push_back(std::move(child));
        child = std::move(next);
    }
    return out;
}

bool NameIs(CXmlNode& node, const wchar_t* name)
{
    std::wstring n;
    return CXMLHelpers::GetNodeName(node, n) && LowerAscii(n) == LowerAscii(name);
}

// Texts in the order of CompareNoCase, each with the first and the last position in texts of the
// texts that compare equal to it; of those only the first is kept. This is what inserting the
// texts one by one at their sorted place (FindSortedString, then InsertAt) gives, in one sort:
// that took quadratic time on texts arriving in descending order, with the cache's lock held.
struct SortedText {
    std::size_t first = 0;
    std::size_t last = 0;
};

std::vector<SortedText> SortKeepingFirst(const std::vector<std::wstring>& texts)
{
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return CompareNoCase(texts[a], texts[b]) == Order::Less; });
    std::vector<SortedText> out;
    for (std::size_t i : order) {
        if (!out.empty() && CompareNoCase(texts[out.back().first], texts[i]) == Order::Equal)
            out.back().last = i;  // later in texts, as the stable sort keeps equal texts
        else
            out.push_back({i, i});
    }
    return out;
}

}  // namespace

namespace cuix {

const WorkspacePart::Shown* WorkspacePart::TabsOf(const wchar_t* workspace) const
{
    if (workspace == nullptr || *workspace == L'\0') {
        for (const Shown& s : shown)
            if (StartsWithNoCase(s.name, L"Vek "))
                return &s;
        return nullptr;
    }
    const std::wstring key = OrdinalKey(workspace);
    if (!key.empty()) {
        const auto it = firstShown.find(key);
        if (it == firstShown.end())
            return nullptr;
        if (EqualsOrdinalNoCase(shown[it->second].name, workspace))
            return &shown[it->second];
    }
    for (const Shown& s : shown)
        if (EqualsOrdinalNoCase(s.name, workspace))
            return &s;
    return nullptr;
}

}  // namespace cuix

namespace {

// How a part was loaded. NotNow: it could not be extracted, or no document could be made (COM
// not ready on this thread), which may pass, so that such an outcome is not kept.
enum class Load { Loaded, Failed, NotNow };

Load LoadPart(_CCuixFile& file, const wchar_t* part, CXmlDocument& doc)
{
    doc.Reset();
    auto extract = reinterpret_cast<ExtractFn>(GetMenpackExports()[kMenpackExtract]);
    wchar_t path[kPathChars] = {};
    if (extract == nullptr || !extract(file.m_Handle, part, path))
        return Load::NotNow;
    path[kPathChars - 1] = L'\0';
    if (!xml::CreateDocument(doc, kMaxPartXmlBytes))
        return Load::NotNow;
    return xml::LoadFile(doc, path, kMaxPartXmlBytes) ? Load::Loaded : Load::Failed;
}

}  // namespace

int LoadCuixPart(_CCuixFile& file, const wchar_t* part, CXmlDocument& doc)
{
    return NoThrowOr([&] { doc.Reset(); return 0; }, [&] {
        if (LoadPart(file, part, doc) == Load::Loaded)
            return 1;
        doc.Reset();
        return 0;
    });
}

int GetWorkspaceList(CXmlDocument& doc, CStringArray& names, CArray<CXmlNode>& nodes)
{
    names.RemoveAll();
    nodes.RemoveAll();
    return NoThrow(0, [&] {
        CXmlNode root;
        if (!CXMLHelpers::GetNode(L"WorkspaceRoot", doc, root))
            return 0;
        std::vector<CXmlNode> children = Children(root);
        std::vector<std::wstring> found;
        std::vector<std::size_t> childOf;
        for (std::size_t i = 0; i < children.size(); ++i) {
            std::wstring name;
            if (!NameIs(children[i], L"Workspace") || !CXMLHelpers::GetNodeText(L"Name", children[i], name))
                continue;
            found.push_back(std::move(name));
            childOf.push_back(i);
        }
        // Each name as its first workspace gives it; the node of the last workspace of that name.
        const std::vector<SortedText> sorted = SortKeepingFirst(found);
        names.Reserve(static_cast<int>(sorted.size()));
        nodes.Reserve(static_cast<int>(sorted.size()));
        for (const SortedText& t : sorted) {
            names.Add(found[t.first]);
            nodes.Add(children[childOf[t.last]]);
        }
        return found.empty() ? 0 : 1;
    });
}

namespace {

Load ReadWorkspaces(_CCuixFile& file, WorkspacePart& out)
{
    CXmlDocument doc;
    const Load load = LoadPart(file, kWorkspacePart, doc);
    if (load != Load::Loaded)
        return load;
    out.loaded = true;
    CXmlNode root;
    if (!CXMLHelpers::GetNode(L"WorkspaceRoot", doc, root))
        return Load::Loaded;
    out.hasRoot = true;
    // One walk over the children gives what GetWorkspaceList gives (its names, in its order) and
    // the tabs each child shows.
    std::vector<std::wstring> names;
    for (CXmlNode& child : Children(root)) {
        std::wstring name;
        const bool named = CXMLHelpers::GetNodeText(L"Name", child, name) != 0;
        if (named && NameIs(child, L"Workspace")) {
            names.push_back(name);
            out.namesResult = 1;
        }
        CXmlNode ribbon;
        if (!CXMLHelpers::GetNode(L"WSRibbonRoot", child, ribbon))
            continue;
        WorkspacePart::Shown shown;
        for (CXmlNode& tab : Children(ribbon)) {
            std::wstring group;
            if (!CXMLHelpers::GetAttributeValue(L"MenuGroup", tab, group) || !EqualsOrdinalNoCase(group, kMenuGroup))
                continue;
            std::wstring id;
            CXMLHelpers::GetAttributeValue(L"TabId", tab, id);
            shown.tabs.push_back(std::move(id));
        }
        if (shown.tabs.empty())
            continue;
        shown.name = std::move(name);
        const std::wstring key = OrdinalKey(shown.name);
        if (!key.empty())
            out.firstShown.emplace(key, out.shown.size());
        out.shown.push_back(std::move(shown));
    }
    for (const SortedText& t : SortKeepingFirst(names))
        out.names.push_back(std::move(names[t.first]));
    return Load::Loaded;
}

Load ReadHeader(_CCuixFile& file, HeaderPart& out)
{
    CXmlDocument doc;
    const Load load = LoadPart(file, kHeaderPart, doc);
    if (load != Load::Loaded)
        return load;
    out.loaded = true;
    CXmlNode node;
    if (!CXMLHelpers::GetNode(L"CustSection", doc, node))
        return Load::Loaded;
    for (const wchar_t* step : {L"Header", L"CommonConfiguration", L"CommonItems"})
        if (!CXMLHelpers::GetNode(step, node, node))
            return Load::Loaded;
    std::vector<std::wstring> names;
    for (CXmlNode& child : Children(node)) {
        std::wstring text;
        if (!NameIs(child, L"PartialMenuFile") || !CXMLHelpers::GetNodeText(child, text))
            continue;
        names.push_back(std::move(text));
        out.result = 1;
    }
    for (const SortedText& t : SortKeepingFirst(names))
        out.names.push_back(std::move(names[t.first]));
    return Load::Loaded;
}

// A part of the file as read once for its cache entry; a file outside the cache is read into
// local. Null when the part could not be read now.
template <typename Part, typename Read>
const Part* PartOf(_CCuixFile& file, Part& local, bool PartCache::*done, Part PartCache::*part, Read read)
{
    if (CacheEntry* entry = EntryOf(file)) {
        PartCache& parts = entry->parts;
        std::lock_guard<CLock> guard(parts.lock);
        if (!(parts.*done)) {
            Part fresh;
            if (read(file, fresh) == Load::NotNow)
                return nullptr;
            parts.*part = std::move(fresh);
            parts.*done = true;
        }
        return &(parts.*part);
    }
    return read(file, local) == Load::NotNow ? nullptr : &local;
}

}  // namespace

namespace cuix {

const WorkspacePart* WorkspacesOf(_CCuixFile& file, WorkspacePart& local)
{
    return PartOf(file, local, &PartCache::workspacesDone, &PartCache::workspaces, ReadWorkspaces);
}

}  // namespace cuix

int GetWorkspaceNames(_CCuixFile& file, CStringArray& names)
{
    names.RemoveAll();
    return NoThrowOr([&] { names.RemoveAll(); return 0; }, [&] {
        WorkspacePart local;
        const WorkspacePart* part = WorkspacesOf(file, local);
        if (part == nullptr || !part->loaded)
            return 0;
        names.Items() = part->names;
        return part->namesResult;
    });
}

int GetWorkspaceTabIds(_CCuixFile& file, CStringArray& tabs, const wchar_t* workspace)
{
    tabs.RemoveAll();
    return NoThrowOr([&] { tabs.RemoveAll(); return 0; }, [&] {
        WorkspacePart local;
        const WorkspacePart* part = WorkspacesOf(file, local);
        if (part == nullptr || !part->hasRoot)
            return 0;
        const WorkspacePart::Shown* shown = part->TabsOf(workspace);
        if (shown == nullptr)
            return 0;
        tabs.Items() = shown->tabs;
        return 1;
    });
}

int GetProductTabIds(CStringArray& tabs)
{
    tabs.RemoveAll();
    const std::wstring folder = GetOwnModuleFolder();
    const std::wstring path = folder + L"_VekTessary.cuix";
    if (folder.empty() || !FileExists(path.c_str()))
        return 0;
    _CReadOnlyCuixFile file(path.c_str());
    return GetWorkspaceTabIds(file, tabs, nullptr);
}

int GetPartialMenuFiles(_CCuixFile& file, CStringArray& names)
{
    names.RemoveAll();
    return NoThrowOr([&] { names.RemoveAll(); return 0; }, [&] {
        HeaderPart local;
        const HeaderPart* part = PartOf(file, local, &PartCache::headerDone, &PartCache::header, ReadHeader);
        if (part == nullptr || !part->loaded)
            return 0;
        names.Items() = part->names;
        return part->result;
    });
}

}  // namespace vek
