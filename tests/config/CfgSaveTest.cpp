// Saves that no failed call, kill or second saver turns into a missing, cut or shrunken file.
#include "config/CfgReader.h"
#include "platform/FileCalls.h"
#include "platform/FileReplace.h"
#include "platform/Handle.h"
#include "platform/Lock.h"
#include "tests/config/CfgTestSupport.h"
#include "tests/support/FileHolder.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vek {
namespace {

using test::FilesIn;
using test::Value;
using test::ReadBytes;
using test::WriteBytes;

// What a save may leave beside a file: its siblings and its lock.
std::vector<std::wstring> SaveLeftovers(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    for (const std::wstring& n : FilesIn(folder))
        if (n.starts_with(L"~vk") || n.ends_with(L".lock") || n.ends_with(L".tmp"))
            names.push_back(n);
    return names;
}

// Ends every failure a test asked the file calls for, also when the test stops early.
struct CallSeam {
    CallSeam() { ResetFileCalls(); }
    ~CallSeam() { ResetFileCalls(); }
};

const char* CallName(FileCall c)
{
    static const char* const names[] = {"open", "read", "lock", "create", "write",
                                        "flush", "set attributes", "set security", "rename", "delete"};
    return names[static_cast<int>(c)];
}

// The steps a failure of each kind of call is reported at: an open finds the file, reads what it
// holds now, or tells whether it can be replaced; the replaced file's security is read for the
// sibling, whose attributes are set before the rename and, where the system dropped them, again
// on the file after it.
const std::vector<StoreStep> kStepsOf[] = {
    {StoreStep::Open, StoreStep::Read, StoreStep::Replace},  // open
    {StoreStep::Read, StoreStep::Write},                     // read
    {StoreStep::Lock},                                       // lock
    {StoreStep::Write},                                      // create
    {StoreStep::Write},                                      // write
    {StoreStep::Write},                                      // flush
    {StoreStep::Write, StoreStep::Replace},                  // set attributes
    {StoreStep::Write},                                      // set security
    {StoreStep::Replace},                                    // rename
    {StoreStep::Write},                                      // delete: a stopped save's sibling
};

// Each call a save makes fails once, in turn: the save reports it, the file holds the old text or
// the new one, and the next save writes the new text and leaves nothing beside the file.
TEST(CfgSave, EveryCallOfASaveFailingInTurn)
{
    const CallSeam seam;
    test::TempDir dir;
    const std::wstring path = dir.File(L"fault.ini");
    const std::string before = "[S]\r\nk=old\r\n", after = "[S]\r\nk=new\r\n";
    WriteBytes(path, before);
    // A sibling that a stopped save of this file left, and one of another file, which stays.
    const std::wstring ours = dir.File(L"~vk" + SaveNameTag(FinalFilePath(path)) + L"_00000001.tmp");
    const std::wstring theirs = dir.File(L"~vk" + SaveNameTag(dir.File(L"other.ini")) + L"_00000001.tmp");
    const DWORD attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    const auto prepare = [&] {
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteBytes(path, before);
        ASSERT_TRUE(::SetFileAttributesW(path.c_str(), attributes));
        WriteBytes(ours, "[S]\r\nk=cu");
    };
    const auto changed = [&](CCfgReader& store) {
        ASSERT_EQ(1, store.IsInit());
        store.SetTimeout(0);  // a failed call is not tried again
        ASSERT_EQ(1, store.SetValue(L"S", L"k", L"new"));
    };
    WriteBytes(theirs, "x");

    long calls = 0;
    std::set<FileCall> kinds;
    {
        prepare();
        CCfgReader store(path.c_str(), 0);
        changed(store);
        ResetFileCalls();
        ASSERT_EQ(1, store.Save());
        calls = FileCallsMade();
        ASSERT_LE(calls, kMaxRecordedCalls);
        for (long i = 1; i <= calls; ++i)
            kinds.insert(FileCallKind(i));
        EXPECT_EQ(after, ReadBytes(path));
    }
    for (FileCall k : {FileCall::Open, FileCall::Read, FileCall::Lock, FileCall::Create, FileCall::Write,
                       FileCall::Flush, FileCall::SetAttributes, FileCall::SetSecurity, FileCall::Rename,
                       FileCall::Delete})
        EXPECT_EQ(1u, kinds.count(k)) << "a save made no " << CallName(k) << " call";

    for (long n = 1; n <= calls; ++n) {
        SCOPED_TRACE(testing::Message() << "call " << n << " of " << calls << " (" << CallName(FileCallKind(n))
                                        << ") fails");
        prepare();
        CCfgReader store(path.c_str(), 0);
        changed(store);
        ResetFileCalls();
        FailFileCallOnce(n);
        EXPECT_EQ(0, store.Save());
        EXPECT_EQ(static_cast<unsigned long>(ERROR_IO_DEVICE), store.GetSaveError());
        const StoreFailure failure = store.GetLastStoreError();
        EXPECT_EQ(static_cast<unsigned long>(ERROR_IO_DEVICE), failure.code);
        const std::vector<StoreStep>& steps = kStepsOf[static_cast<int>(FileCallKind(n))];
        EXPECT_NE(steps.end(), std::find(steps.begin(), steps.end(), failure.step))
            << "reported at step " << static_cast<int>(failure.step);
        const std::string now = ReadBytes(path);
        EXPECT_TRUE(now == before || now == after) << "the file holds \"" << now << "\"";
        ResetFileCalls();
        EXPECT_EQ(1, store.Save());
        EXPECT_EQ(StoreStep::None, store.GetLastStoreError().step);
        EXPECT_EQ(after, ReadBytes(path));
        EXPECT_EQ(attributes, ::GetFileAttributesW(path.c_str()) & (attributes | FILE_ATTRIBUTE_SYSTEM));
        EXPECT_EQ(std::vector<std::wstring>{theirs.substr(dir.Path().size() + 1)}, SaveLeftovers(dir.Path()));
    }
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Where the folder takes no new file (no sibling, no lock file), the file itself is locked and
// written in place; a missing file there cannot be made and fails with the folder's reason.
TEST(CfgSave, AFolderThatTakesNoNewFileIsWrittenInPlace)
{
    const CallSeam seam;
    test::TempDir dir;
    const std::wstring path = dir.File(L"closed.ini");
    WriteBytes(path, "[S]\r\nk=v\r\n");
    CCfgReader store(path.c_str(), 0);
    ASSERT_EQ(1, store.SetValue(L"S", L"k", L"new"));
    RefuseNewFiles(ERROR_ACCESS_DENIED);
    {
        // Another saver holds the file's range: the save waits its time out and writes nothing.
        DWORD error = 0;
        const CFileLock other = CFileLock::Take(FinalFilePath(path), 0, error);
        ASSERT_TRUE(other);
        EXPECT_TRUE(other.OnTheFile());
        store.SetTimeout(100);
        EXPECT_EQ(0, store.Save());
        EXPECT_EQ(static_cast<unsigned long>(ERROR_SHARING_VIOLATION), store.GetSaveError());
        EXPECT_EQ("[S]\r\nk=v\r\n", ReadBytes(path));
    }
    EXPECT_EQ(1, store.Save());
    EXPECT_EQ("[S]\r\nk=new\r\n", ReadBytes(path));

    CCfgReader fresh(dir.File(L"new.ini").c_str(), 0);
    ASSERT_EQ(1, fresh.SetValue(L"S", L"k", L"v"));
    EXPECT_EQ(0, fresh.Save());
    EXPECT_EQ(static_cast<unsigned long>(ERROR_ACCESS_DENIED), fresh.GetSaveError());
    fresh.Get_m_HasChanged() = 0;
    ResetFileCalls();
    EXPECT_EQ(std::vector<std::wstring>{L"closed.ini"}, FilesIn(dir.Path()));
}

// Every saver of a file finds the same lock: "<name>.lock" up to the longest name a folder holds,
// "~vk<tag>.lock" beyond, the same tag for every spelling of the path's case.
TEST(CfgSave, EverySaverFindsTheSameLock)
{
    test::TempDir dir;
    struct Case {
        std::size_t nameChars;
        bool own;  // "<name>.lock"
    };
    for (const Case& c : {Case{8, true}, Case{250, true}, Case{251, false}, Case{255, false}}) {
        SCOPED_TRACE(testing::Message() << "a name of " << c.nameChars << " characters");
        const std::wstring name = std::wstring(c.nameChars - 4, L'n') + L".ini";
        const std::wstring target = LongPathForm(dir.File(name));
        const std::wstring lockName = CFileLock::LockFileName(target);
        if (c.own) {
            EXPECT_EQ(target + L".lock", lockName);
        } else {
            EXPECT_EQ(LongPathForm(dir.File(L"~vk" + SaveNameTag(target) + L".lock")), lockName);
        }
        std::wstring upper = target;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](wchar_t ch) { return towupper(ch); });
        DWORD error = 0;
        {
            const CFileLock first = CFileLock::Take(target, 0, error);
            ASSERT_TRUE(first) << error;
            EXPECT_FALSE(first.OnTheFile());
            const CFileLock second = CFileLock::Take(upper, 50, error);
            EXPECT_FALSE(second);
            EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), error);
        }
        const CFileLock again = CFileLock::Take(upper, 0, error);
        EXPECT_TRUE(again) << "the lock stayed after its holder let go";
    }
    EXPECT_EQ(std::vector<std::wstring>{}, FilesIn(dir.Path()));
}

