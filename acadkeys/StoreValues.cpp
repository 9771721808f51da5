/*
 * Reads single registry values as text or as a flag. ReadStoreValue and QueryRegStringOnce each
 * try one query into a fixed buffer and hand over to a more general reader when the value is too
 * large or of a type they do not convert. ReadStoreFlag interprets the text ReadStoreValue
 * returns.
 */
#include "acadkeys/StoreValues.h"

#include "config/CfgReader.h"
#include "config/CfgText.h"
#include "platform/Registry.h"
#include "platform/Text.h"

#include <cstdint>
#include <cstring>

namespace vek {

namespace {

template <typename T>
T LoadNumber(const BYTE* data, DWORD bytes)
{
    // Starting from zero lets data shorter than T fill only the low bytes; longer data is cut to
    // T's size.
    T v = 0;
    std::memcpy(&v, data, bytes < sizeof v ? bytes : sizeof v);
    return v;
}

}  // namespace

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
    alignas(8) BYTE data[1040];
    DWORD type = REG_NONE;
    DWORD bytes = sizeof data;
    const LONG rc = ::RegQueryValueExW(key, name, nullptr, &type, data, &bytes);
    if (rc == ERROR_FILE_NOT_FOUND)
        return {};
    if (rc == ERROR_SUCCESS) {
        switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ: return std::wstring(TrimLine(RegBytesToString(data, bytes)));
        // Numbers are read as signed, so a DWORD with all bits set becomes "-1".
        case REG_DWORD: return std::to_wstring(LoadNumber<std::int32_t>(data, bytes));
        case REG_QWORD: return std::to_wstring(LoadNumber<std::int64_t>(data, bytes));
        default: break;
        }
    }
    // Reached for other types and for failures such as a value larger than the buffer.
    CCfgReader store(path.c_str(), 257);
    std::wstring value;
    store.GetValue(value, L"\\", name);
    return value;
}

int QueryRegStringOnce(std::wstring& out, HKEY key, const wchar_t* name)
{
    if (key == nullptr)
        return 0;
    alignas(8) BYTE data[1040];
    DWORD type = REG_NONE;
    DWORD bytes = sizeof data;
    const LONG rc = ::RegQueryValueExW(key, name, nullptr, &type, data, &bytes);
    if (rc == ERROR_FILE_NOT_FOUND)
        return 0;
    // Expandable text is left to QueryRegString. A missing value returns earlier without touching
    // out, so callers keep what they had there.
    if (rc == ERROR_SUCCESS && type == REG_SZ) {
        out = RegBytesToString(data, bytes);
        return 1;
    }
    return QueryRegString(out, key, name) == ERROR_SUCCESS ? 1 : 0;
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
