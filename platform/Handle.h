// One owner type for every Win32 handle: CHandle<Traits> closes what it holds exactly once.
#pragma once

#include "base/Win.h"

#include <utility>

namespace vek {

// Owns one handle and leaves its meaning to Traits: the type, the empty value, the validity test
// and the closing call. Ownership moves but is not copied, since two owners would close the same
// handle twice. Traits::Invalid() must be a value that Traits::IsValid() rejects, or an emptied
// owner would try to close it.
template <typename Traits>
class CHandle {
public:
    using Type = typename Traits::Type;

    CHandle() noexcept = default;
    // Takes ownership of h as it stands, even a failed call's result, so the caller tests the
    // owner afterwards and must not close h itself.
    explicit CHandle(Type h) noexcept : m_Handle(h) {}
    ~CHandle() { Reset(); }

    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    CHandle(CHandle&& other) noexcept : m_Handle(other.Release()) {}
    CHandle& operator=(CHandle&& other) noexcept
    {
        // other is emptied before Reset closes the old handle, so the moved one has a single owner
        // throughout.
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    Type Get() const noexcept { return m_Handle; }
    bool IsValid() const noexcept { return Traits::IsValid(m_Handle); }
    explicit operator bool() const noexcept { return IsValid(); }

    // Closes the current handle and hands out its slot for an out-parameter.
    Type* Put() noexcept
    {
        Reset();
        return &m_Handle;
    }

    // Gives up ownership; the caller closes the handle.
    [[nodiscard]] Type Release() noexcept { return std::exchange(m_Handle, Traits::Invalid()); }

    // Closes the held handle, then adopts h, which must not be the handle already held; without an
    // argument the owner ends up empty.
    void Reset(Type h = Traits::Invalid()) noexcept
    {
        if (Traits::IsValid(m_Handle))
            Traits::Close(m_Handle);
        m_Handle = h;
    }

private:
    Type m_Handle = Traits::Invalid();
};

struct RegKeyTraits {
    using Type = HKEY;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static void Close(Type h) noexcept { ::RegCloseKey(h); }
};

// Kernel objects: both null and INVALID_HANDLE_VALUE mean "no handle".
struct KernelHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    // CreateFileW reports failure with INVALID_HANDLE_VALUE but CreateEventW with null, so both
    // are tested.
    static bool IsValid(Type h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Type h) noexcept { ::CloseHandle(h); }
};

// FindFirstFileW fails with INVALID_HANDLE_VALUE, and its handles need FindClose rather than
// CloseHandle.
struct FindHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Type h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Type h) noexcept { ::FindClose(h); }
};

// FreeLibrary gives back one reference, so the handle must come from a call that added one, such
// as LoadLibraryW, and not from GetModuleHandleW.
struct ModuleTraits {
    using Type = HMODULE;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static void Close(Type h) noexcept { ::FreeLibrary(h); }
};

struct MappedViewTraits {
    using Type = const void*;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static void Close(Type h) noexcept { ::UnmapViewOfFile(h); }
};

struct GlobalMemTraits {
    using Type = HGLOBAL;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static void Close(Type h) noexcept { ::GlobalFree(h); }
};

// The pointer must stay the one GetEnvironmentStringsW gave, so walk the block with a copy.
struct EnvironmentBlockTraits {
    using Type = LPWCH;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static void Close(Type h) noexcept { ::FreeEnvironmentStringsW(h); }
};

using CKernelHandle = CHandle<KernelHandleTraits>;
using CFindHandle = CHandle<FindHandleTraits>;
using CModule = CHandle<ModuleTraits>;
using CMappedView = CHandle<MappedViewTraits>;
using CGlobalMem = CHandle<GlobalMemTraits>;
using CEnvironmentBlock = CHandle<EnvironmentBlockTraits>;

}  // namespace vek

// CRegKey, the key owner that keeps its view, builds on CHandle.
#include "platform/RegKey.h"
