// Owners of COM interface pointers, BSTR texts, VARIANTs, task memory and COM on a thread.
#pragma once

#include "base/Win.h"

#include <oleauto.h>

#include <string>
#include <utility>

namespace vek {

// Holds one reference; copying adds one, emptying releases it.
template <typename T>
class CComPtr {
public:
    CComPtr() noexcept = default;
    CComPtr(T* p) noexcept : m_Ptr(p) { if (m_Ptr) m_Ptr->AddRef(); }
    CComPtr(const CComPtr& o) noexcept : CComPtr(o.m_Ptr) {}
    CComPtr(CComPtr&& o) noexcept : m_Ptr(std::exchange(o.m_Ptr, nullptr)) {}
    ~CComPtr() { Reset(); }
    CComPtr& operator=(const CComPtr& o) noexcept
    {
        if (this != &o) {
            T* p = o.m_Ptr;
            if (p)
                p->AddRef();
            Reset();
            m_Ptr = p;
        }
        return *this;
    }
    CComPtr& operator=(CComPtr&& o) noexcept
    {
        if (this != &o) {
            Reset();
            m_Ptr = std::exchange(o.m_Ptr, nullptr);
        }
        return *this;
    }

    T* Get() const noexcept { return m_Ptr; }
    T* operator->() const noexcept { return m_Ptr; }
    explicit operator bool() const noexcept { return m_Ptr != nullptr; }
    // Releases the current pointer and hands out its slot for an out-parameter.
    T** Put() noexcept
    {
        Reset();
        return &m_Ptr;
    }
    // Takes over a reference the caller owned.
    void Attach(T* p) noexcept
    {
        Reset();
        m_Ptr = p;
    }
    [[nodiscard]] T* Detach() noexcept { return std::exchange(m_Ptr, nullptr); }
    void Reset() noexcept
    {
        if (T* p = std::exchange(m_Ptr, nullptr))
            p->Release();
    }

private:
    T* m_Ptr = nullptr;
};

// COM for the calling thread for one scope (single-threaded apartment unless told otherwise);
// uninitialised at the end only when this scope's initialisation succeeded.
class CComScope {
public:
    explicit CComScope(DWORD model = COINIT_APARTMENTTHREADED) noexcept : m_Hr(::CoInitializeEx(nullptr, model)) {}
    ~CComScope()
    {
        if (SUCCEEDED(m_Hr))
            ::CoUninitialize();
    }
    CComScope(const CComScope&) = delete;
    CComScope& operator=(const CComScope&) = delete;

private:
    HRESULT m_Hr;
};

// A text the callee allocated with the COM task allocator, freed when the owner goes.
class CTaskText {
public:
    CTaskText() noexcept = default;
    ~CTaskText() { ::CoTaskMemFree(m_Text); }
    CTaskText(const CTaskText&) = delete;
    CTaskText& operator=(const CTaskText&) = delete;
    PWSTR Get() const noexcept { return m_Text; }
    PWSTR* Put() noexcept
    {
        ::CoTaskMemFree(m_Text);
        m_Text = nullptr;
        return &m_Text;
    }

private:
    PWSTR m_Text = nullptr;
};

class CBstr {
public:
    CBstr() noexcept = default;
    explicit CBstr(const wchar_t* text) : m_Text(::SysAllocString(text != nullptr ? text : L"")) {}
    // The first length characters of text, which may hold zeros; null when out of memory.
    CBstr(const wchar_t* text, UINT length) : m_Text(::SysAllocStringLen(text, length)) {}
    ~CBstr() { ::SysFreeString(m_Text); }
    CBstr(const CBstr&) = delete;
    CBstr& operator=(const CBstr&) = delete;
    BSTR Get() const noexcept { return m_Text; }
    BSTR* Put() noexcept
    {
        ::SysFreeString(m_Text);
        m_Text = nullptr;
        return &m_Text;
    }
    std::wstring Text() const { return m_Text != nullptr ? std::wstring(m_Text, ::SysStringLen(m_Text)) : std::wstring(); }

private:
    BSTR m_Text = nullptr;
};

// One VARIANT, cleared (what it holds released) when the owner goes or is filled again.
class CVariant {
public:
    CVariant() noexcept { ::VariantInit(&m_Value); }
    ~CVariant() { ::VariantClear(&m_Value); }
    CVariant(const CVariant&) = delete;
    CVariant& operator=(const CVariant&) = delete;
    VARIANT& Get() noexcept { return m_Value; }
    const VARIANT& Get() const noexcept { return m_Value; }
    // Clears what is held and hands out the VARIANT for an out-parameter.
    VARIANT* Put() noexcept
    {
        ::VariantClear(&m_Value);
        return &m_Value;
    }
    // Holds a new copy of text (a null BSTR when out of memory, as the DOM takes an empty text).
    void SetText(const wchar_t* text) noexcept
    {
        VARIANT* v = Put();
        v->vt = VT_BSTR;
        v->bstrVal = ::SysAllocString(text);
    }
    // Takes ownership of array.
    void SetArray(SAFEARRAY* array, VARTYPE elements) noexcept
    {
        VARIANT* v = Put();
        v->vt = static_cast<VARTYPE>(VT_ARRAY | elements);
        v->parray = array;
    }

private:
    VARIANT m_Value;
};

}  // namespace vek