// A file that went, or was emptied, after the store loaded it gets everything the store holds.
TEST(CfgSave, AFileGoneOrEmptiedGetsAllTheStoreHolds)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"gone.ini");
    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "deleted" : "emptied");
        WriteBytes(path, "[S]\r\na=1\r\nb=2\r\n[T]\r\nt=1\r\n");
        CCfgReader store(path.c_str(), 0);
        if (deleted)
            ASSERT_TRUE(::DeleteFileW(path.c_str()));
        else
            WriteBytes(path, "");
        ASSERT_EQ(1, store.SetValue(L"S", L"c", L"3"));
        EXPECT_EQ(1, store.Save());
        EXPECT_EQ("[S]\r\nc=3\r\na=1\r\nb=2\r\n[T]\r\nt=1\r\n", ReadBytes(path));
    }
}

// A load that fails says where: reading the file, or the key it names; a load or save that
// succeeds after it clears the failure. A Save of a store not loaded keeps the load's failure.
TEST(CfgSave, ALoadsFailureKeepsItsStep)
{
    const CallSeam seam;
    test::TempDir dir;
    const std::wstring path = dir.File(L"load.ini");
    WriteBytes(path, "[S]\r\nk=v\r\n");
    CCfgReader store;
    long reads = 0;
    ResetFileCalls();
    ASSERT_EQ(1, store.Load(path.c_str()));
    for (long i = 1; i <= FileCallsMade(); ++i)
        if (FileCallKind(i) == FileCall::Read && reads == 0)
            reads = i;
    ASSERT_NE(0, reads) << "the load made no read";
    ResetFileCalls();
    FailFileCallOnce(reads);
    EXPECT_EQ(0, store.Load(path.c_str()));
    EXPECT_EQ(StoreStep::Read, store.GetLastStoreError().step);
    EXPECT_EQ(static_cast<unsigned long>(ERROR_IO_DEVICE), store.GetLastStoreError().code);
    EXPECT_EQ(0, store.Save());
    EXPECT_EQ(StoreStep::Read, store.GetLastStoreError().step);
    EXPECT_EQ(static_cast<unsigned long>(ERROR_IO_DEVICE), store.GetSaveError());
    ASSERT_EQ(1, store.Load(path.c_str()));
    EXPECT_EQ(StoreStep::None, store.GetLastStoreError().step);
    EXPECT_EQ(0ul, store.GetSaveError());

    // A key that is not there: the registry's own reason, not the thread's last error.
    CCfgReader key(L"HKEY_CURRENT_USER\\Software\\Vekto\\NoSuchStoreKey\\Below", 0);
    ::SetLastError(ERROR_IO_DEVICE);
    EXPECT_EQ(0, key.LoadRegistry());
    EXPECT_EQ(StoreStep::Open, key.GetLastStoreError().step);
    EXPECT_EQ(static_cast<unsigned long>(ERROR_FILE_NOT_FOUND), key.GetLastStoreError().code);
}

