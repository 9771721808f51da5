// Whether the tests run under Wine, and the note an expectation measured only there leaves.
#include "tests/support/WineOnly.h"

#include "platform/Modules.h"
#include "base/Win.h"

#include <cstdio>
#include <string>

namespace test {

bool OnWine()
{
    // ntdll is in every process from its start: looked up among the loaded modules, never loaded.
    static const bool onWine = [] {
        const HMODULE ntdll = vek::PinLoadedModule(L"ntdll.dll");
        return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return onWine;
}

void NoteWineOnlyExpectation(const char* file, int line, const char* expectation, const char* why)
{
    const std::string note = std::string(expectation) + " (" + why + "), " + file + ":" + std::to_string(line);
    testing::Test::RecordProperty("wine_only_" + std::to_string(line), note);
    std::printf("[ WINE ONLY ] does not hold here: %s\n", note.c_str());
    std::fflush(stdout);
}

}  // namespace test
