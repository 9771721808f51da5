#include "acad/Cuix.h"

#include "platform/AsciiCase.h"
#include "platform/Buffer.h"
#include "platform/CompanionTables.h"
#include "platform/Lock.h"
#include "platform/Once.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "xml/DomDocument.h"

#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <numeric>
#include <unordered_map>
#include <vector>

namespace vek {

VEK_IMPLEMENT_RUNTIME_CLASS(CAutoCADInfoBase, CObject)
VEK_IMPLEMENT_RUNTIME_CLASS(_CCuixFile, CObject)
VEK_IMPLEMENT_RUNTIME_CLASS(_CReadOnlyCuixFile, _CCuixFile)
VEK_IMPLEMENT_RUNTIME_CLASS(CWorkSpace, CAutoCADInfoBase)

namespace {

using OpenFn = std::intptr_t (*)(const wchar_t*);
using CloseFn = void (*)(std::intptr_t*);
using ExtractFn = int (*)(std::intptr_t, const wchar_t*, wchar_t*);

constexpr wchar_t kMenuGroup[] = L"_VekTessary";
constexpr wchar_t kWorkspacePart[] = L"WorkspaceRoot.cui";
constexpr wchar_t kHeaderPart[] = L"Header.cui";
// What one part's XML may be: far beyond any real menu part, and a bound where there was none, so
// that a hostile package cannot make the DOM take all memory.
constexpr std::size_t kMaxPartXmlBytes = 16u * 1024 * 1024;

// The ordinal case fold of the system (the one CompareStringOrdinal ignores case by), as a key;
// empty when it is not available. ntdll stays loaded for the life of every process.
std::wstring OrdinalKey(const std::wstring& text)
{
    using UpcaseFn = WCHAR(WINAPI*)(WCHAR);
    static const auto upcase = reinterpret_cast<UpcaseFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlUpcaseUnicodeChar")));
    if (upcase == nullptr)
        return {};
    std::wstring key(text);
    for (wchar_t& ch : key)
        ch = upcase(ch);
    return key;
}

// What the reads take from a "WorkspaceRoot.cui" part: GetWorkspaceList's answer, and the
// children of "WorkspaceRoot" that show at least one tab of the menu group (the only ones a tab
// query can answer with), in document order.
struct WorkspacePart {
    struct Shown {
        std::wstring name;
        std::vector<std::wstring> tabs;
    };
    bool loaded = false;
    bool hasRoot = false;
    int namesResult = 0;
    std::vector<std::wstring> names;
    std::vector<Shown> shown;
    std::unordered_map<std::wstring, std::size_t> firstShown;  // ordinal key: first in shown

    // The tabs GetWorkspaceTabIds gives for that workspace name (null: the first "Vek " one).
    const Shown* TabsOf(const wchar_t* workspace) const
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
};

// What GetPartialMenuFiles takes from a "Header.cui" part.
struct HeaderPart {
    bool loaded = false;
    int result = 0;
    std::vector<std::wstring> names;
};

// A cache entry's parts, each parsed at most once while the package stays open.
struct PartCache {
    CLock lock;
    bool workspacesDone = false;
    WorkspacePart workspaces;
    bool headerDone = false;
    HeaderPart header;
};

struct CacheEntry {
    std::wstring path;
    std::unique_ptr<_CCuixFile> file;
    std::atomic<int> ready{0};
    CloseFn close = nullptr;  // the module's close, taken when the package was opened
    PartCache parts;
};

// The cache: entries kept in the order of their paths (case counts); they never move in memory.
struct CuixCache {
    CLock lock;
    std::vector<std::unique_ptr<CacheEntry>> entries;
    std::unordered_map<std::intptr_t, CacheEntry*> byHandle;

