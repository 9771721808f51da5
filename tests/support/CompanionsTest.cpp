// The stand-in companion modules are as safe to call from many threads as the modules they
// stand for: a list they hand out stays put while other threads ask for it.
#include "platform/Handle.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vek::test {
namespace {

using ExtraVariablesFn = void (*)(wchar_t*, const wchar_t**, int*);
using GetInstallerFn = long long (*)();

// Zero-terminated texts up to the empty one.
std::vector<std::wstring> Texts(const wchar_t* p)
{
    // Each step passes a text and its terminator, so "a\0b\0\0" gives a and b. An empty text
    // cannot be an entry: it is the end mark.
    std::vector<std::wstring> texts;
    for (; *p != L'\0'; p += texts.back().size() + 1)
        texts.emplace_back(p);
    return texts;
}

TEST(HostPluginStandIn, SixteenThreadsAtOnceGetTheSameList)
{
    TempDir dir;
    WriteBytes(dir.File(L"vars.txt"), "%One%=C:\\Eins\r\n%Two Words%=D:\\Zwei\\Drei\r\nno equals sign\r\n%\xc3\x84%=E:\\\xc3\xa4\r\n");
    ::SetEnvironmentVariableW(L"VEK_HOSTPLUGIN_VARS", dir.File(L"vars.txt").c_str());
    CModule module(::LoadLibraryW(BuildFile(L"companions\\hostplugin\\HostPluginSetup.dll").c_str()));
    ASSERT_TRUE(module);
    auto getInstaller = reinterpret_cast<GetInstallerFn>(
        reinterpret_cast<void*>(::GetProcAddress(module.Get(), "?GetInstaller@@YA_JXZ")));
    ASSERT_NE(nullptr, getInstaller);

    const std::vector<std::wstring> names{L"%One%", L"%Two Words%", L"%\u00c4%"};
    const std::vector<std::wstring> values{L"C:\\Eins", L"D:\\Zwei\\Drei", L"E:\\\u00e4"};
    constexpr int kThreads = 16;
    constexpr int kRounds = 200;
    // Start gate: each thread counts itself in and spins until the last one has, so the first
    // calls fall together.
    std::atomic<int> waiting{kThreads};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            for (int r = 0; r < kRounds; ++r) {
                auto table = reinterpret_cast<void* const*>(static_cast<std::uintptr_t>(getInstaller()));
                auto query = reinterpret_cast<ExtraVariablesFn>(table[43]);
                int size = 0;
                const wchar_t* first = nullptr;
                // Without a buffer the call gives the size needed; the second call fills one. Both
                // must give the same pointer for the values, which is the list staying put.
                query(nullptr, &first, &size);
                // One more element than the size, all zero, so Texts finds an end even when size
                // is 0.
                std::vector<wchar_t> buffer(static_cast<std::size_t>(size > 0 ? size : 0) + 1, L'\0');
                const wchar_t* second = nullptr;
                query(buffer.data(), &second, &size);
                if (first != second || Texts(buffer.data()) != names || Texts(second) != values)
                    wrong.fetch_add(1);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(0, wrong.load()) << "calls that saw another list than the file's";

    // A short buffer receives only what fits.
    auto table = reinterpret_cast<void* const*>(static_cast<std::uintptr_t>(getInstaller()));
    auto query = reinterpret_cast<ExtraVariablesFn>(table[43]);
    wchar_t shortBuffer[8];
    // The '#' fill shows where writing stopped: with room for 3 of "%One%", "%On" arrives and
    // element 3 stays '#'. No terminator is added.
    std::fill(std::begin(shortBuffer), std::end(shortBuffer), L'#');
    int size = 3;
    query(shortBuffer, nullptr, &size);
    EXPECT_EQ(L"%On", std::wstring(shortBuffer, 3));
    EXPECT_EQ(L'#', shortBuffer[3]);
}

}  // namespace
}  // namespace vek::test
