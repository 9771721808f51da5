// Loaded into the running program: calls the library through the program's exports and writes
// what it got, one "name=value" line each, to the file named by VEK_CLIENT_OUT.
#include "config/CfgReader.h"

#include <fstream>
#include <string>

namespace {

std::string Utf8(const std::wstring& w)
{
    if (w.empty())
        return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

DWORD WINAPI Run(void*)
{
    wchar_t out[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(L"VEK_CLIENT_OUT", out, MAX_PATH);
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
        text += "Str=" + std::string(vek::CCfgReader::Str(std::wstring()) == nullptr ? "null" : "text") + "\n";
        vek::CStringArray lines{L"[S]", L"", L"", L"k=v"};
        std::wstring joined;
        text += "JoinLines=" + std::to_string(vek::CCfgReader::JoinLines(lines, joined)) + "\n";
        // The library answering is the one inside the program that loaded this module.
        HMODULE owner = nullptr;
        ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCWSTR>(store.GetRuntimeClass()), &owner);
        text += std::string("owner=") + (owner == ::GetModuleHandleW(nullptr) ? "main module" : "other") + "\n";
    }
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
        if (HANDLE t = ::CreateThread(nullptr, 0, Run, nullptr, 0, nullptr))
            ::CloseHandle(t);
    }
    return TRUE;
}
