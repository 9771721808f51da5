// Frames of an unhandled fault, found by scanning the faulting thread's stack for return
// addresses: values that point into a module's code just after a call instruction. Stale values
// can add frames but never hide a real one, and a frame unwinding cannot give (a routine without
// frame pointer or unwind data) still shows; the rerun rule only ever errs towards "ours".
// Nothing here allocates: the heap may be what is damaged.
#include "tests/support/Backtrace.h"

#include "base/Win.h"

#include <cstdio>
#include <cstring>

namespace vek::test {
namespace {

LPTOP_LEVEL_EXCEPTION_FILTER g_Previous = nullptr;
using StackLimits = void(WINAPI*)(PULONG_PTR, PULONG_PTR);
StackLimits g_StackLimits = nullptr;
char g_SystemFolder[MAX_PATH];
unsigned g_SystemFolderLength = 0;

void Write(const char* text, int length)
{
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
}

HMODULE ModuleOf(ULONG_PTR address)
{
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(address), &module))
        return nullptr;
    return module;
}

const IMAGE_NT_HEADERS* Headers(HMODULE module)
{
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
}

// Whether the address lies in an executable section of the module.
bool InCode(HMODULE module, ULONG_PTR address)
{
    const IMAGE_NT_HEADERS* nt = Headers(module);
    const ULONG_PTR rva = address - reinterpret_cast<ULONG_PTR>(module);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        if ((section->Characteristics & IMAGE_SCN_MEM_EXECUTE) && rva >= section->VirtualAddress &&
            rva < section->VirtualAddress + section->Misc.VirtualSize)
            return true;
    }
    return false;
}

// The module's exported routine nearest at or below the address, and the distance to it.
const char* NearestExport(HMODULE module, ULONG_PTR address, ULONG_PTR& offset)
{
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const IMAGE_DATA_DIRECTORY& dir = Headers(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0 || dir.Size == 0)
        return nullptr;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const auto* functions = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    const ULONG_PTR rva = address - reinterpret_cast<ULONG_PTR>(module);
    const char* best = nullptr;
    DWORD bestRva = 0;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        if (ordinals[i] >= exports->NumberOfFunctions)
            continue;
        const DWORD f = functions[ordinals[i]];
        if (f >= dir.VirtualAddress && f < dir.VirtualAddress + dir.Size)
            continue;  // a forwarder, no code here
        if (f <= rva && (best == nullptr || f > bestRva)) {
            best = reinterpret_cast<const char*>(base + names[i]);
            bestRva = f;
        }
    }
    offset = rva - bestRva;
    return best;
}

// Whether the bytes before a return address inside a module's code hold a call to it: E8 rel32,
// or FF /2 with a register, memory or displacement operand (2 to 7 bytes).
bool AfterCall(HMODULE module, ULONG_PTR address)
{
    if (!InCode(module, address - 7))
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(address);
    if (p[-5] == 0xE8)
        return true;
    for (int length = 2; length <= 7; ++length) {
        if (p[-length] == 0xFF && ((p[-length + 1] >> 3) & 7) == 2)
            return true;
    }
    return false;
}

void PrintFrame(int n, ULONG_PTR address)
{
    char line[MAX_PATH + 200];
    char path[MAX_PATH] = "?";
    const char* kind = "none";
    const char* routine = "?";
    ULONG_PTR offset = 0;
    // A return address may be the first byte after a call that never returns: look one back.
    const ULONG_PTR inside = n == 0 ? address : address - 1;
    if (const HMODULE module = ModuleOf(inside)) {
        const DWORD length = ::GetModuleFileNameA(module, path, MAX_PATH);
        kind = length > g_SystemFolderLength && _strnicmp(path, g_SystemFolder, g_SystemFolderLength) == 0 ? "sys" : "own";
        if (const char* name = NearestExport(module, inside, offset))
            routine = name;
        else
            offset = inside - reinterpret_cast<ULONG_PTR>(module);
    }
    const char* name = std::strrchr(path, '\\');
    name = name != nullptr ? name + 1 : path;
    const int length = std::snprintf(line, sizeof line, "backtrace: #%d %p %s %s %s+0x%lx\n", n,
                                     reinterpret_cast<void*>(address), name, kind, routine,
                                     static_cast<unsigned long>(offset));
    if (length > 0)
        Write(line, length < static_cast<int>(sizeof line) ? length : static_cast<int>(sizeof line) - 1);
}

LONG WINAPI PrintBacktrace(EXCEPTION_POINTERS* pointers)
{
    const CONTEXT& c = *pointers->ContextRecord;
#if defined(__x86_64__)
    const ULONG_PTR pc = c.Rip, sp = c.Rsp;
#else
    const ULONG_PTR pc = c.Eip, sp = c.Esp;
#endif
    PrintFrame(0, pc);
    ULONG_PTR low = 0, top = 0;
    if (g_StackLimits != nullptr)
        g_StackLimits(&low, &top);
    int n = 1;
    for (ULONG_PTR slot = sp & ~(sizeof(ULONG_PTR) - 1); slot + sizeof(ULONG_PTR) <= top && n < 64;
         slot += sizeof(ULONG_PTR)) {
        const ULONG_PTR value = *reinterpret_cast<const ULONG_PTR*>(slot);
        const HMODULE module = ModuleOf(value - 1);
        if (module != nullptr && InCode(module, value - 1) && AfterCall(module, value))
            PrintFrame(n++, value);
    }
    return g_Previous != nullptr ? g_Previous(pointers) : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void InstallBacktrace()
{
    const UINT length = ::GetSystemWindowsDirectoryA(g_SystemFolder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH - 1)
        return;
    // Every system module lies under the Windows folder (system32, syswow64).
    g_SystemFolder[length] = '\\';
    g_SystemFolderLength = length + 1;
    g_StackLimits = reinterpret_cast<StackLimits>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetCurrentThreadStackLimits")));
    g_Previous = ::SetUnhandledExceptionFilter(PrintBacktrace);
}

}  // namespace vek::test
