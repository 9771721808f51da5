// exit_fault <kind> [marker]: prints a passing GoogleTest summary and then ends the way kind
// names, for the rerun rule's tests (tests/support/wine-test-rules.sh). With a marker file named,
// a second start finds the marker and ends cleanly, so that a rerun passes.
//   pass     ends with 0            fail     prints a failed test, ends with 1
//   loader   the loader's list of modules to detach is broken: the process exit faults in ntdll
//   lock     a freed lock handed to ntdll at exit      heap     a freed heap handed to ntdll at exit
//   ours     a fault in this program's own code         nowhere  a call to an address in no module
//   linger   starts a child that keeps our standard error open for 30 s, and ends with 0
//   silent   ends with 1 before printing anything
#include "base/Win.h"
#include "tests/support/Backtrace.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

void* FreedPage()
{
    void* page = ::VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ::VirtualFree(page, 0, MEM_RELEASE);
    return page;
}

void EnterFreedLock() { ::EnterCriticalSection(static_cast<CRITICAL_SECTION*>(FreedPage())); }

void FreeOnFreedHeap() { ::HeapFree(static_cast<HANDLE>(FreedPage()), 0, FreedPage()); }

// The list head of the modules in initialisation order, which the process exit walks backwards:
// in the loader's data (the PEB's Ldr), after its length, flag, handle and two other lists.
LIST_ENTRY* InitOrderList()
{
    struct BasicInformation {
        LONG exitStatus;
        unsigned char* peb;
        ULONG_PTR rest[4];
    } info{};
    using Query = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    if (query == nullptr || query(::GetCurrentProcess(), 0, &info, sizeof info, nullptr) != 0)
        return nullptr;
    unsigned char* ldr = *reinterpret_cast<unsigned char**>(info.peb + 3 * sizeof(void*));
    return reinterpret_cast<LIST_ENTRY*>(ldr + 8 + sizeof(void*) + 4 * sizeof(void*));
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    vek::test::InstallBacktrace();
    if (argc < 2)
        return 2;
    const std::wstring kind = argv[1];
    bool again = false;
    if (argc > 2) {
        again = ::GetFileAttributesW(argv[2]) != INVALID_FILE_ATTRIBUTES;
        ::CloseHandle(::CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    if (kind == L"silent" && !again)
        ::ExitProcess(1);
    std::printf("[==========] 1 test from 1 test suite ran. (0 ms total)\n");
    if (kind == L"fail") {
        std::printf("[  PASSED  ] 0 tests.\n[  FAILED  ] 1 test, listed below:\n");
        return 1;
    }
    std::printf("[  PASSED  ] 1 test.\n");
    std::fflush(stdout);
    if (again || kind == L"pass")
        return 0;
    if (kind == L"loader") {
        LIST_ENTRY* list = InitOrderList();
        if (list == nullptr)
            return 3;
        list->Blink = static_cast<LIST_ENTRY*>(FreedPage());
    } else if (kind == L"lock") {
        std::atexit(EnterFreedLock);
    } else if (kind == L"heap") {
        std::atexit(FreeOnFreedHeap);
    } else if (kind == L"ours") {
        *static_cast<volatile int*>(FreedPage()) = 1;
    } else if (kind == L"nowhere") {
        reinterpret_cast<void (*)()>(FreedPage())();
    } else if (kind == L"linger") {
        std::wstring command = L"\"" + std::wstring(argv[0]) + L"\" sleep";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION process{};
        if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr,
                              &startup, &process))
            return 3;
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    } else if (kind == L"sleep") {
        ::Sleep(30000);
    } else {
        return 2;
    }
    return 0;
}
