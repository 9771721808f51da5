// Growable arrays on the root object class: values, wide strings, pointers, owned objects.
#pragma once

#include "base/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vek {

template <typename T>
struct ArrayClassName {
    static constexpr const char* Value = "CArray";
};
template <>
struct ArrayClassName<std::uint32_t> {
    static constexpr const char* Value = "CDWordArray";
};
template <>
struct ArrayClassName<std::wstring> {
    static constexpr const char* Value = "CStringArray";
};
template <>
struct ArrayClassName<void*> {
    static constexpr const char* Value = "CPtrArray";
};

// Positions are plain ints, as the library's interfaces hand them out; a negative or too large
// position passed to InsertAt or RemoveAt is clamped, never an overrun.
template <typename T>
class CArray : public CObject {
public:
    using value_type = T;

    CArray() = default;
    CArray(std::initializer_list<T> items) : m_Items(items) {}

    static const CRuntimeClass* ClassInfo() noexcept
    {
        static const CRuntimeClass info{ArrayClassName<T>::Value, sizeof(CArray), CObject::ClassInfo()};
        return &info;
    }
    const CRuntimeClass* GetRuntimeClass() const noexcept override { return ClassInfo(); }

    int GetSize() const noexcept { return static_cast<int>(m_Items.size()); }
    int GetCount() const noexcept { return GetSize(); }
    bool IsEmpty() const noexcept { return m_Items.empty(); }
    bool IsValidIndex(int i) const noexcept { return i >= 0 && i < GetSize(); }

    T& operator[](int i) { return m_Items[static_cast<std::size_t>(i)]; }
    const T& operator[](int i) const { return m_Items[static_cast<std::size_t>(i)]; }
    T& ElementAt(int i) { return (*this)[i]; }
    const T& GetAt(int i) const { return (*this)[i]; }
    void SetAt(int i, T value) { (*this)[i] = std::move(value); }

    int Add(T value)
    {
        m_Items.push_back(std::move(value));
        return GetSize() - 1;
    }
    void InsertAt(int i, T value)
    {
        m_Items.insert(m_Items.begin() + Clamp(i), std::move(value));
    }
    void RemoveAt(int i, int count = 1)
    {
        const int from = Clamp(i);
        const int to = count <= 0 ? from : Clamp(from + count);
        m_Items.erase(m_Items.begin() + from, m_Items.begin() + to);
    }
    void RemoveAll() noexcept { m_Items.clear(); }
    void Reserve(int n) { m_Items.reserve(n > 0 ? static_cast<std::size_t>(n) : 0); }

    auto begin() noexcept { return m_Items.begin(); }
    auto end() noexcept { return m_Items.end(); }
    auto begin() const noexcept { return m_Items.begin(); }
    auto end() const noexcept { return m_Items.end(); }

    std::vector<T>& Items() noexcept { return m_Items; }
    const std::vector<T>& Items() const noexcept { return m_Items; }

private:
    int Clamp(int i) const noexcept { return i < 0 ? 0 : (i > GetSize() ? GetSize() : i); }

    std::vector<T> m_Items;
};

// Room for one more item, grown as push_back grows it: an insert that must not fail half way
// reserves first, and a run of such inserts stays linear.
template <typename T>
void ReserveOneMore(std::vector<T>& items)
{
    if (items.size() == items.capacity())
        items.reserve(items.capacity() + items.capacity() / 2 + 8);
}

using CDWordArray = CArray<std::uint32_t>;
using CStringArray = CArray<std::wstring>;
using CPtrArray = CArray<void*>;

// An array that owns the objects it points to and destroys them with itself.
template <typename T>
using COwnedArray = CArray<std::unique_ptr<T>>;

}  // namespace vek
