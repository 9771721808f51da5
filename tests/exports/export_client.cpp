// Loaded into the running program: calls the library through the program's exports and writes
// what it got, one "name=value" line each, to the file named by VEK_CLIENT_OUT.
#include "acad/AcadDirs.h"
#include "acadkeys/AcadKeys.h"
#include "acad/AcadVersion.h"
#include "acad/ProductCodes.h"
#include "acad/ReleaseExports.h"
#include "acad/Support.h"
#include "config/CfgReader.h"
#include "config/FullCfg.h"
#include "product/ConfigDirs.h"
#include "product/Legacy.h"
#include "product/Locations.h"
#include "xml/XmlHelpers.h"

#include <objbase.h>

#include <fstream>
#include <string>

namespace {

// Converts in two passes: the first call has no output buffer and returns the number of bytes
// needed, the second fills a string of exactly that size. The length is passed explicitly, so no
// terminator is counted or written into the result.
std::string Utf8(const std::wstring& w)
{
    // WideCharToMultiByte treats a source length of 0 as an error, so empty text is answered
    // before the call.
    if (w.empty())
        return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// Gathers all results in one string and writes them out at the end, so a call that never returns
// leaves no output file at all. Returns 1 without calling the library when there is no usable
// output path.
DWORD WINAPI Run(void*)
{
    wchar_t out[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(L"VEK_CLIENT_OUT", out, MAX_PATH);
    // On success the count excludes the terminator; for a value that is too long it is the size
    // needed, terminator included. A result of MAX_PATH or more therefore means that out does not
    // hold the path.
    if (n == 0 || n >= MAX_PATH)
        return 1;
    std::string text;
    {
        vek::CCfgReader store(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vekto\\Vek Tessary 2020", 257);
        std::wstring serial;
        const int found = store.GetValue(serial, L"\\", L"ACA OEM Serial Number");
        text += "IsInit=" + std::to_string(store.IsInit()) + "\n";
        text += "m_IsRegistry=" + std::to_string(store.Get_m_IsRegistry()) + "\n";
        text += "GetValue=" + std::to_string(found) + "\n";
        text += "value=" + Utf8(serial) + "\n";
        text += "class=" + std::string(store.GetRuntimeClass()->m_ClassName) + "\n";
        // Records whether an empty string comes back as a null pointer or as a pointer to text.
        text += "Str=" + std::string(vek::CCfgReader::Str(std::wstring()) == nullptr ? "null" : "text") + "\n";
        vek::CStringArray lines{L"[S]", L"", L"", L"k=v"};
        std::wstring joined;
        text += "JoinLines=" + std::to_string(vek::CCfgReader::JoinLines(lines, joined)) + "\n";
        // The library answering is the one inside the program that loaded this module.
        HMODULE owner = nullptr;
        ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCWSTR>(store.GetRuntimeClass()), &owner);
        // The address of the class object leads to the module that contains it, and
        // GetModuleHandleW(nullptr) is the executable of the process. The lookup left the
        // reference count unchanged, so owner must not be freed.
        text += std::string("owner=") + (owner == ::GetModuleHandleW(nullptr) ? "main module" : "other") + "\n";
    }
    // One call of each exported area, through the import library.
    {
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        vek::CFullCfg full;
        text += "CFullCfg=" + std::to_string(full.IsInit()) + "\n";
        wchar_t buf[260];
        vek::GetCentralAppDir(buf);
        vek::GetLocalConfigDir(buf);
        // Both folder calls write to buf, so this reports what it holds after the second one, and
        // only as set or empty, which keeps machine paths out of the output.
        text += std::string("LocalConfigDir=") + (buf[0] != 0 ? "set" : "empty") + "\n";
        std::wstring s;
        vek::GetAutoCADAppDataDir(s, 0);
        vek::GetAcadKey(s);
        text += "GetAcadKey=" + Utf8(s) + "\n";
        // The 48 integers start at zero and are passed one by one as f[0] to f[47]. Nothing from
        // this call or the next goes into the output; they only have to link and return.
        int f[48] = {};
        int* found = nullptr;
        wchar_t key[260], profile[260], exe[260];
        vek::GetACReleases(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13], f[14],
                           f[15], f[16], f[17], f[18], f[19], f[20], f[21], f[22], f[23], f[24], f[25], f[26], f[27],
                           f[28], f[29], f[30], f[31], f[32], f[33], f[34], f[35], f[36], f[37], f[38], f[39], f[40],
                           f[41], f[42], f[43], f[44], f[45], f[46], f[47], found, key, profile, exe, nullptr);
        int r[2] = {};
        vek::GetACRReleases(r[0], r[1], found, key, profile, exe, nullptr);
        vek::CStringArray support;
        text += "GetAcadSupportPath=" + std::to_string(vek::GetAcadSupportPath(support)) + "\n";
        text += "AcadFindFile=" + std::to_string(vek::AcadFindFile(L"acad.pgp")) + "\n";
        text += "GetAcadDirs2020=" + std::to_string(GetAcadDirs2020(buf, nullptr, nullptr)) + "\n";
        vek::CXmlDocument doc;
        text += "GetDocumentFromBuffer=" + std::to_string(vek::CXMLHelpers::GetDocumentFromBuffer(L"Root", doc)) + "\n";
        // doc lives until the closing brace, which is after CoUninitialize, so it is emptied here
        // while COM is still initialized on this thread.
        doc.Reset();
        ::CoUninitialize();
    }
    // The text goes to a neighbouring ".part" file that is then renamed, so whoever waits for the
    // final name does not find a half-written file. The inner block matters: it flushes and closes
    // the stream before the move.
    const std::wstring tmp = std::wstring(out) + L".part";
    {
        std::ofstream f(tmp.c_str(), std::ios::binary);
        f << text;
    }
    ::MoveFileExW(tmp.c_str(), out, MOVEFILE_REPLACE_EXISTING);
    return 0;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    // The calls run on a thread of their own, outside the loader lock.
    if (reason == DLL_PROCESS_ATTACH) {
        // Closing the handle does not stop the thread. Nothing waits for it either, so loading can
        // finish before the output file exists, and a failed CreateThread shows only as a missing
        // file.
        if (HANDLE t = ::CreateThread(nullptr, 0, Run, nullptr, 0, nullptr))
            ::CloseHandle(t);
    }
    return TRUE;
}
