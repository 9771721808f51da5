// Root object class of the library: run-time class information, virtual destructor and a
// serialisation hook.
#pragma once

#include "base/Export.h"

#include <cstddef>

namespace vek {

class CArchive;

// What a class says about itself at run time.
struct CRuntimeClass {
    const char* m_ClassName;
    std::size_t m_ObjectSize;
    const CRuntimeClass* m_BaseClass;  // null for the root

    bool IsDerivedFrom(const CRuntimeClass* base) const noexcept;
};

class VEK_API CObject {
public:
    CObject() noexcept = default;
    CObject(const CObject&) noexcept = default;
    CObject& operator=(const CObject&) noexcept = default;

    // Virtual slots, in this order: class query, destructor, serialisation hook.
    virtual const CRuntimeClass* GetRuntimeClass() const noexcept;
    virtual ~CObject();
    // Nothing is stored or loaded; the hook exists for derived classes.
    virtual void Serialize(CArchive& archive);

    bool IsKindOf(const CRuntimeClass* cls) const noexcept;
    static const CRuntimeClass* ClassInfo() noexcept;
};

}  // namespace vek

// Declares the class query of a class derived from CObject.
#define VEK_DECLARE_RUNTIME_CLASS()                                        \
public:                                                                    \
    static const ::vek::CRuntimeClass* ClassInfo() noexcept;               \
    const ::vek::CRuntimeClass* GetRuntimeClass() const noexcept override;

// Defines it; the record is built on first use, never by a global constructor.
#define VEK_IMPLEMENT_RUNTIME_CLASS(cls, base)                                          \
    const ::vek::CRuntimeClass* cls::ClassInfo() noexcept                               \
    {                                                                                   \
        static const ::vek::CRuntimeClass info{#cls, sizeof(cls), base::ClassInfo()};   \
        return &info;                                                                   \
    }                                                                                   \
    const ::vek::CRuntimeClass* cls::GetRuntimeClass() const noexcept { return ClassInfo(); }
