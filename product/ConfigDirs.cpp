// GetLocalConfigDir, GetLocalRConfigDir and GetDirValue: the user's configuration folders and
// the folders named in "Ordner.ini".
#include "product/ConfigDirs.h"

#include "platform/Buffer.h"
#include "platform/CompanionTables.h"
#include "platform/Environment.h"
#include "platform/Handle.h"
#include "platform/Modules.h"
#include "platform/Path.h"
#include "platform/ProductKeys.h"
#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "platform/TextFile.h"
#include "product/Edition.h"
#include "product/Locations.h"

#include <string>

namespace vek {

namespace {

// A value's text (no expansion, numbers in decimal) when it fits a path buffer.
bool ReadValue(HKEY key, const wchar_t* name, std::wstring& out) { return QueryRegPathText(key, name, out, true); }

// A value that names a folder: read, and not empty (an empty one moves on to the next source).
bool ReadFolder(HKEY key, const wchar_t* name, std::wstring& out) { return ReadValue(key, name, out) && !out.empty(); }

// A source's folder with its separator, when that still fits a path buffer: a folder that the
// separator makes too long is no folder, and the resolution moves on to the next source.
bool SeparatedFolder(const std::wstring& text, std::wstring& folder)
{
    // The size test is strict to leave room for the terminator. folder is overwritten even when
    // the answer is false, so callers use it only after true.
    folder = WithTrailingSeparator(text);
    return !text.empty() && folder.size() < kPathChars;
}

// A step's folder when it fits a path buffer; a longer one passes the resolution to the next step.
bool Fits(const std::wstring& folder, std::wstring& out)
{
    if (folder.size() >= kPathChars)
        return false;
    out = folder;
    return true;
}

std::wstring OwnModuleConfig()
{
    // An empty module folder stays empty; appending to it would give the relative path "Config\".
    const std::wstring folder = GetOwnModuleFolder();
    return folder.empty() ? std::wstring() : folder + L"Config\\";
}

std::wstring LocalConfigDir()
{
    const std::wstring firstVar = AdaptToEdition(L"VekTessary_2020_CFG_L");
    std::wstring text, folder;
    if ((ReadEnvironmentPath(firstVar.c_str(), text) && SeparatedFolder(text, folder)) ||
        (ReadEnvironmentPath(L"VekTessary_2020_CFG_L", text) && SeparatedFolder(text, folder)))
        return folder;
    CRegKey user(OpenRegKey(HKEY_CURRENT_USER, kMainProductKey, RegView::Bits32));
    if (user) {
        const std::wstring firstValue = AdaptToEdition(L"Config");
        if ((ReadValue(user.Get(), firstValue.c_str(), text) && SeparatedFolder(text, folder)) ||
            (ReadValue(user.Get(), L"Config", text) && SeparatedFolder(text, folder))) {
            ::SetEnvironmentVariableW(firstVar.c_str(), folder.c_str());
            return folder;
        }
        if (ReadFolder(user.Get(), nullptr, text) && Fits(WithTrailingSeparator(text) + L"Config\\", folder))
            return folder;
    }
    if (CRegKey machine{OpenRegKey(HKEY_LOCAL_MACHINE, kMainProductKey, RegView::Bits32)}) {
        const wchar_t* firstData = IsQuillfernEdition() ? L"AppData_QF" : IsTessaryEdition() ? L"AppData_TS" : nullptr;
        if ((ReadFolder(machine.Get(), firstData, text) || ReadFolder(machine.Get(), L"AppData", text)) &&
            Fits(ExpandPath(WithTrailingSeparator(text) + L"Config\\"), folder))
            return folder;
    }
    if (ReadEnvironmentPath(L"AppData", text) &&
        Fits(WithTrailingSeparator(text) + AdaptToEdition(L"Vekto\\Vek Tessary 2020\\Config\\"), folder))
        return folder;
    return OwnModuleConfig();
}

std::wstring LocalRConfigDir()
{
    // Same order of sources as LocalConfigDir, but with fixed names: the edition plays no part
    // here.
    std::wstring text, folder;
    if (ReadEnvironmentPath(L"VekPirk_2020_CFG_L", text) && SeparatedFolder(text, folder))
        return folder;
    CRegKey user(OpenRegKey(HKEY_CURRENT_USER, kPirkProductKey, RegView::Bits32));
    if (user) {
        if (ReadValue(user.Get(), L"ConfigR", text) && SeparatedFolder(text, folder)) {
            ::SetEnvironmentVariableW(L"VekPirk_2020_CFG_L", folder.c_str());
            return folder;
        }
        if (ReadFolder(user.Get(), nullptr, text))
            return WithTrailingSeparator(text) + L"Config\\";
    }
    if (CRegKey machine{OpenRegKey(HKEY_LOCAL_MACHINE, kPirkProductKey, RegView::Bits32)}) {
        if (ReadFolder(machine.Get(), L"AppData", text))
            return ExpandPath(WithTrailingSeparator(text) + L"Config\\");
    }
    // Here the application data folder comes from the user's shell folder key, not from the
    // environment variable that LocalConfigDir reads.
    CRegKey shell(OpenRegKey(HKEY_CURRENT_USER, kShellFoldersKey, RegView::Bits32));
    if (!shell)
        return {};
    if (ReadFolder(shell.Get(), L"AppData", text))
        return WithTrailingSeparator(text) + L"Vekto\\Vek Pirk 2020\\Config\\";
    return OwnModuleConfig();
}

// The configuration-reader module's file, by full path only; empty when there is none.
std::wstring SetrixPath()
{
    const std::wstring own = GetOwnModuleFolder();
    // A copy beside the own module, then one in its "Data" folder, wins over the installed one.
    // FileExists is called without a folder argument, so a folder of that name does not count.
    if (!own.empty()) {
        for (const wchar_t* rel : {L"Setrix.dll", L"Data\\Setrix.dll"})
            if (FileExists((own + rel).c_str()))
                return own + rel;
    }
    CRegKey machine(OpenRegKey(HKEY_LOCAL_MACHINE, kMainProductKey, RegView::Bits32));
    std::wstring dir;
    if (machine && ReadValue(machine.Get(), L"InstallDir", dir) && !dir.empty()) {
        const std::wstring path = WithTrailingSeparator(dir) + L"Setrix.dll";
        if (FileExists(path.c_str()))
            return path;
    }
    if (machine && ReadValue(machine.Get(), UsesQuillfernInstallDir() ? L"InstallDir_QF" : L"InstallDir", dir) &&
        !dir.empty()) {
        const std::wstring path = WithTrailingSeparator(dir) + L"Setrix.dll";
        if (FileExists(path.c_str()))
            return path;
    }
    return {};
}

using ReadProfileFn = int (*)(const wchar_t*, const wchar_t*, const wchar_t*, wchar_t*);

std::wstring DirValue(const wchar_t* name)
{
    if (name == nullptr || *name == L'\0')
        return {};
    const std::wstring config = LocalConfigDir();
    if (config.empty())
        return {};
    const std::wstring list = config + L"\\Ordner.ini";
    const std::wstring module = SetrixPath();
    if (module.empty())
        return {};
    // The full path SetrixPath found, never the bare name: the search path may hold another one.
    CModule loaded(::LoadLibraryExW(module.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    // The altered search path makes Windows look for the module's own dependencies in that
    // module's folder.
    if (!loaded)
        return {};
    // Fetched only after the load, since the entry called below lies in that module.
    ExportsTable table = GetSetrixExports(1);
    auto read = reinterpret_cast<ReadProfileFn>(table[kSetrixReadProfileString]);
    wchar_t buf[kPathChars] = {};
    std::wstring out;
    // Only a result of 1 counts as found; anything else leaves out empty.
    if (read != nullptr && read(list.c_str(), L"Ordner", name, buf) == 1) {
        buf[kPathChars - 1] = L'\0';
        out = buf;
    }
    // Unloaded by hand, because the destructor would run only after the table is fetched again
    // below. out holds its own copy of the text by then.
    loaded.Reset();
    // The table of the module just unloaded must not be called again.
    GetSetrixExports(1);
    return out;
}

// Each Id makes a separate static buffer, so a result of GetLocalConfigDir survives a call of
// GetDirValue. Threads share these buffers; concurrent callers should pass their own.
template <int Id>
wchar_t* OwnBuffer()
{
    static wchar_t buffer[kPathChars];
    return buffer;
}

}  // namespace

wchar_t* GetLocalConfigDir(wchar_t* buffer) { return DeliverPath(buffer, OwnBuffer<0>(), LocalConfigDir); }
wchar_t* GetLocalRConfigDir(wchar_t* buffer) { return DeliverPath(buffer, OwnBuffer<1>(), LocalRConfigDir); }
wchar_t* GetDirValue(const wchar_t* name, wchar_t* buffer)
{
    // The lambda binds name, giving DeliverPath a resolver without parameters like the two above.
    return DeliverPath(buffer, OwnBuffer<2>(), [name] { return DirValue(name); });
}

}  // namespace vek
