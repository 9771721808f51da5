// The root object class's run-time class information and hooks.
#include "base/Object.h"

namespace vek {

// Records are compared by address. A class counts as derived from itself, and a null base gives
// false.
bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const noexcept
{
    for (const CRuntimeClass* c = this; c != nullptr; c = c->m_BaseClass) {
        if (c == base)
            return true;
    }
    return false;
}

const CRuntimeClass* CObject::ClassInfo() noexcept
{
    static const CRuntimeClass info{"CObject", sizeof(CObject), nullptr};
    return &info;
}

const CRuntimeClass* CObject::GetRuntimeClass() const noexcept { return ClassInfo(); }

CObject::~CObject() = default;

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* cls) const noexcept
{
    return GetRuntimeClass()->IsDerivedFrom(cls);
}

}  // namespace vek