    // Runs at process end, and when a module that carries the library is unloaded: closes every
    // package with the close function taken at its opening, so the CUIx module removes its
    // files and folders, and looks nothing up (the loader lock may be held).
    ~CuixCache()
    {
        for (auto& entry : entries) {
            _CCuixFile& file = *entry->file;
            if (file.m_Handle != 0 && entry->close != nullptr)
                entry->close(&file.m_Handle);
            file.m_Handle = 0;
        }
    }
};

CuixCache& Cache()
{
    static CuixCache cache;  // destroyed at process end, which closes every cached handle
    return cache;
}

// The cache entry whose package has that handle, or null (also for files outside the cache).
CacheEntry* EntryOf(const _CCuixFile& file)
{
    if (file.m_Handle == 0)
        return nullptr;
    CuixCache& cache = Cache();
    std::lock_guard<CLock> guard(cache.lock);
    const auto it = cache.byHandle.find(file.m_Handle);
    return it != cache.byHandle.end() ? it->second : nullptr;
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

ExportsTable GetMenpackExports()
{
    static COnceFlag resolve;
    static FARPROC function = nullptr;
    static void* const nullTable[kMenpackEntries] = {};
    // One lookup per process, and its outcome is final (a failed one too, so that a missing module
    // costs one search, not one per call): a module that turns up later is not used, and no later
    // call tries to load it again. The module found is pinned for the life of the
    // process (the cache closes its packages at the end), also when whoever loaded it first
    // lets it go.
    try {
        CallOnce(resolve, [] {
            HMODULE module = ::GetModuleHandleW(L"MENPACK.dll");
            if (module == nullptr) {
                const std::wstring folder = GetOwnModuleFolder();
                // By full path beside the own module only: a bare name would take any menpack.dll
                // on the search path (the current folder included).
                if (!folder.empty())
                    module = ::LoadLibraryExW((folder + L"menpack.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
            }
            if (module == nullptr)
                return;
            HMODULE pinned = nullptr;
            ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                 reinterpret_cast<LPCWSTR>(module), &pinned);
            function = ResolveExport(module, "?GetExportsObject@@YA_JXZ");
        });
        ExportsTable table = CallExportsFunction(function);
        return table != nullptr ? table : nullTable;
    } catch (...) {
        return nullTable;
    }
}

_CCuixFile::_CCuixFile(const wchar_t* path) : m_Path(path != nullptr ? path : L"") {}

_CCuixFile::~_CCuixFile()
{
    if (m_Handle != 0 && m_IsBorrowed == 0) {
        if (auto close = reinterpret_cast<CloseFn>(GetMenpackExports()[kMenpackClose]))
            close(&m_Handle);
    }
}

_CCuixFile& _CCuixFile::operator=(_CCuixFile& other)
{
    if (this != &other) {
        const std::int32_t borrowed = other.m_IsBorrowed;
        m_Handle = other.Detach();
        m_IsBorrowed = borrowed;
        m_Path = other.m_Path;
    }
    return *this;
}

std::intptr_t _CCuixFile::Detach() noexcept
{
    m_IsBorrowed = 1;
    return m_Handle;
}

_CReadOnlyCuixFile::_CReadOnlyCuixFile(const wchar_t* path)
{
    if (path == nullptr || *path == L'\0')
        return;
    try {
        CuixCache& cache = Cache();
        CacheEntry* entry = nullptr;
        bool opener = false;
        {
            std::lock_guard<CLock> guard(cache.lock);
            auto it = cache.entries.begin();
            while (it != cache.entries.end() && (*it)->path < path)
                ++it;
            if (it != cache.entries.end() && (*it)->path == path) {
                entry = it->get();
            } else {
                auto fresh = std::make_unique<CacheEntry>();
                fresh->path = path;
                fresh->file = std::make_unique<_CCuixFile>(path);
                entry = fresh.get();
                cache.entries.insert(it, std::move(fresh));
                opener = true;
            }
        }
        if (opener) {
            // Set however the opening ends, exceptions included, so that no waiter spins for ever.
            const CScopeExit ready([&flag = entry->ready] { flag = 1; });
            ExportsTable table = GetMenpackExports();
            if (auto open = reinterpret_cast<OpenFn>(table[kMenpackOpen])) {
                entry->close = reinterpret_cast<CloseFn>(table[kMenpackClose]);
                const std::intptr_t handle = open(path);
                if (handle != 0) {
                    std::lock_guard<CLock> guard(cache.lock);
                    try {
                        cache.byHandle[handle] = entry;
                    } catch (...) {
                        // without the lookup the package is still usable, only read uncached
                    }
                }
                entry->file->m_Handle = handle;
            }
        } else {
            while (entry->ready.load() == 0)
                ::Sleep(250);
        }
        m_Handle = entry->file->m_Handle;
        m_Path = entry->file->m_Path;
        m_IsBorrowed = 1;
    } catch (...) {
        m_Handle = 0;
        m_IsBorrowed = 1;
    }
}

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
    try {
        if (LoadPart(file, part, doc) == Load::Loaded)
            return 1;
        doc.Reset();
        return 0;
    } catch (...) {
        doc.Reset();
        return 0;
    }
}

int GetWorkspaceList(CXmlDocument& doc, CStringArray& names, CArray<CXmlNode>& nodes)
{
    names.RemoveAll();
    nodes.RemoveAll();
    try {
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
    } catch (...) {
        return 0;
    }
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

const WorkspacePart* WorkspacesOf(_CCuixFile& file, WorkspacePart& local)
{
    return PartOf(file, local, &PartCache::workspacesDone, &PartCache::workspaces, ReadWorkspaces);
}

}  // namespace

int GetWorkspaceNames(_CCuixFile& file, CStringArray& names)
{
    names.RemoveAll();
    try {
        WorkspacePart local;
        const WorkspacePart* part = WorkspacesOf(file, local);
        if (part == nullptr || !part->loaded)
            return 0;
        names.Items() = part->names;
        return part->namesResult;
    } catch (...) {
        names.RemoveAll();
        return 0;
    }
}

int GetWorkspaceTabIds(_CCuixFile& file, CStringArray& tabs, const wchar_t* workspace)
{
    tabs.RemoveAll();
    try {
        WorkspacePart local;
        const WorkspacePart* part = WorkspacesOf(file, local);
        if (part == nullptr || !part->hasRoot)
            return 0;
        const WorkspacePart::Shown* shown = part->TabsOf(workspace);
        if (shown == nullptr)
            return 0;
        tabs.Items() = shown->tabs;
        return 1;
    } catch (...) {
        tabs.RemoveAll();
        return 0;
    }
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
    try {
        HeaderPart local;
        const HeaderPart* part = PartOf(file, local, &PartCache::headerDone, &PartCache::header, ReadHeader);
        if (part == nullptr || !part->loaded)
            return 0;
        names.Items() = part->names;
        return part->result;
    } catch (...) {
        names.RemoveAll();
        return 0;
    }
}

CWorkSpace::CWorkSpace(const wchar_t* name)
{
    if (name != nullptr)
        m_Name = name;
}

CWorkSpace::CWorkSpace(const CWorkSpace& other) : CAutoCADInfoBase()
{
    m_Name = other.m_Name;
    m_State = other.m_State;
}

CWorkSpace& CWorkSpace::operator=(const CWorkSpace& other)
{
    m_Name = other.m_Name;
    m_State = other.m_State;
    return *this;
}

bool CWorkSpace::operator<(const CWorkSpace& other) const noexcept { return LowerAscii(m_Name) < LowerAscii(other.m_Name); }
bool CWorkSpace::operator==(const CWorkSpace& other) const noexcept { return LowerAscii(m_Name) == LowerAscii(other.m_Name); }

int CWorkSpace::GetProductTabsState(_CCuixFile& file)
{
    CStringArray product, own;
    GetProductTabIds(product);
    if (!GetWorkspaceTabIds(file, own, m_Name.c_str()))
        return 0;
    return own.GetSize() >= product.GetSize() ? 1 : 0;
}

int CWorkSpaces::FillFromCuix(_CCuixFile& file)
{
    RemoveAll();
    try {
        // One reading of the part answers every workspace, and the product's tabs are read once.
        WorkspacePart local;
        const WorkspacePart* part = WorkspacesOf(file, local);
        if (part == nullptr || !part->loaded || part->names.empty())
            return 0;
        CStringArray product;
        GetProductTabIds(product);
        const std::size_t needed = static_cast<std::size_t>(product.GetSize());
        std::vector<CWorkSpace> filled;
        filled.reserve(part->names.size());
        for (const std::wstring& name : part->names) {
            CWorkSpace w(name.c_str());
            const WorkspacePart::Shown* shown = part->hasRoot ? part->TabsOf(name.c_str()) : nullptr;
            w.m_State = shown != nullptr && shown->tabs.size() >= needed ? 1 : 0;
            filled.push_back(std::move(w));
        }
        // In the collection's order; of names that compare equal the first stays, as inserting
        // them one by one keeps it.
        std::vector<std::size_t> order(filled.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return filled[a] < filled[b]; });
        std::vector<CWorkSpace>& items = Items();
        items.reserve(order.size());
        for (std::size_t i : order) {
            if (items.empty() || !(items.back() == filled[i]))
                items.push_back(filled[i]);
        }
        return 1;
    } catch (...) {
        RemoveAll();
        return 0;
    }
}

int CWorkSpaces::Find(const wchar_t* name, int& index, CWorkSpace*& workspace)
{
    workspace = nullptr;
    if (name == nullptr || *name == L'\0') {
        index = -1;
        return 0;
    }
    const int found = CSortedArray<CWorkSpace>::Find(CWorkSpace(name), index);
    if (found)
        workspace = &(*this)[index];
    return found;
}

}  // namespace vek
