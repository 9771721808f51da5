// The own module and its folder, export lookups that log what they miss, pinned modules, and
// Setrix's table by either of its names.
#include "platform/Modules.h"

#include "base/NoThrow.h"
#include "platform/CompanionTables.h"
#include "platform/Environment.h"
#include "platform/Handle.h"
#include "platform/Once.h"
#include "platform/Path.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vek {

namespace {

constexpr wchar_t kFailureLogName[] = L"!!!!!!!GetProcAddressFailures.txt";
constexpr char kExportsObject[] = "?GetExportsObject@@YA_JXZ";
constexpr std::size_t kNullTableEntries = 64;

std::atomic<HMODULE>& OwnModuleSlot() noexcept
{
    static std::atomic<HMODULE> slot{nullptr};
    return slot;
}

}  // namespace

std::wstring GetModulePath(HMODULE module)
{
    wchar_t path[MAX_PATH + 1];
    // A cut path makes n equal to the buffer size, 261, while a whole one gives at most 260.
    const DWORD n = ::GetModuleFileNameW(module, path, MAX_PATH + 1);
    // A path cut at the buffer's end is no path.
    if (n == 0 || n > MAX_PATH)
        return {};
    return std::wstring(path, n);
}

namespace {

std::string ToAnsi(std::wstring_view text)
{
    if (text.empty())
        return {};
    // The length is passed explicitly, so n counts no terminator and out holds just the bytes of
    // the text.
    const int n = ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                        nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring FromAnsi(const char* text)
{
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    // The -1 length makes n include the terminator: 0 is a failure, 1 an empty text, and "ab"
    // gives 3, cut to 2 below.
    if (n <= 1)
        return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
    out.resize(static_cast<std::size_t>(n - 1));
    return out;
}

}  // namespace

HMODULE GetOwnModule() noexcept
{
    // Read once, so the value tested is the value returned even if SetOwnModule runs in between.
    HMODULE set = OwnModuleSlot().load();
    return set != nullptr ? set : ::GetModuleHandleW(nullptr);
}

void SetOwnModule(HMODULE module) noexcept { OwnModuleSlot().store(module); }

std::wstring GetOwnModuleFolder()
{
    return PathFolderWithSeparator(GetModulePath(GetOwnModule()));
}

std::wstring ExportFailureLogPath()
{
    const std::wstring temp = ReadTempFolder();
    return temp.empty() ? std::wstring() : JoinPath(temp, kFailureLogName);
}

bool LogExportFailure(HMODULE module, const wchar_t* name)
{
    return NoThrow(false, [&] {
        const std::wstring log = ExportFailureLogPath();
        if (log.empty())
            return false;
        CKernelHandle file(::CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return false;
        const std::string line = ToAnsi(GetModulePath(module) + L";" + (name != nullptr ? name : L"") + L"\r\n");
        ::SetFilePointer(file.Get(), 0, nullptr, FILE_END);
        DWORD written = 0;
        return ::WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
               written == line.size();
    });
}

FARPROC SystemExport(const wchar_t* module, const char* name) noexcept
{
    const HMODULE loaded = module != nullptr ? ::GetModuleHandleW(module) : nullptr;
    return loaded != nullptr && name != nullptr ? ::GetProcAddress(loaded, name) : nullptr;
}

FARPROC ResolveExport(HMODULE module, const char* name)
{
    if (name == nullptr)
        return nullptr;
    FARPROC f = ::GetProcAddress(module != nullptr ? module : ::GetModuleHandleW(nullptr), name);
    if (f == nullptr) {
        NoThrow([&] {
            LogExportFailure(module, FromAnsi(name).c_str());
        });
    }
    return f;
}

FARPROC ResolveExport(HMODULE module, const wchar_t* name)
{
    if (name == nullptr)
        return nullptr;
    return NoThrow(nullptr, [&] {
        return ResolveExport(module, ToAnsi(name).c_str());
    });
}

ExportsTable NullExportsTable() noexcept
{
    // Static, so the pointer stays good after the return; indexes 0 to 63 read as null.
    static void* const table[kNullTableEntries] = {};
    return table;
}

ExportsTable CallExportsFunction(FARPROC function)
{
    if (function == nullptr)
        return nullptr;
    using Fn = long long (*)();
    const auto value = reinterpret_cast<Fn>(reinterpret_cast<void*>(function))();
    return TableFromExportResult(value);
}

HMODULE PinLoadedModule(const wchar_t* name) noexcept
{
    HMODULE module = nullptr;
    if (name == nullptr || !::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, name, &module))
        return nullptr;
    return module;
}

HMODULE PinModule(HMODULE module) noexcept
{
    HMODULE pinned = nullptr;
    // An HMODULE is the module's base address, so the FROM_ADDRESS flag finds the module by it
    // instead of reading it as a name.
    if (module != nullptr)
        ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                             reinterpret_cast<LPCWSTR>(module), &pinned);
    return module;
}

namespace {

FARPROC LookUpSetrix(const wchar_t* module)
{
    HMODULE loaded = ::GetModuleHandleW(module);
    // ResolveExport takes null as the main executable, so without this test an absent module would
    // lead to a search there and a logged failure.
    return loaded != nullptr ? ResolveExport(loaded, kExportsObject) : nullptr;
}

FARPROC LookUpSetrixEitherName()
{
    FARPROC f = LookUpSetrix(L"setrix.dll");
    return f != nullptr ? f : LookUpSetrix(L"setrixx86.dll");
}

// The module is loaded and unloaded by its users (see GetDirValue), so it is not pinned: the
// remembered function is called only while a loaded module still exports it at that address,
// and that module is held for the call.
ExportsTable CallIfStillLoaded(FARPROC function)
{
    if (function == nullptr)
        return nullptr;
    HMODULE holder = nullptr;
    // Called without the unchanged-refcount flag, this adds a reference, which held gives back on
    // return.
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(function), &holder))
        return nullptr;
    CModule held(holder);
    // Another module may have been loaded over the same address since, so finding a module there
    // is not enough.
    if (::GetProcAddress(holder, kExportsObject) != function)
        return nullptr;
    return CallExportsFunction(function);
}

}  // namespace

ExportsTable GetSetrixExports(int refresh)
{
    // The first lookup (with its fallback name) happens once, and every first caller waits for
    // it; later refreshes are plain updates of the remembered function.
    static std::atomic<FARPROC> function{nullptr};
    static COnceFlag first;
    CallOnce(first, [] { function = LookUpSetrixEitherName(); });
    // Just the value 1 repeats the lookup, and the result replaces the remembered address even
    // when it is null.
    if (refresh == 1)
        function = LookUpSetrixEitherName();
    ExportsTable table = CallIfStillLoaded(function.load());
    return table != nullptr ? table : NullExportsTable();
}

}  // namespace vek
