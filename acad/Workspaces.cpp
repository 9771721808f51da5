// CWorkSpace and CWorkSpaces: a profile's workspaces filled from its CUIx file.
#include "acad/Cuix.h"

#include "acad/CuixCache.h"
#include "base/NoThrow.h"
#include "platform/AsciiCase.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace vek {

using cuix::WorkspacePart;
using cuix::WorkspacesOf;

VEK_IMPLEMENT_RUNTIME_CLASS(CWorkSpace, CAutoCADInfoBase)

CWorkSpace::CWorkSpace(const wchar_t* name)
{
    if (name != nullptr)
        m_Name = name;
}

// The base part is default-constructed, not copied: only name and state carry over.
CWorkSpace::CWorkSpace(const CWorkSpace& other) : CAutoCADInfoBase()
{
    m_Name = other.m_Name;
    m_State = other.m_State;
}

CWorkSpace& CWorkSpace::operator=(const CWorkSpace& other)
{
    m_Name = other.m_Name;
    m_State = other.m_State;
    return *this;
}

// Both operators fold the name in the same way. Sorting, searching and the removal of duplicates
// rely on names that are equal here also being neighbours in the order.
bool CWorkSpace::operator<(const CWorkSpace& other) const noexcept { return LowerAscii(m_Name) < LowerAscii(other.m_Name); }
bool CWorkSpace::operator==(const CWorkSpace& other) const noexcept { return LowerAscii(m_Name) == LowerAscii(other.m_Name); }

int CWorkSpace::GetProductTabsState(_CCuixFile& file)
{
    CStringArray product, own;
    GetProductTabIds(product);
    // Tabs that cannot be read give 0, the same answer as too few tabs.
    if (!GetWorkspaceTabIds(file, own, m_Name.c_str()))
        return 0;
    return own.GetSize() >= product.GetSize() ? 1 : 0;
}

int CWorkSpaces::FillFromCuix(_CCuixFile& file)
{
    RemoveAll();
    return NoThrowOr([&] { RemoveAll(); return 0; }, [&] {
        // One reading of the part answers every workspace, and the product's tabs are read once.
        WorkspacePart local;
        const WorkspacePart* part = WorkspacesOf(file, local);
        if (part == nullptr || !part->loaded || part->names.empty())
            return 0;
        CStringArray product;
        GetProductTabIds(product);
        const std::size_t needed = static_cast<std::size_t>(product.GetSize());
        std::vector<CWorkSpace> filled;
        filled.reserve(part->names.size());
        for (const std::wstring& name : part->names) {
            CWorkSpace w(name.c_str());
            const WorkspacePart::Shown* shown = part->hasRoot ? part->TabsOf(name.c_str()) : nullptr;
            w.m_State = shown != nullptr && shown->tabs.size() >= needed ? 1 : 0;
            filled.push_back(std::move(w));
        }
        // In the collection's order; of names that compare equal the first stays, as inserting
        // them one by one keeps it.
        std::vector<std::size_t> order(filled.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return filled[a] < filled[b]; });
        std::vector<CWorkSpace>& items = Items();
        items.reserve(order.size());
        for (std::size_t i : order) {
            if (items.empty() || !(items.back() == filled[i]))
                items.push_back(filled[i]);
        }
        return 1;
    });
}

int CWorkSpaces::Find(const wchar_t* name, int& index, CWorkSpace*& workspace)
{
    workspace = nullptr;
    if (name == nullptr || *name == L'\0') {
        index = -1;
        return 0;
    }
    const int found = CSortedArray<CWorkSpace>::Find(CWorkSpace(name), index);
    // The pointer leads into the collection's own storage, so it is valid only until workspaces
    // are added or removed.
    if (found)
        workspace = &(*this)[index];
    return found;
}

}  // namespace vek