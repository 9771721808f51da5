// CRegKey: the owner of an open registry key, which remembers the view it was opened in, so that
// keys opened below it are opened in the same one (see OpenRegKey in Registry.h), and, when it is
// empty because an open failed, the registry's reason.
#pragma once

#include "platform/Handle.h"

namespace vek {

// The registry view a key is opened in; every access names one.
//   Process: the process's own view, the 64-bit one in a 64-bit process and the 32-bit one in a
//            32-bit process (where, on 64-bit Windows, HKLM\SOFTWARE goes to Wow6432Node);
//   Bits32:  the 32-bit view (KEY_WOW64_32KEY), where the 32-bit product and its installer write;
//   Bits64:  the 64-bit view (KEY_WOW64_64KEY), where 64-bit programs such as AutoCAD write.
// On 32-bit Windows there is one view, which all three read. The library's own lookups of keys the
// product wrote name Bits32 where the 32-bit library has always read its process's view, so the
// x86 and the x64 library read the same keys.
enum class RegView { Process, Bits32, Bits64 };

class CRegKey {
public:
    CRegKey() noexcept = default;
    // A key of no known view (one a caller opened itself): keys below it name their own.
    explicit CRegKey(HKEY key) noexcept : m_Key(key) {}
    CRegKey(HKEY key, RegView view) noexcept : m_Key(key), m_View(view), m_HasView(key != nullptr) {}
    // An empty key that could not be had for error (a registry code, not ERROR_SUCCESS).
    static CRegKey Failed(LONG error) noexcept
    {
        CRegKey key;
        key.m_Error = error;
        return key;
    }

    CRegKey(CRegKey&& other) noexcept = default;
    CRegKey& operator=(CRegKey&& other) noexcept = default;

    HKEY Get() const noexcept { return m_Key.Get(); }
    bool IsValid() const noexcept { return m_Key.IsValid(); }
    explicit operator bool() const noexcept { return IsValid(); }

    // The view the key was opened in; HasView() is false for an empty key and one of no known view.
    bool HasView() const noexcept { return m_HasView && IsValid(); }
    RegView View() const noexcept { return m_View; }
    // ERROR_SUCCESS for an open key; for an empty one the reason its open or create failed
    // (ERROR_SUCCESS when it was never asked for).
    LONG Error() const noexcept { return IsValid() ? ERROR_SUCCESS : m_Error; }

    // Closes the current key and hands out its slot for an out-parameter; the key then has no
    // known view.
    HKEY* Put() noexcept
    {
        m_HasView = false;
        m_Error = ERROR_SUCCESS;
        return m_Key.Put();
    }
    // Gives up ownership; the caller closes the key.
    [[nodiscard]] HKEY Release() noexcept
    {
        m_HasView = false;
        return m_Key.Release();
    }
    void Reset(HKEY key = nullptr) noexcept
    {
        m_HasView = false;
        m_Error = ERROR_SUCCESS;
        m_Key.Reset(key);
    }

private:
    CHandle<RegKeyTraits> m_Key;
    RegView m_View = RegView::Process;
    bool m_HasView = false;
    LONG m_Error = ERROR_SUCCESS;
};

}  // namespace vek
