// Stand-in for the host-plug-in setup module. Entry 44 of its installer table lists extra
// variables: "name=value" lines of the file named by VEK_HOSTPLUGIN_VARS.
#include "platform/CompanionTables.h"
#include "platform/Win.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

std::wstring g_Names;   // zero-terminated names, then one more zero
std::wstring g_Values;  // the same for the values

void Load()
{
    g_Names.clear();
    g_Values.clear();
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(L"VEK_HOSTPLUGIN_VARS", path, MAX_PATH);
    if (n != 0 && n < MAX_PATH) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            const auto wide = [](const std::string& s) {
                std::wstring w(s.size(), L'\0');
                w.resize(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()),
                                                                        w.data(), static_cast<int>(w.size()))));
                return w;
            };
            g_Names += wide(line.substr(0, eq));
            g_Names += L'\0';
            g_Values += wide(line.substr(eq + 1));
            g_Values += L'\0';
        }
    }
    g_Names += L'\0';
    g_Values += L'\0';
}

// buffer null: *size receives the characters the names need. Otherwise the names are copied
// (at most *size characters) and *values points at the values.
void ExtraVariables(wchar_t* buffer, const wchar_t** values, int* size)
{
    Load();
    if (values != nullptr)
        *values = g_Values.c_str();
    if (size == nullptr)
        return;
    if (buffer == nullptr) {
        *size = static_cast<int>(g_Names.size());
        return;
    }
    const std::size_t n = g_Names.size() < static_cast<std::size_t>(*size) ? g_Names.size() : static_cast<std::size_t>(*size);
    g_Names.copy(buffer, n);
}

void* g_Table[vek::kHostPluginEntries];

}  // namespace

extern "C" long long GetInstallerImpl()
{
    g_Table[vek::kHostPluginExtraVariables] = reinterpret_cast<void*>(&ExtraVariables);
    return static_cast<long long>(reinterpret_cast<unsigned long>(g_Table));
}
