// A host that loads VekSupport.dll, uses its caches and lets it go, a hundred times over: nothing
// may stay behind (files, threads, handles, memory), and every load starts clean.
#include "vek/VekSupport.h"

#include "platform/Handle.h"
#include "tests/support/FileHolder.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipWriter.h"

#include "base/Win.h"

#include <psapi.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vek {
namespace {

struct Api {
    decltype(&VekCuixWorkspaces) workspaces;
    decltype(&VekListCount) count;
    decltype(&VekListGetItem) item;
    decltype(&VekListClose) closeList;
    decltype(&VekExpandPath) expand;
    decltype(&VekPortablePath) portable;
    decltype(&VekCfgOpen) open;
    decltype(&VekCfgSetInt) setInt;
    decltype(&VekCfgGetInt) getInt;
    decltype(&VekCfgSave) save;
    decltype(&VekCfgClose) close;
};

template <typename F>
void Resolve(HMODULE module, const char* name, F& f)
{
    f = reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    ASSERT_NE(f, nullptr) << name;
}

std::size_t ThreadCount() { return test::ThreadIds().size(); }

struct Usage {
    SIZE_T privateBytes = 0;
    DWORD handles = 0;
};

// Wine 8 answers 0 for PrivateUsage and, in this 32-bit process, for GetProcessHandleCount: the
// committed private bytes are PagefileUsage (on Windows the same figure), and handles are counted
// by probing their values.
Usage Measure()
{
    Usage u;
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters))
        u.privateBytes = counters.PagefileUsage;
    for (std::uintptr_t value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++u.handles;
    }
    return u;
}

// A host thread that lives across every load: it runs what it is given and waits for the next.
class Worker {
public:
    Worker() : m_Thread([this] { Loop(); }) {}
    ~Worker()
    {
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Stop = true;
        }
        m_Wake.notify_all();
        m_Thread.join();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Runs job on the worker and returns once it is done.
    void Run(std::function<void()> job)
    {
        std::unique_lock<std::mutex> guard(m_Lock);
        m_Job = std::move(job);
        m_Wake.notify_all();
        m_Wake.wait(guard, [this] { return !m_Job; });
    }

private:
    void Loop()
    {
        std::unique_lock<std::mutex> guard(m_Lock);
        for (;;) {
            m_Wake.wait(guard, [this] { return m_Stop || static_cast<bool>(m_Job); });
            if (m_Stop)
                return;
            m_Job();
            m_Job = nullptr;
            m_Wake.notify_all();
        }
    }

    std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::function<void()> m_Job;
    bool m_Stop = false;
    std::thread m_Thread;
};

// The entries of the temporary folder the CUIx module extracts into.
std::vector<std::wstring> MenpackFolders()
{
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW data;
    CFindHandle find(::FindFirstFileW(
        (std::wstring(temp, n) + L"menpack_" + std::to_wstring(::GetCurrentProcessId()) + L"_*").c_str(), &data));
    if (!find)
        return found;
    do
        found.push_back(data.cFileName);
    while (::FindNextFileW(find.Get(), &data));
    return found;
}

const std::string kWorkspaces =
    "<WorkspaceRoot><Workspace><Name>Vek Zeichnen</Name></Workspace>"
    "<Workspace><Name>Zeichnen</Name></Workspace></WorkspaceRoot>";

