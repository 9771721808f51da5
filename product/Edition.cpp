// The product edition detected once per process: from the shared edition block, else from the
// marker and setup files beside the own module.
#include "product/Edition.h"

#include "base/NoThrow.h"
#include "config/CfgReader.h"
#include "platform/Handle.h"
#include "platform/Modules.h"
#include "platform/Once.h"
#include "platform/Path.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"
#include "platform/TextFile.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace vek {

namespace {

constexpr wchar_t kBlockName[] = L"$$VektoAppSelector$$";

struct BlockOwner {
    CKernelHandle mapping;
    CMappedView view;
    SharedEditionBlock fallback{};
    SharedEditionBlock* block = nullptr;

    BlockOwner()
    {
        mapping.Reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(SharedEditionBlock),
                                           kBlockName));
        const bool existed = mapping && ::GetLastError() == ERROR_ALREADY_EXISTS;
        if (mapping)
            view.Reset(::MapViewOfFile(mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedEditionBlock)));
        block = view ? static_cast<SharedEditionBlock*>(const_cast<void*>(view.Get())) : &fallback;
        // Read, not reset as it once was: what another program of the family wrote is what this
        // process is to read, and a reset made every program detect again over the others' result.
        if (!existed || block == &fallback) {
            block->code = -1;
            block->name[0] = L'\0';
            block->second[0] = L'\0';
        }
    }
};

struct Detection {
    int result = 0;
    int code = 0;
    std::wstring name;
};

bool IsFile(const std::wstring& path) { return FileExists(path.c_str()) == 1; }
bool IsEntry(const std::wstring& path)
{
    int folder = 0;
    return FileExists(path.c_str(), &folder) == 1;
}

// The folder levels of a module folder ("E:\Setup\Prg_W32\" gives "E:\", "E:\Setup\", ...).
std::vector<std::wstring> Levels(const std::wstring& folder)
{
    std::vector<std::wstring> levels;
    for (std::size_t i = 2; i < folder.size(); ++i)
        if (folder[i] == L'\\')
            levels.push_back(folder.substr(0, i + 1));
    return levels;
}

std::wstring LevelName(const std::wstring& level)
{
    const std::wstring trimmed = level.substr(0, level.size() - 1);
    return PathFileName(trimmed);
}

// The edition the module's surroundings tell; 0 when they tell none.
int DetectFromFiles(const std::wstring& folder, const std::wstring& file, std::wstring& name)
{
    const std::wstring data = folder + L"UserDataCache\\AppData\\Vekto\\";
    struct Test {
        std::wstring path;
        bool fileOnly;
        int code;
        const wchar_t* name;
    };
    const Test tests[] = {
        {folder + L"Vek Tessary 2020.txt", true, kEditionTessary, L"Vek Tessary"},
        {folder + L"Vek Quillfern 2020.txt", true, kEditionQuillfern, L"Vek Quillfern"},
        {folder + L"Vek Tessary_ExtACA 2020.txt", true, kEditionOlmPlus, L"Vek Olm+"},
        {data + L"Vek Quillfern 2020", false, kEditionQuillfern, L"Vek Quillfern"},
    };
    for (const Test& t : tests) {
        if (t.fileOnly ? IsFile(t.path) : IsEntry(t.path)) {
            name = t.name;
            return t.code;
        }
    }
    if (ContainsNoCase(file, L"Tessary")) {
        name = L"Vek Tessary";
        return kEditionTessary;
    }
    if (IsEntry(data + L"Vek Tessary 2020")) {
        name = L"Vek Tessary";
        return kEditionTessary;
    }
    const std::wstring tools = data + L"Vek Tessary 2020\\Werkzeuge\\";
    if (IsEntry(tools + L"Vek Olm Werkzeuge")) {
        if (IsEntry(tools + L"Vek Olm+ Werkzeuge")) {
            name = L"Vek Olm+";
            return kEditionOlmPlus;
        }
        name = L"Vek Olm";
        return kEditionOlm;
    }

    // Installation media: the product folders of the setup source folder.
    const std::vector<std::wstring> levels = Levels(folder);
    std::wstring source;
    bool haveSource = true;
    if (IsFile(folder + L"Setup.cfg") || IsFile(folder + L"Autorun.inf")) {
        source = folder;
    } else if (!levels.empty() && (EqualsOrdinalNoCase(LevelName(levels.back()), L"Prg_W32") ||
                                   EqualsOrdinalNoCase(LevelName(levels.back()), L"Prg_X64"))) {
        haveSource = levels.size() >= 3;
        if (haveSource)
            source = levels[levels.size() - 3];
    } else if (levels.size() > 3) {
        source = levels[levels.size() - 4];
    } else {
        source = levels.empty() ? std::wstring() : LevelName(levels.back()) + L"\\";
    }
    if (!haveSource)
        return kEditionNone;
    if (IsFile(source + L"Setup.cfg")) {
        CCfgReader setup((source + L"Setup.cfg").c_str(), CCfgReader::kProcessViewType);
        std::wstring sourcePath;
        if (setup.GetValue(sourcePath, L"Settings", L"SourcePath") && !sourcePath.empty() && IsEntry(sourcePath))
            source = sourcePath + L"\\";
    }
    struct Entry {
        const wchar_t* name;
        int code;
    };
    for (const Entry& e : {Entry{L"Vek Olm+", kEditionOlmPlus}, Entry{L"Vek Olm", kEditionOlm},
                           Entry{L"Vek Quillfern", kEditionQuillfern}, Entry{L"Vek Tessary", kEditionTessary}}) {
        if (IsEntry(source + e.name)) {
            name = e.name;
            return e.code;
        }
    }
    return kEditionNone;
}

