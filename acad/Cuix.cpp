#include "acad/Cuix.h"

#include "config/CfgLines.h"
#include "platform/AsciiCase.h"
#include "platform/Once.h"
#include "platform/TextFile.h"

#include <objbase.h>

#include <atomic>
#include <memory>
#include <mutex>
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

constexpr CLSID kDomDocument = {0xF6D90F11, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};
constexpr IID kIXMLDOMDocument = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr wchar_t kMenuGroup[] = L"_VekTessary";

struct CacheEntry {
    std::wstring path;
    std::unique_ptr<_CCuixFile> file;
    std::atomic<int> ready{0};
};

// The cache: entries kept in the order of their paths (case counts); they never move in memory.
struct CuixCache {
    std::mutex lock;
    std::vector<std::unique_ptr<CacheEntry>> entries;
};

CuixCache& Cache()
{
    static CuixCache cache;  // destroyed at process end, which closes every cached handle
    return cache;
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

}  // namespace

ExportsTable GetMenpackExports()
{
    static std::atomic<HMODULE> module{nullptr};
    static COnceFlag findLoaded, resolve;
    static FARPROC function = nullptr;
    static void* const nullTable[20] = {};
    // The module found is kept for the life of the process (the cache closes its packages at the
    // end), also when whoever loaded it first lets it go.
    const auto pin = [](HMODULE m) {
        HMODULE pinned = nullptr;
        if (m != nullptr)
            ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                 reinterpret_cast<LPCWSTR>(m), &pinned);
        return m;
    };
    CallOnce(findLoaded, [&] { module = pin(::GetModuleHandleW(L"MENPACK.dll")); });
    if (module.load() == nullptr) {
        const std::wstring folder = GetOwnModuleFolder();
        if (!folder.empty())
            module = pin(::LoadLibraryExW((folder + L"menpack.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    }
    CallOnce(resolve, [] {
        if (HMODULE m = module.load())
            function = ResolveExport(m, "?GetExportsObject@@YA_JXZ");
    });
    ExportsTable table = CallExportsFunction(function);
    return table != nullptr ? table : nullTable;
}

_CCuixFile::_CCuixFile(const wchar_t* path) : m_Path(path != nullptr ? path : L"") {}

_CCuixFile::~_CCuixFile()
{
    if (m_Handle != 0 && m_IsBorrowed == 0) {
        if (auto close = reinterpret_cast<CloseFn>(GetMenpackExports()[2]))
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
            std::lock_guard<std::mutex> guard(cache.lock);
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
            if (auto open = reinterpret_cast<OpenFn>(GetMenpackExports()[1]))
                entry->file->m_Handle = open(path);
            entry->ready = 1;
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

int LoadCuixPart(_CCuixFile& file, const wchar_t* part, CXmlDocument& doc)
{
    try {
        doc.Reset();
        auto extract = reinterpret_cast<ExtractFn>(GetMenpackExports()[6]);
        wchar_t path[260] = {};
        if (extract == nullptr || !extract(file.m_Handle, part, path))
            return 0;
        path[259] = L'\0';
        if (FAILED(::CoCreateInstance(kDomDocument, nullptr, CLSCTX_INPROC_SERVER, kIXMLDOMDocument,
                                      reinterpret_cast<void**>(doc.Put()))))
            return 0;
        VARIANT source;
        source.vt = VT_BSTR;
        source.bstrVal = ::SysAllocString(path);
        VARIANT_BOOL ok = VARIANT_FALSE;
        const HRESULT hr = doc->load(source, &ok);
        ::VariantClear(&source);
        if (hr == S_OK && ok == VARIANT_TRUE)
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
        int result = 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (CXmlNode& child : children) {
                std::wstring name;
                if (!NameIs(child, L"Workspace") || !CXMLHelpers::GetNodeText(L"Name", child, name))
                    continue;
                int pos = 0;
                const bool known = FindSortedString(name, names, pos);
                if (pass == 0 && !known) {
                    names.InsertAt(pos, name);
                    nodes.InsertAt(pos, CXmlNode());
                    result = 1;
                } else if (pass == 1 && known) {
                    nodes[pos] = child;
                }
            }
        }
        return result;
    } catch (...) {
        return 0;
    }
}

int GetWorkspaceNames(_CCuixFile& file, CStringArray& names)
{
    names.RemoveAll();
    CXmlDocument doc;
    if (!LoadCuixPart(file, L"WorkspaceRoot.cui", doc))
        return 0;
    CArray<CXmlNode> nodes;
    return GetWorkspaceList(doc, names, nodes);
}

int GetWorkspaceTabIds(_CCuixFile& file, CStringArray& tabs, const wchar_t* workspace)
{
    tabs.RemoveAll();
    try {
        CXmlDocument doc;
        if (!LoadCuixPart(file, L"WorkspaceRoot.cui", doc))
            return 0;
        CXmlNode root;
        if (!CXMLHelpers::GetNode(L"WorkspaceRoot", doc, root))
            return 0;
        int result = 0;
        for (CXmlNode& child : Children(root)) {
            if (result)
                break;
            std::wstring name;
            CXMLHelpers::GetNodeText(L"Name", child, name);
            const bool matches = workspace != nullptr && *workspace != L'\0'
                                     ? EqualsOrdinalNoCase(name, workspace)
                                     : StartsWithNoCase(name, L"Vek ");
            if (!matches)
                continue;
            CXmlNode ribbon;
            if (!CXMLHelpers::GetNode(L"WSRibbonRoot", child, ribbon))
                continue;
            for (CXmlNode& tab : Children(ribbon)) {
                std::wstring group;
                if (!CXMLHelpers::GetAttributeValue(L"MenuGroup", tab, group) || !EqualsOrdinalNoCase(group, kMenuGroup))
                    continue;
                std::wstring id;
                CXMLHelpers::GetAttributeValue(L"TabId", tab, id);
                tabs.Add(id);
                result = 1;
            }
        }
        return result;
    } catch (...) {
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
        CXmlDocument doc;
        if (!LoadCuixPart(file, L"Header.cui", doc))
            return 0;
        CXmlNode node;
        if (!CXMLHelpers::GetNode(L"CustSection", doc, node))
            return 0;
        for (const wchar_t* step : {L"Header", L"CommonConfiguration", L"CommonItems"})
            if (!CXMLHelpers::GetNode(step, node, node))
                return 0;
        int result = 0;
        for (CXmlNode& child : Children(node)) {
            std::wstring text;
            if (!NameIs(child, L"PartialMenuFile") || !CXMLHelpers::GetNodeText(child, text))
                continue;
            int pos = 0;
            if (!FindSortedString(text, names, pos))
                names.InsertAt(pos, text);
            result = 1;
        }
        return result;
    } catch (...) {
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
    CStringArray names;
    GetWorkspaceNames(file, names);
    int result = 0;
    for (const std::wstring& name : names) {
        const int pos = Add(CWorkSpace(name.c_str()));
        (*this)[pos].m_State = (*this)[pos].GetProductTabsState(file);
        result = 1;
    }
    return result;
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
