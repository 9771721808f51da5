// The suites' main: GoogleTest, plus a listener that gives every test the process state the one
// before it started with. ctest runs each test in a fresh process, but a binary run whole shares
// one process, and a test that changes the environment, the current folder, the registry
// overrides or the working release would otherwise change what every later test sees.
#include "tests/support/TestMain.h"

#include "tests/support/Backtrace.h"

#include "acadkeys/AcadKeys.h"
#include "base/Win.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <map>
#include <set>
#include <string>

namespace {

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

// The ids of this process's threads.
std::set<DWORD> Threads()
{
    std::set<DWORD> ids;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ids;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == ::GetCurrentProcessId())
            ids.insert(entry.th32ThreadID);
    ::CloseHandle(snapshot);
    return ids;
}

// GoogleTest gives every thread that uses its per-thread state a watcher thread, which waits for the
// watched thread to end. The main thread's watcher is still waiting when the process exits, and
// 32-bit Wine then now and then dies on its Unix side (signal 11, no Windows exception, no output):
// the watcher, stopped by the exit, takes a signal while the C library is being torn down. A core
// shows the watcher in NtCurrentTeb -> pthread_getspecific and the main thread in exit(); a
// one-test program died so in 13 of 3,200 runs on a loaded host. The main thread's watcher is
// therefore made at the start, where it is the one thread that was not there before GoogleTest
// started, and ended before the process exits.
DWORD StartMainThreadsWatcher(const std::set<DWORD>& before)
{
    {
        // The trace stack is per-thread state: its first use on a thread starts the watcher.
        const ::testing::ScopedTrace trace(__FILE__, __LINE__, "");
    }
    DWORD watcher = 0;
    for (DWORD id : Threads()) {
        if (before.count(id) == 0) {
            if (watcher != 0)
                return 0;  // more than one new thread: none of them is known to be the watcher
            watcher = id;
        }
    }
    return watcher;
}

// Ends the watcher (it holds no lock while it waits) and waits until it is gone.
void EndWatcher(DWORD id)
{
    if (id == 0)
        return;
    const HANDLE thread = ::OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (thread == nullptr)
        return;
    if (::TerminateThread(thread, 0))
        ::WaitForSingleObject(thread, 5000);
    ::CloseHandle(thread);
}

}  // namespace

bool vek::test::FirstTestOfProcess() { return g_First; }

int main(int argc, char** argv)
{
    // A fault after the tests passed is rerun only where its frames show Wine's own exit code.
    vek::test::InstallBacktrace();
    const std::set<DWORD> before = Threads();
    ::testing::InitGoogleTest(&argc, argv);
    const DWORD watcher = StartMainThreadsWatcher(before);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateRestorer);
    const int result = RUN_ALL_TESTS();
    EndWatcher(watcher);
    return result;
}
