// The heap of VekSupport.dll's static runtimes and of the library's own allocations, a heap of the
// module's own that goes with it. The statically linked runtimes keep allocations until the end of
// the process that they never give back at an unload (the C++ runtime's lock for static
// initialisation, the thread runtime's own locks and its list of thread records for reuse, a lock
// object behind every std::mutex that was once locked): a few hundred bytes a load that a host
// loading and unloading the DLL for months would keep. malloc, calloc, realloc, free and strdup
// of the module resolve here, ahead of the C runtime's, and the module's entry point destroys the
// heap once the C runtime's own teardown has run at an unload (TLS callbacks run before it).
#include "base/Win.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

HANDLE g_Heap = nullptr;

HANDLE Heap() noexcept
{
    HANDLE heap = g_Heap;
    if (heap != nullptr)
        return heap;
    HANDLE made = ::HeapCreate(0, 0, 0);
    if (made == nullptr)
        return nullptr;
    HANDLE before = ::InterlockedCompareExchangePointer(&g_Heap, made, nullptr);
    if (before != nullptr) {
        ::HeapDestroy(made);  // another thread was first
        return before;
    }
    return made;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size)
{
    HANDLE heap = Heap();
    void* p = heap != nullptr ? ::HeapAlloc(heap, 0, size != 0 ? size : 1) : nullptr;
    if (p == nullptr)
        errno = ENOMEM;
    return p;
}

void* calloc(std::size_t count, std::size_t size)
{
    if (size != 0 && count > static_cast<std::size_t>(-1) / size) {
        errno = ENOMEM;
        return nullptr;
    }
    HANDLE heap = Heap();
    const std::size_t bytes = count * size;
    void* p = heap != nullptr ? ::HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes != 0 ? bytes : 1) : nullptr;
    if (p == nullptr)
        errno = ENOMEM;
    return p;
}

void free(void* p)
{
    if (p != nullptr && g_Heap != nullptr)
        ::HeapFree(g_Heap, 0, p);
}

void* realloc(void* p, std::size_t size)
{
    if (p == nullptr)
        return malloc(size);
    if (size == 0) {
        free(p);
        return nullptr;
    }
    void* q = ::HeapReAlloc(g_Heap, 0, p, size);
    if (q == nullptr)
        errno = ENOMEM;
    return q;
}

char* strdup(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const std::size_t bytes = std::strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(bytes));
    if (copy != nullptr)
        std::memcpy(copy, text, bytes);
    return copy;
}

// The C runtime's entry point of a DLL (mingw-w64's crtdll).
BOOL WINAPI DllMainCRTStartup(HANDLE instance, DWORD reason, LPVOID reserved);

// The module's entry point: the C runtime's, and at an unload (not the end of the process, where
// other threads may still be inside) the heap afterwards, when nothing of the module runs any more.
BOOL WINAPI VekSupportEntry(HANDLE instance, DWORD reason, LPVOID reserved)
{
    const BOOL ok = DllMainCRTStartup(instance, reason, reserved);
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr && g_Heap != nullptr) {
        HANDLE heap = g_Heap;
        g_Heap = nullptr;
        ::HeapDestroy(heap);
    }
    return ok;
}

}  // extern "C"