// One round: load, touch the CUIx cache, both path variable tables and a store that saves, let the
// worker (when there is one) call in too, unload.
void Round(const std::wstring& dll, const std::wstring& cuix, const std::wstring& cfg, int round, Worker* worker = nullptr)
{
    HMODULE module = ::LoadLibraryW(dll.c_str());
    ASSERT_NE(module, nullptr) << ::GetLastError();
    Api api{};
    Resolve(module, "VekCuixWorkspaces", api.workspaces);
    Resolve(module, "VekListCount", api.count);
    Resolve(module, "VekListGetItem", api.item);
    Resolve(module, "VekListClose", api.closeList);
    Resolve(module, "VekExpandPath", api.expand);
    Resolve(module, "VekPortablePath", api.portable);
    Resolve(module, "VekCfgOpen", api.open);
    Resolve(module, "VekCfgSetInt", api.setInt);
    Resolve(module, "VekCfgGetInt", api.getInt);
    Resolve(module, "VekCfgSave", api.save);
    Resolve(module, "VekCfgClose", api.close);

    // The variable table is built once per load: a fresh load sees this round's environment.
    const std::wstring folder = L"C:\\Round" + std::to_wstring(round);
    ::SetEnvironmentVariableW(L"VekLoadRound", folder.c_str());
    // The worker makes the load's first call: what the module sets up on first use, it sets up on
    // the worker's thread.
    if (worker != nullptr) {
        VEK_RESULT result = VEK_E_INTERNAL;
        std::wstring got;
        worker->Run([&] {
            wchar_t out[1024];
            unsigned int n = 1024;
            result = api.expand(L"%VekLoadRound%\\worker", out, &n);
            if (result == VEK_OK)
                got = out;
        });
        EXPECT_EQ(result, VEK_OK);
        EXPECT_EQ(got, folder + L"\\worker");
    }

    VekList list = nullptr;
    ASSERT_EQ(api.workspaces(cuix.c_str(), &list), VEK_OK);
    int count = 0;
    EXPECT_EQ(api.count(list, &count), VEK_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(api.closeList(list), VEK_OK);
    // A list left open is the host's fault; unloading must still free it.
    ASSERT_EQ(api.workspaces(cuix.c_str(), &list), VEK_OK);

    wchar_t text[1024];
    unsigned int size = 1024;
    EXPECT_EQ(api.expand(L"%VekLoadRound%\\x", text, &size), VEK_OK);
    EXPECT_EQ(std::wstring(text), folder + L"\\x");
    wchar_t portable[1024];
    size = 1024;
    EXPECT_EQ(api.portable(text, 1, portable, &size), VEK_OK);

    VekStore store = nullptr;
    ASSERT_EQ(api.open(cfg.c_str(), 0, &store), VEK_OK);
    // Each load starts clean: the previous round's value is read from the file, not a cache.
    int previous = -2;
    api.getInt(store, L"Rounds", L"Last", -1, 0, &previous);
    EXPECT_EQ(previous, round - 1);
    EXPECT_EQ(api.setInt(store, L"Rounds", L"Last", round, 0), VEK_OK);
    EXPECT_EQ(api.save(store), VEK_OK);
    EXPECT_EQ(api.close(store), VEK_OK);
    // A changed store the host leaves open is dropped at unload, not written under the loader lock.
    VekStore forgotten = nullptr;
    ASSERT_EQ(api.open(cfg.c_str(), 0, &forgotten), VEK_OK);
    EXPECT_EQ(api.setInt(forgotten, L"Rounds", L"Forgotten", round, 0), VEK_OK);

    ASSERT_TRUE(::FreeLibrary(module));
    EXPECT_EQ(::GetModuleHandleW(L"VekSupport.dll"), nullptr) << "round " << round;
}

TEST(LoadUnload, AHundredRoundsLeaveNothingBehind)
{
    // The folder of the SDK's consumers: the DLL with the companions beside it.
    const std::wstring dll = test::BuildFile(L"sdk-run\\c-gcc\\VekSupport.dll");
    ASSERT_NE(::GetFileAttributesW(dll.c_str()), INVALID_FILE_ATTRIBUTES);
    test::TempDir dir;
    const std::wstring cuix = dir.File(L"menu.cuix");
    test::WriteBytes(cuix, test::MakeZip({{"WorkspaceRoot.cui", kWorkspaces}}));
    const std::wstring cfg = dir.File(L"rounds.cfg");
    test::WriteBytes(cfg, "[Rounds]\r\nLast=0\r\n");

    const std::size_t threadsBefore = ThreadCount();
    std::size_t threadsAfterFirst = 0;
    Usage early;
    for (int round = 1; round <= 100; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(Round(dll, cuix, cfg, round));
        EXPECT_TRUE(MenpackFolders().empty()) << "extracted files outlive the unload";
        if (round == 10)
            early = Measure();
        // System modules the first round brings in (COM, MSXML) may keep a worker of their own.
        if (round == 1)
            threadsAfterFirst = ThreadCount();
    }
    const Usage late = Measure();
    EXPECT_LE(threadsAfterFirst, threadsBefore + 1);
    EXPECT_LE(ThreadCount(), threadsAfterFirst) << "threads outlive the unload";
    // Ninety rounds after the first ten: at most noise, not a leak per round (one leaked page a
    // round, as the C++ runtime's exception arena was, is 360 KiB here).
    ASSERT_GT(early.privateBytes, 0u);
    ASSERT_GT(early.handles, 0u);
    EXPECT_LE(late.handles, early.handles + 5) << early.handles << " -> " << late.handles;
    EXPECT_LE(late.privateBytes, early.privateBytes + 128 * 1024) << early.privateBytes << " -> " << late.privateBytes;
    EXPECT_EQ(test::FilesIn(dir.Path()).size(), 2u) << "a save left a temporary file";
    EXPECT_EQ(test::ReadBytes(cfg).find("Forgotten"), std::string::npos);
}

// A host thread that outlives every load calls in between them: what the module keeps for that
// thread (the thread runtime's record, its event and thread handle) must go with each unload, as
// the thread itself is never ended or touched by the module.
TEST(LoadUnload, AThreadThatOutlivesEveryLoadKeepsNothingOfThem)
{
    const std::wstring dll = test::BuildFile(L"sdk-run\\c-gcc\\VekSupport.dll");
    ASSERT_NE(::GetFileAttributesW(dll.c_str()), INVALID_FILE_ATTRIBUTES);
    test::TempDir dir;
    const std::wstring cuix = dir.File(L"menu.cuix");
    test::WriteBytes(cuix, test::MakeZip({{"WorkspaceRoot.cui", kWorkspaces}}));
    const std::wstring cfg = dir.File(L"rounds.cfg");
    test::WriteBytes(cfg, "[Rounds]\r\nLast=0\r\n");

    Worker worker;
    Usage early;
    for (int round = 1; round <= 100; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(Round(dll, cuix, cfg, round, &worker));
        if (round == 10)
            early = Measure();
    }
    const Usage late = Measure();
    ASSERT_GT(early.handles, 0u);
    // Two handles a round (the record's event and thread handle) are 180 after the first ten.
    EXPECT_LE(late.handles, early.handles + 5) << early.handles << " -> " << late.handles;
    EXPECT_LE(late.privateBytes, early.privateBytes + 128 * 1024) << early.privateBytes << " -> " << late.privateBytes;
}

// What a host that runs for months counts: free TLS indexes (allocated until none is left, then
// given back: the system's limit is 1,088 per process), handles (probed values: Wine answers 0 for
// GetProcessHandleCount) and committed private memory (walked: Wine answers 0 for PrivateUsage).
struct HostFigures {
    std::size_t freeTlsSlots = 0;
    std::size_t handles = 0;
    std::size_t privateBytes = 0;
};

HostFigures MeasureHost()
{
    HostFigures f;
    std::vector<DWORD> taken;
    for (DWORD index; (index = ::TlsAlloc()) != TLS_OUT_OF_INDEXES;)
        taken.push_back(index);
    f.freeTlsSlots = taken.size();
    for (DWORD index : taken)
        ::TlsFree(index);
    f.handles = Measure().handles;
    MEMORY_BASIC_INFORMATION info{};
    for (const char* at = nullptr; ::VirtualQuery(at, &info, sizeof info) == sizeof info;
         at = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE)
            f.privateBytes += info.RegionSize;
        if (static_cast<const char*>(info.BaseAddress) + info.RegionSize < at)
            break;
    }
    return f;
}

