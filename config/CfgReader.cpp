// CCfgReader's construction, load and destruction (a changed store is saved then), its
// central store and its settings.
#include "config/CfgReader.h"

#include "base/NoThrow.h"
#include "config/CfgIndex.h"
#include "config/CfgLines.h"
#include "config/PathResolver.h"
#include "platform/Path.h"
#include "platform/SortKey.h"
#include "platform/SortedArray.h"
#include "platform/Text.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <memory>
#include <new>
#include <utility>

namespace vek {

VEK_IMPLEMENT_RUNTIME_CLASS(CCfgReader, CObject)

CCfgReader::CCfgReader() : CCfgReader(nullptr, kProcessViewType) {}

CCfgReader::CCfgReader(const wchar_t* path, int registryType)
    : m_FileType(TextFileType::Ansi),
      m_IsInit(0),
      m_ReadOnly(0),
      m_IsRegistry(registryType),
      m_HasChanged(0),
      m_IsSavedInDrawing(0),
      m_Timeout(kDefaultTimeout),
      m_Central(nullptr),
      m_IsLocked(0),
      m_HasVarPath(-1),
      // Without sort keys lookups compare texts directly; a constructor has no failure to report.
      m_SortKeys(new (std::nothrow) CfgSortKeys)
{
    // The registry type must be in m_IsRegistry by now, as Load takes it from there. The result is
    // dropped; m_IsInit keeps it.
    Load(path);
}

CCfgReader::~CCfgReader()
{
    // A set of the value an entry held changes nothing here, yet is written over the file's.
    if (m_HasChanged == 1 || !m_SetAsLoaded.empty()) {
        NoThrow([&] {
            Save();
        });
    }
    Clear();
    delete m_Central;
    m_Central = nullptr;
}

int CCfgReader::Load(const wchar_t* path)
{
    const auto emptied = [this] { return ClearKeepingType(); };
    return NoThrowOr(emptied, [&] {
        if (path != nullptr && *path != L'\0')
            m_File = path;
        else if (m_File.empty())
            return 0;
        const int registryType = m_IsRegistry;
        ClearKeepingType();
        // A registry key read or indexed only in part is not loaded: the catch below empties the
        // store, and BuildIndex empties it itself and gives 0.
        if (AppendRegistryKey()) {
            m_IsInit = 1;
            m_IsRegistry = kRegistryBit | (registryType & (kView64 | kView32));
            if (BuildIndex() == 1)
                return 1;
            m_IsRegistry = registryType;  // as every failed load leaves it
            return 0;
        }
        return LoadFile();
    });
}

int CCfgReader::ClearKeepingType()
{
    const int registryType = m_IsRegistry;
    Clear();
    m_IsRegistry = registryType;
    return 0;
}

void CCfgReader::ClearIndexLists()
{
    m_KeyStrings.RemoveAll();
    m_KeySortedIndex.RemoveAll();
    m_KeyIndex.RemoveAll();
    m_VariablesSortedIndexArrays.RemoveAll();
    m_VariablesIndexArrays.RemoveAll();
    m_VariablesStringArrays.RemoveAll();
}

int CCfgReader::Clear()
{
    m_Data.RemoveAll();
    ClearIndexLists();
    if (m_SortKeys)
        m_SortKeys->Clear();
    std::vector<PendingLine>().swap(m_Pending);
    std::vector<std::uint32_t>().swap(m_SettleOrder);
    m_IsInit = 0;
    m_ReadOnly = 0;
    m_Timeout = kDefaultTimeout;
    m_IsRegistry = 0;
    m_HasChanged = 0;
    m_LastFailure = StoreFailure();
    m_Original.clear();
    m_SetAsLoaded.clear();
    return m_IsInit;
}

int CCfgReader::SetCentral(CCfgReader* central) { return SetCentral(central, 1); }

int CCfgReader::SetCentral(CCfgReader* central, int destroyPrevious)
{
    // Setting the same store again must not delete it. With destroyPrevious other than 1 the
    // previous store passes to the caller, who has to delete it.
    if (destroyPrevious == 1 && m_Central != nullptr && m_Central != central)
        delete m_Central;
    m_Central = central;
    return 1;
}

void CCfgReader::Delete()
{
    // This leaves m_Central null, so the destructor does not delete the store a second time.
    SetCentral(nullptr, 1);
    Clear();
}

// The pointer is good only as long as text exists and is not changed.
const wchar_t* CCfgReader::Str(const std::wstring& text) noexcept { return text.empty() ? nullptr : text.c_str(); }

int CCfgReader::SetReadOnly(int value) noexcept { return std::exchange(m_ReadOnly, value); }
// A type set here takes effect at the next Load, which carries it over its own Clear.
int CCfgReader::SetRegistryType(int value) noexcept { return std::exchange(m_IsRegistry, value); }
int CCfgReader::SetTimeout(int value) noexcept { return std::exchange(m_Timeout, value); }

}  // namespace vek
