// Single values of a registry key read as a store over the key would give them.
#include "acadkeys/StoreValues.h"

#include "config/CfgReader.h"
#include "config/CfgText.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace vek {

CRegKey OpenStoreKey(const std::wstring& path)
{
    HKEY root = nullptr;
    std::wstring subkey;
    if (!SplitRegistryPath(path.c_str(), root, subkey) || subkey.empty())
        return CRegKey();
    return CRegKey(OpenRegKey(root, subkey.c_str(), RegView::Bits64));
}

std::wstring ReadStoreValue(HKEY key, const std::wstring& path, const wchar_t* name)
{
    if (key == nullptr)
        return {};
    CRegValue value;
    const LONG rc = ReadRegValue(key, name, value, CRegValue::kInlineBytes);
    if (rc == ERROR_FILE_NOT_FOUND)
        return {};
    // Text and numbers in one read, as the store's lines give them; what else the store makes of
    // a value (binary data, a multi-string's members, one of more than 1,040 bytes) it is asked.
    const DWORD type = value.Type();
    std::wstring text;
    if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_DWORD || type == REG_QWORD) &&
        RegValueText(value, text))
        return std::wstring(TrimLine(text));
    CCfgReader store(path.c_str(), CCfgReader::kRegistry64Type);
    std::wstring out;
    store.GetValue(out, L"\\", name);
    return out;
}

int ReadStoreFlag(HKEY key, const std::wstring& path, const wchar_t* name)
{
    const std::wstring value = ReadStoreValue(key, path, name);
    if (value.empty() || value == L"_Null")
        return 0;
    if (EqualsOrdinalNoCase(value, L"True"))
        return 1;
    if (EqualsOrdinalNoCase(value, L"False"))
        return 0;
    // Any nonzero number counts as set, so "-1" gives 1.
    return ParseLeadingInt(value) != 0 ? 1 : 0;
}

}  // namespace vek
