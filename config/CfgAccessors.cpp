// The exported accessors: defined here, out of line, so that every one of them is exported.
// Those that hand out the lines or the index settle pending inserts first.
#include "config/CfgReader.h"

#include "config/CfgIndex.h"

namespace vek {

CStringArray& CCfgReader::GetDataArray() noexcept
{
    // Settling has to come before the return: the caller then works on the array itself, and
    // inserts still pending would be absent from what it reads.
    Settle();
    return m_Data;
}
CStringArray& CCfgReader::Get_m_Data() noexcept
{
    Settle();
    return m_Data;
}
// Returned by value, so a caller can use the pointer but not replace the member.
CCfgReader* CCfgReader::Get_m_Central() const noexcept { return m_Central; }
// A reference to the member itself: what a caller assigns through it takes effect at once, without
// any code here running.
std::wstring& CCfgReader::Get_m_File() noexcept { return m_File; }
TextFileType::Type& CCfgReader::Get_m_FileType() noexcept { return m_FileType; }
int& CCfgReader::Get_m_HasChanged() noexcept { return m_HasChanged; }
int& CCfgReader::Get_m_HasVarPath() noexcept { return m_HasVarPath; }
int& CCfgReader::Get_m_IsInit() noexcept { return m_IsInit; }
int& CCfgReader::Get_m_IsLocked() noexcept { return m_IsLocked; }
int& CCfgReader::Get_m_IsRegistry() noexcept { return m_IsRegistry; }
int& CCfgReader::Get_m_IsSavedInDrawing() noexcept { return m_IsSavedInDrawing; }
CDWordArray& CCfgReader::Get_m_KeyIndex() noexcept
{
    Settle();
    return m_KeyIndex;
}
CDWordArray& CCfgReader::Get_m_KeySortedIndex() noexcept
{
    Settle();
    return m_KeySortedIndex;
}
CStringArray& CCfgReader::Get_m_KeyStrings() noexcept
{
    Settle();
    // The non-const reference lets a caller alter the strings unseen, so the flag is raised on
    // every call, even for a caller that only reads; with no m_SortKeys there is nothing to mark.
    if (m_SortKeys)
        m_SortKeys->verifySections = true;
    return m_KeyStrings;
}
std::wstring& CCfgReader::Get_m_Original() noexcept { return m_Original; }
int& CCfgReader::Get_m_ReadOnly() noexcept { return m_ReadOnly; }
int& CCfgReader::Get_m_Timeout() noexcept { return m_Timeout; }
CDWordArray& CCfgReader::Get_m_Types() noexcept { return m_Types; }
CStringArray& CCfgReader::Get_m_TypesIndex() noexcept { return m_TypesIndex; }
COwnedArray<CDWordArray>& CCfgReader::Get_m_VariablesIndexArrays() noexcept
{
    Settle();
    return m_VariablesIndexArrays;
}
COwnedArray<CDWordArray>& CCfgReader::Get_m_VariablesSortedIndexArrays() noexcept
{
    Settle();
    return m_VariablesSortedIndexArrays;
}
COwnedArray<CStringArray>& CCfgReader::Get_m_VariablesStringArrays() noexcept
{
    Settle();
    // The same marking as in Get_m_KeyStrings, but through verifyKeys, as here it is the strings
    // inside the owned arrays that a caller can alter.
    if (m_SortKeys)
        m_SortKeys->verifyKeys = true;
    return m_VariablesStringArrays;
}
// Gives a copy and works on a const reader, whereas Get_m_IsInit needs a non-const one and allows
// writing.
int CCfgReader::IsInit() const noexcept { return m_IsInit; }
int CCfgReader::IsLocked() const noexcept { return m_IsLocked; }

}  // namespace vek
