// The suites' main: GoogleTest, plus a listener that gives every test the process state the one
// before it started with. ctest runs each test in a fresh process, but a binary run whole shares
// one process, and a test that changes the environment, the current folder, the registry
// overrides or the working release would otherwise change what every later test sees.
#include "tests/support/TestMain.h"

#include "tests/support/Backtrace.h"
#include "tests/support/Process.h"

#include "acadkeys/AcadKeys.h"
#include "base/Win.h"
#include "platform/Handle.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using vek::CFindHandle;
using vek::CKernelHandle;

bool g_AnyStarted = false;
bool g_First = false;

// The environment block, without the hidden "=C:" current-folder entries.
std::map<std::wstring, std::wstring> ReadEnvironment()
{
    std::map<std::wstring, std::wstring> vars;
    wchar_t* block = ::GetEnvironmentStringsW();
    if (block == nullptr)
        return vars;
    for (const wchar_t* p = block; *p != L'\0';) {
        const std::wstring entry = p;
        p += entry.size() + 1;
        const std::size_t eq = entry.find(L'=', 1);
        if (entry[0] != L'=' && eq != std::wstring::npos)
            vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    ::FreeEnvironmentStringsW(block);
    return vars;
}

std::wstring ReadCurrentFolder()
{
    std::wstring folder(::GetCurrentDirectoryW(0, nullptr), L'\0');
    folder.resize(::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    return folder;
}

class ProcessStateRestorer : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        g_First = !g_AnyStarted;
        g_AnyStarted = true;
        m_Environment = ReadEnvironment();
        m_Folder = ReadCurrentFolder();
        // A test with the process to itself leaves nothing for a later one to see, and its first use
        // of the working release must be its own: the first-use races make it from sixteen threads.
        m_KeepRelease = ::testing::UnitTest::GetInstance()->test_to_run_count() > 1;
        if (m_KeepRelease)
            m_Release = vek::GetWorkingRelease();
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        const auto now = ReadEnvironment();
        for (const auto& [name, value] : now) {
            if (m_Environment.find(name) == m_Environment.end())
                ::SetEnvironmentVariableW(name.c_str(), nullptr);
        }
        for (const auto& [name, value] : m_Environment) {
            const auto it = now.find(name);
            if (it == now.end() || it->second != value)
                ::SetEnvironmentVariableW(name.c_str(), value.c_str());
        }
        if (ReadCurrentFolder() != m_Folder)
            ::SetCurrentDirectoryW(m_Folder.c_str());
        // Overrides are process-wide; a test that failed before its tear-down may leave one set.
        ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        if (m_KeepRelease)
            vek::GetWorkingRelease() = m_Release;
    }

private:
    std::map<std::wstring, std::wstring> m_Environment;
    std::wstring m_Folder;
    std::wstring m_Release;
    bool m_KeepRelease = false;
};

// The number of this process's threads on the Unix side under Wine (the entries of /proc/self/task,
// which is drive Z: there), or -1 where there is no such folder.
int UnixThreads()
{
    WIN32_FIND_DATAW data;
    const CFindHandle find(::FindFirstFileW(L"Z:\\proc\\self\\task\\*", &data));
    if (!find)
        return -1;
    int n = 0;
    do
        n += data.cFileName[0] != L'.';
    while (::FindNextFileW(find.Get(), &data));
    return n;
}

// GoogleTest gives every thread that uses its per-thread state a watcher thread, which waits for the
// watched thread to end. A watcher of the main thread would still be waiting when the process
// exits, and 32-bit Wine then now and then dies on its Unix side (signal 11, no Windows exception,
// no output): the watcher, stopped by the exit, takes a signal while the C library is being torn
// down. A core shows the watcher in NtCurrentTeb -> pthread_getspecific and the main thread in
// exit(); a one-test program died so in 15 of 4,800 runs on a loaded host. Ending the watcher from
// outside is no cure: a thread stopped before its start is done holds the loader lock, and the
// exit then waits for it forever. So the tests run on a thread of their own, whose watcher ends by
// itself once that thread has ended, and the process exits when every thread that came since the
// start has ended, also on the Unix side.
struct TestRun {
    int argc;
    char** argv;
    int result = 1;
};

DWORD WINAPI RunTests(void* parameter)
{
    TestRun& run = *static_cast<TestRun*>(parameter);
    ::testing::InitGoogleTest(&run.argc, run.argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateRestorer);
    run.result = RUN_ALL_TESTS();
    return 0;
}

// Waits, for 5 s at the most, until the threads that were not there before have ended: the
// watchers, and any a test left running.
void AwaitThreadsSince(const std::set<DWORD>& before)
{
    const ULONGLONG deadline = ::GetTickCount64() + 5000;
    for (DWORD id : vek::test::ThreadIds()) {
        if (before.count(id) != 0)
            continue;
        const CKernelHandle thread(::OpenThread(SYNCHRONIZE, FALSE, id));
        if (!thread)
            continue;
        const ULONGLONG now = ::GetTickCount64();
        ::WaitForSingleObject(thread.Get(), now < deadline ? static_cast<DWORD>(deadline - now) : 0);
    }
    // A thread's handle is signalled before its Unix thread has finished.
    while (UnixThreads() > static_cast<int>(vek::test::ThreadIds().size()) && ::GetTickCount64() < deadline)
        ::Sleep(1);
}

}  // namespace

bool vek::test::FirstTestOfProcess() { return g_First; }

int main(int argc, char** argv)
{
    // A fault after the tests passed is rerun only where its frames show Wine's own exit code.
    vek::test::InstallBacktrace();
    const std::set<DWORD> before = vek::test::ThreadIds();
    TestRun run{argc, argv};
    {
        const CKernelHandle tests(::CreateThread(nullptr, 0, RunTests, &run, 0, nullptr));
        if (!tests) {
            RunTests(&run);
            return run.result;
        }
        ::WaitForSingleObject(tests.Get(), INFINITE);
    }
    AwaitThreadsSince(before);
    return run.result;
}
