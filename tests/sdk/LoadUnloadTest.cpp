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
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <condition_variable>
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

std::size_t ThreadCount()
{
    CKernelHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    std::size_t n = 0;
    for (BOOL more = ::Thread32First(snapshot.Get(), &entry); more; more = ::Thread32Next(snapshot.Get(), &entry))
        if (entry.th32OwnerProcessID == ::GetCurrentProcessId())
            ++n;
    return n;
}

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

}  // namespace
}  // namespace vek