std::wstring SaveLoop() { return test::BuildFile(L"tests\\support\\save_loop.exe"); }

// Programs of our own saving one file at once, each its own keys, many rounds: every key is in
// the file with its last value, another program's section stays, and nothing is left beside it.
// Also where the file's name leaves no room for "<name>.lock", and where the folder takes no new
// file (the savers lock a range of the file itself).
TEST(CfgSave, SaversOfSeveralProgramsLoseNothing)
{
    test::TempDir dir;
    struct Case {
        const char* what;
        int savers;
        std::wstring name;
        const wchar_t* flags;
    };
    const Case cases[] = {
        {"two savers", 2, L"two.ini", L""},
        {"four savers", 4, L"four.ini", L""},
        {"four savers, a name of 255 characters", 4, std::wstring(251, L'l') + L".ini", L""},
        {"two savers, a folder that takes no new file", 2, L"closed.ini", L"c"},
    };
    constexpr long kRounds = 30, kKeys = 3;
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring sub = dir.File(std::wstring(1, static_cast<wchar_t>(L'a' + folder++)));
        ASSERT_TRUE(::CreateDirectoryW(sub.c_str(), nullptr));
        const std::wstring path = LongPathForm(sub + L"\\" + c.name);
        WriteBytes(path, "[Other]\r\no=1\r\n");
        std::vector<CKernelHandle> savers;
        for (int i = 0; i < c.savers; ++i) {
            savers.emplace_back(test::StartProcess(SaveLoop(), {path, L"Savers", L"p" + std::to_wstring(i) + L"_",
                                                                std::to_wstring(kKeys), std::to_wstring(kRounds),
                                                                c.flags},
                                                   DETACHED_PROCESS));
            ASSERT_TRUE(savers.back()) << "save_loop did not start";
        }
        for (CKernelHandle& p : savers) {
            ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(p.Get(), 60000));
            DWORD code = 0;
            ::GetExitCodeProcess(p.Get(), &code);
            EXPECT_EQ(0u, code) << "loads or saves failed";
        }
        CCfgReader check(path.c_str(), 0);
        ASSERT_EQ(1, check.IsInit());
        EXPECT_EQ(L"1", Value(check, L"Other", L"o"));
        for (int i = 0; i < c.savers; ++i)
            for (long k = 0; k < kKeys; ++k) {
                const std::wstring key = L"p" + std::to_wstring(i) + L"_" + std::to_wstring(k);
                EXPECT_EQ(std::to_wstring(kRounds), Value(check, L"Savers", key.c_str())) << test::WideToUtf8(key);
            }
        EXPECT_EQ(std::vector<std::wstring>{}, SaveLeftovers(sub));
    }
}

