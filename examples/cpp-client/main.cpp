// Calls the C++ exports of VekSupport.dll: the configuration store and one function of each
// other area, and prints "name=value" lines that stay the same from run to run.
#include "acad/AcadDirs.h"
#include "acadkeys/AcadKeys.h"
#include "acad/Support.h"
#include "config/CfgReader.h"
#include "product/ConfigDirs.h"
#include "product/Locations.h"
#include "xml/XmlHelpers.h"

#include <objbase.h>

#include <cstdio>
#include <string>

namespace {

void Line(const char* name, long long value) { std::printf("%s=%lld\n", name, value); }

void Line(const char* name, const std::wstring& value)
{
    char utf8[4096];
    // Length -1 includes the terminator, so 0 can only mean failure, which prints as an empty
    // value.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, value.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("%s=%s\n", name, n > 0 ? utf8 : "");
}

// The registry calls in wmain name the same key without its root; both spellings must change
// together, or the cleanup misses the key.
constexpr wchar_t kKey[] = L"HKEY_CURRENT_USER\\Software\\VekSdkCppClient";

}  // namespace

int wmain()
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VekSdkCppClient");
    {
        // A store on a key that is not there yet: set, save, read back through a second store.
        vek::CCfgReader store(kKey, vek::CCfgReader::kProcessViewType);
        Line("store.init", store.IsInit());
        HKEY key = nullptr;
        ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\VekSdkCppClient", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                          nullptr);
        const wchar_t name[] = L"cpp";
        ::RegSetValueExW(key, L"Client", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof name);
        ::RegCloseKey(key);
        store.Load(kKey);
        Line("store.reload", store.IsInit());
        Line("store.set", store.SetValue(L"Section", L"Key", L"Value"));
        Line("store.save", store.Save());
        Line("store.class", std::wstring(store.GetRuntimeClass()->m_ClassName, store.GetRuntimeClass()->m_ClassName +
                                         std::char_traits<char>::length(store.GetRuntimeClass()->m_ClassName)));
    }
    {
        vek::CCfgReader again(kKey, vek::CCfgReader::kProcessViewType);
        std::wstring value;
        Line("reread.result", again.GetValue(value, L"Section", L"Key"));
        Line("reread.value", value);
        Line("reread.client", again.GetValue(value, L"\\", L"Client"));
        Line("reread.client.value", value);
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VekSdkCppClient");

    wchar_t buffer[260];
    const std::wstring local = vek::GetLocalAppDir(buffer, 2020);
    Line("folder.local.ends", local.size() > 10 && local.ends_with(L"2020"));
    std::wstring portable, expanded;
    Line("path.result", vek::CCfgReader::GetPathWithoutVars(portable, expanded, L"%APPDATA%\\x.cfg", 0));
    Line("path.expanded.ends", expanded.ends_with(L"\\x.cfg") && expanded.front() != L'%');
    std::wstring acadKey;
    vek::GetAcadKey(acadKey);
    Line("acad.key.answered", 1);
    Line("acad.find", vek::AcadFindFile(L"no such file.vek"));
    wchar_t lt[260] = L"", acad[260] = L"", architecture[260] = L"";
    Line("acad.dirs2020", GetAcadDirs2020(lt, acad, architecture) >= 0);
    Line("config.dir.answered", vek::GetLocalConfigDir(buffer) == buffer);

    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        vek::CXmlDocument doc;
        Line("xml.parse", vek::CXMLHelpers::GetDocumentFromBuffer(L"<a><b>text</b></a>", doc));
        vek::CXmlNode node;
        std::wstring text;
        Line("xml.node", vek::CXMLHelpers::GetNode(L"b", doc, node) && vek::CXMLHelpers::GetNodeText(node, text));
        Line("xml.text", text);
    }
    ::CoUninitialize();
    return 0;
}
