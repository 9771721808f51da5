// Stand-in for the host-plug-in setup module. Entry 44 of its installer table lists extra
// variables: "name=value" lines of the file named by VEK_HOSTPLUGIN_VARS when the list is first
// asked for.
#include "platform/CompanionTables.h"
#include "base/Win.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

// zero-terminated names, then one more zero; the same for the values
struct Variables {
    std::wstring names;
    std::wstring values;
};

Variables Load()
{
    Variables vars;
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
            vars.names += wide(line.substr(0, eq));
            vars.names += L'\0';
            vars.values += wide(line.substr(eq + 1));
            vars.values += L'\0';
        }
    }
    vars.names += L'\0';
    vars.values += L'\0';
    return vars;
}

// Read once, at the first call after the module is loaded, and never changed afterwards, as the
// module's own list is: the values pointer handed out stays valid and threads see the same texts.
const Variables& Current()
{
    static const Variables vars = Load();
    return vars;
}

// buffer null: *size receives the characters the names need. Otherwise the names are copied
// (at most *size characters) and *values points at the values.
void ExtraVariables(wchar_t* buffer, const wchar_t** values, int* size)
{
    const Variables& vars = Current();
    if (values != nullptr)
        *values = vars.values.c_str();
    if (size == nullptr)
        return;
    if (buffer == nullptr) {
        *size = static_cast<int>(vars.names.size());
        return;
    }
    const std::size_t n = *size <= 0 ? 0
                          : vars.names.size() < static_cast<std::size_t>(*size) ? vars.names.size()
                                                                                : static_cast<std::size_t>(*size);
    vars.names.copy(buffer, n);
}

}  // namespace

extern "C" long long GetInstallerImpl()
{
    // Filled once; callers on other threads only read it.
    static void* const* const table = [] {
        static void* entries[vek::kHostPluginEntries] = {};
        entries[vek::kHostPluginExtraVariables] = reinterpret_cast<void*>(&ExtraVariables);
        return entries;
    }();
    return vek::TableToExportResult(table);
}