// A saving program killed at random instants, 200 times, four at a time, each over a file of
// 100,000 lines: the file is never missing or cut, and the next save removes what a killed one
// left beside it.
TEST(CfgSave, KilledSavesNeverLeaveTheFileMissingOrCut)
{
    constexpr int kLoops = 4, kKillsEach = 50;
    std::string body;
    for (int section = 0; section < 1000; ++section) {
        body += "[S" + std::to_string(section) + "]\r\n";
        for (int k = 1; k < 100; ++k)
            // Appended piece by piece: gcc 12 reads "k" + a temporary as an overlapping copy (-Wrestrict).
            body.append("k").append(std::to_string(k)).append("=value ").append(std::to_string(section * 100 + k)).append("\r\n");
    }
    static const std::string head = "[Kill]\r\nn0=";  // save_loop sets key n0
    // Whole: the head, the round's number, and every line after it as it was.
    const auto whole = [&](const std::string& bytes) {
        if (bytes.compare(0, head.size(), head) != 0)
            return false;
        std::size_t at = head.size();
        while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9')
            ++at;
        return at > head.size() && bytes.compare(at, std::string::npos, "\r\n" + body) == 0;
    };
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    test::TempDir dir;
    std::atomic<int> broken{0}, leftBehind{0}, started{0};
    std::vector<std::string> failures(kLoops);
    const auto loop = [&](int n) {
        std::mt19937 random(seed + static_cast<unsigned>(n));
        const std::wstring sub = dir.File(std::wstring(1, static_cast<wchar_t>(L'a' + n)));
        ::CreateDirectoryW(sub.c_str(), nullptr);
        const std::wstring path = sub + L"\\big.ini";
        WriteBytes(path, head + "0\r\n" + body);
        wchar_t name[64];
        swprintf(name, 64, L"Local\\vek-kill-%lu-%d", static_cast<unsigned long>(::GetCurrentProcessId()), n);
        const CKernelHandle saved(::CreateEventW(nullptr, FALSE, FALSE, name));
        for (int kill = 0; kill < kKillsEach; ++kill) {
            const CKernelHandle child(
                test::StartProcess(SaveLoop(), {path, L"Kill", L"n", L"1", L"0", L"o", name}, DETACHED_PROCESS));
            if (!child) {
                failures[n] = "save_loop did not start";
                return;
            }
            const HANDLE both[] = {saved.Get(), child.Get()};
            if (::WaitForMultipleObjects(2, both, FALSE, 30000) != WAIT_OBJECT_0) {
                ::TerminateProcess(child.Get(), 9);
                failures[n] = "save_loop never saved";
                return;
            }
            ++started;
            // Somewhere in the saves that follow the first one.
            ::Sleep(std::uniform_int_distribution<DWORD>(0, 80)(random));
            ::TerminateProcess(child.Get(), 9);
            ::WaitForSingleObject(child.Get(), INFINITE);
            if (!whole(ReadBytes(path)))
                ++broken;
            if (!SaveLeftovers(sub).empty())
                ++leftBehind;
        }
        CCfgReader last(path.c_str(), 0);
        if (last.SetValue(L"Kill", L"n0", L"999999") != 1 || last.Save() != 1 || !whole(ReadBytes(path)))
            failures[n] = "the save after the kills failed";
        else if (!SaveLeftovers(sub).empty())
            failures[n] = "the save after the kills left " + test::WideToUtf8(SaveLeftovers(sub).front());
    };
    std::vector<std::thread> loops;
    for (int n = 0; n < kLoops; ++n)
        loops.emplace_back(loop, n);
    for (std::thread& t : loops)
        t.join();
    for (const std::string& f : failures)
        EXPECT_EQ("", f);
    EXPECT_EQ(kLoops * kKillsEach, started.load());
    EXPECT_EQ(0, broken.load()) << "kills that left the file missing or cut";
    // Kills that fell inside a save's write: the test proves nothing without them.
    EXPECT_GT(leftBehind.load(), 0) << "no kill left a sibling or lock";
    std::printf("%d kills, %d of them left a sibling or lock\n", started.load(), leftBehind.load());
}

}  // namespace
}  // namespace vek
