// save_loop <path> <section> <key prefix> <keys> <rounds> [flags [event]]: sets the keys <prefix>0
// ... of section to the round's number and saves, rounds times (0: until killed). Each round loads
// the store anew, unless flags hold "o" (loaded once). "c" makes every new file fail as in a folder
// that takes no new file. With an event name, that event is set after each save. Exits with the
// number of failed loads and saves (at most 100).
#include "config/CfgReader.h"
#include "platform/FileCalls.h"

#include <cwchar>
#include <memory>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 6 || argc > 8)
        return 101;
    const std::wstring path = argv[1], section = argv[2], prefix = argv[3];
    const long keys = std::wcstol(argv[4], nullptr, 10), rounds = std::wcstol(argv[5], nullptr, 10);
    const std::wstring flags = argc > 6 ? argv[6] : L"";
    HANDLE saved = argc > 7 ? ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[7]) : nullptr;
    if (argc > 7 && saved == nullptr)
        return 102;
    if (flags.find(L'c') != std::wstring::npos)
        vek::RefuseNewFiles(ERROR_ACCESS_DENIED);
    const bool once = flags.find(L'o') != std::wstring::npos;
    int failed = 0;
    std::unique_ptr<vek::CCfgReader> store;
    for (long r = 1; rounds == 0 || r <= rounds; ++r) {
        if (!store || !once)
            store = std::make_unique<vek::CCfgReader>(path.c_str(), 0);
        if (store->IsInit() != 1) {
            ++failed;
            store.reset();
            continue;
        }
        for (long k = 0; k < keys; ++k)
            store->SetValue(section.c_str(), (prefix + std::to_wstring(k)).c_str(), std::to_wstring(r).c_str());
        if (store->Save() != 1)
            ++failed;
        if (saved != nullptr)
            ::SetEvent(saved);
    }
    store.reset();
    if (saved != nullptr)
        ::CloseHandle(saved);
    return failed > 100 ? 100 : failed;
}