// The detection itself; any failure gives "not determined".
Detection Detect() noexcept
{
    return NoThrow(Detection{}, [] {
        Detection d;
        const std::wstring full = GetModulePath(GetOwnModule());
        if (full.empty())
            return d;
        const std::wstring folder = PathFolderWithSeparator(full);
        const std::wstring file = PathFileName(full);

        int found = kEditionNone;
        std::wstring foundName;
        const SharedEditionBlock& block = EditionBlock();
        if (block.code > 0) {
            found = block.code;
            foundName.assign(block.name, wcsnlen(block.name, sizeof block.name / sizeof block.name[0]));
        } else {
            found = DetectFromFiles(folder, file, foundName);
        }
        if (found == kEditionNone)
            return d;
        d.name = std::move(foundName);
        d.code = found;
        d.result = 1;
        return d;
    });
}

// Made once per process; threads that ask meanwhile wait for the whole answer.
const Detection& Detected()
{
    static COnceFlag once;
    // A use from inside the detection on the same thread sees "not determined" instead of waiting
    // for itself; the detecting thread is known by its id. The answer is owned here, not a static
    // made inside the once: that left runtime objects behind each time the library unloaded as a DLL.
    static std::atomic<DWORD> detecting{0};
    static std::unique_ptr<const Detection> detection;  // owned by the module
    static const Detection none;
    if (detecting.load() == ::GetCurrentThreadId())
        return none;
    CallOnce(once, [] {
        detecting = ::GetCurrentThreadId();
        const CScopeExit done([] { detecting = 0; });
        detection = std::make_unique<const Detection>(Detect());
    });
    return *detection;
}

}  // namespace

SharedEditionBlock& EditionBlock()
{
    static BlockOwner owner;
    return *owner.block;
}

int DetectProductEdition(int* code, std::wstring& name)
{
    return NoThrow(0, [&] {
        const Detection& d = Detected();
        if (code != nullptr)
            *code = d.code;
        name = d.name;
        return d.result;
    });
}

int IsQuillfernEdition()
{
    int code = 0;
    std::wstring name;
    return DetectProductEdition(&code, name) == 1 && code == kEditionQuillfern ? 1 : 0;
}

int IsTessaryEdition()
{
    int code = 0;
    std::wstring name;
    return DetectProductEdition(&code, name) == 1 && code == kEditionTessary ? 1 : 0;
}

const wchar_t* EditionSuffix()
{
    if (IsQuillfernEdition())
        return L"QF";
    if (IsTessaryEdition())
        return L"TS";
    return L"";
}

}  // namespace vek
