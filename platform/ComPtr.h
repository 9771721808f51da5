// Owners of COM interface pointers and BSTR texts.
#pragma once

#include "platform/Win.h"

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

class CBstr {
public:
    CBstr() noexcept = default;
    explicit CBstr(const wchar_t* text) : m_Text(::SysAllocString(text != nullptr ? text : L"")) {}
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

}  // namespace vek