// 5,000 loads, each with calls from the loading thread and from a host thread that lives across
// every load, then the unload. Each load that kept one TLS index ran the process out of them after
// about 1,085 rounds; an event and a thread handle a round, or a few hundred bytes, add up the same
// way. After ten rounds (first-use state of the system's own modules) the figures stay flat.
TEST(LoadUnload, FiveThousandRoundsKeepTlsSlotsHandlesAndMemory)
{
    const std::wstring dll = test::BuildFile(L"sdk-run\\c-gcc\\VekSupport.dll");
    ASSERT_NE(::GetFileAttributesW(dll.c_str()), INVALID_FILE_ATTRIBUTES);
    test::TempDir dir;
    const std::wstring cfg = dir.File(L"host.cfg");
    test::WriteBytes(cfg, "[Host]\r\nRounds=7\r\n");
    Worker worker;
    // The test framework's own per-thread state (a watcher thread, its stack) is made here, before
    // the first figures, not at the first check.
    SCOPED_TRACE("5,000 rounds");
    HostFigures early;
    for (int round = 1; round <= 5000; ++round) {
        HMODULE module = ::LoadLibraryW(dll.c_str());
        ASSERT_NE(module, nullptr) << "round " << round << ": " << ::GetLastError();
        decltype(&VekCfgOpen) open = nullptr;
        decltype(&VekCfgGetInt) getInt = nullptr;
        decltype(&VekCfgDiscard) discard = nullptr;
        decltype(&VekListCount) count = nullptr;
        decltype(&VekErrorText) errorText = nullptr;
        Resolve(module, "VekCfgOpen", open);
        Resolve(module, "VekCfgGetInt", getInt);
        Resolve(module, "VekCfgDiscard", discard);
        Resolve(module, "VekListCount", count);
        Resolve(module, "VekErrorText", errorText);
        ASSERT_FALSE(HasFatalFailure());
        // The host thread makes the load's first call, a failing one (its detail is kept for it).
        VEK_RESULT failed = VEK_OK;
        worker.Run([&] {
            int n = 0;
            failed = count(nullptr, &n);
        });
        ASSERT_EQ(failed, VEK_E_INVALID_HANDLE) << "round " << round;
        VekStore store = nullptr;
        ASSERT_EQ(open(cfg.c_str(), 0, &store), VEK_OK) << "round " << round;
        int rounds = 0;
        EXPECT_EQ(getInt(store, L"Host", L"Rounds", 0, VEK_FLAG_NUMBER, &rounds), VEK_OK);
        EXPECT_EQ(rounds, 7);
        EXPECT_EQ(discard(store), VEK_OK);
        wchar_t text[128];
        unsigned int size = 128;
        EXPECT_EQ(errorText(VEK_E_NOT_FOUND, text, &size), VEK_OK);
        ASSERT_TRUE(::FreeLibrary(module));
        if (round == 10) {
            early = MeasureHost();
            ASSERT_GT(early.freeTlsSlots, 0u);
            ASSERT_GT(early.handles, 0u);
            ASSERT_GT(early.privateBytes, 0u);
        }
        // Checked every 500 rounds, so that a leak is reported with its figures before the process
        // runs out of TLS indexes (the thread runtime then aborts it).
        if (round % 500 == 0) {
            const HostFigures late = MeasureHost();
            std::printf("round %d: free TLS slots %zu -> %zu, handles %zu -> %zu, private bytes %zu -> %zu\n", round,
                        early.freeTlsSlots, late.freeTlsSlots, early.handles, late.handles, early.privateBytes,
                        late.privateBytes);
            EXPECT_EQ(late.freeTlsSlots, early.freeTlsSlots) << "round " << round;
            EXPECT_LE(late.handles, early.handles + 2) << "round " << round;
            EXPECT_LE(late.privateBytes, early.privateBytes + 64 * 1024) << "round " << round;
            if (HasFailure())
                break;
        }
    }
}

}  // namespace
}  // namespace vek
