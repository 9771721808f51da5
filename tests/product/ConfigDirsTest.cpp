/*
 * Checks where two products find their configuration folder: first an environment variable, then
 * registry values of the user and of the machine, then the roaming data folder, and last the
 * folder of the running program. The tests plant sources in the registry and the environment and
 * compare the returned path with the one the strongest usable source gives. A folder taken from
 * the user's own setting is also put into the process environment and answers later calls, so the
 * order of calls matters and tests with several cases must clear what an earlier case left. The
 * last test instead runs a copied vekinfo.exe to see from which places GetDirValue loads its
 * reader module.
 */
#include "product/ConfigDirs.h"

#include "tests/support/Process.h"
#include "tests/support/RegistryFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

// Values under these two keys are planted in the 32-bit registry view, so the resolution has to
// look there whatever the bitness of the program.
constexpr wchar_t kMain[] = L"Software\\Vekto\\Vek Tessary 2020";
constexpr wchar_t kPirk[] = L"Software\\Vekto\\Vek Pirk 2020";
// This variable outranks the registry, and the resolution itself fills it from the user's Config
// value.
constexpr wchar_t kVar[] = L"VekTessary_2020_CFG_L";

// Gives an empty string for a variable that is unset, empty or too long. On success the call
// returns the length without the terminator, otherwise the size it needs, so a result below 1024
// means the text is complete; 1023 characters are the longest that fit.
std::wstring Env(const wchar_t* name)
{
    wchar_t buf[1024];
    const DWORD n = ::GetEnvironmentVariableW(name, buf, 1024);
    return n != 0 && n < 1024 ? std::wstring(buf, n) : std::wstring();
}

// Folder of the running test program with its trailing backslash, which the + 1 keeps:
// C:\\t\\a.exe gives C:\\t\\. This is the last resort of both resolutions.
std::wstring OwnFolder()
{
    wchar_t path[MAX_PATH];
    const std::wstring p(path, ::GetModuleFileNameW(nullptr, path, MAX_PATH));
    return p.substr(0, p.rfind(L'\\') + 1);
}

// The environment belongs to the whole process, so SetUp brings the variables the resolution reads
// to a known state before each test of this fixture: both overrides unset, AppData at a fixed
// path.
class ConfigDirs : public test::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        ::SetEnvironmentVariableW(kVar, nullptr);
        ::SetEnvironmentVariableW(L"VekPirk_2020_CFG_L", nullptr);
        ::SetEnvironmentVariableW(L"AppData", L"C:\\Users\\u\\AppData\\Roaming");
    }
    // Static and without parameters, so that the case tables can hold it as a plain function
    // pointer next to Pirk. The path is copied into a string before the local buffer goes out of
    // scope.
    static std::wstring Main()
    {
        wchar_t buf[260];
        return GetLocalConfigDir(buf);
    }
    static std::wstring Pirk()
    {
        wchar_t buf[260];
        return GetLocalRConfigDir(buf);
    }
};

TEST_F(ConfigDirs, MainProductStepByStep)
{
    // From the last step back to the first, each added source takes over.
    ::SetEnvironmentVariableW(L"AppData", nullptr);
    EXPECT_EQ(OwnFolder() + L"Config\\", Main());
    ::SetEnvironmentVariableW(L"AppData", L"C:\\Users\\u\\AppData\\Roaming");
    EXPECT_EQ(L"C:\\Users\\u\\AppData\\Roaming\\Vekto\\Vek Tessary 2020\\Config\\", Main());
    // The value is a plain REG_SZ, so the percent variable is expanded by the resolution and not
    // because of the value's type. To this source just Config is appended, since the product
    // folders are already part of it.
    PutString(HKEY_LOCAL_MACHINE, kMain, L"AppData", L"%AppData%\\Vekto\\Vek Tessary 2020", REG_SZ, RegView::Bits32);
    EXPECT_EQ(L"C:\\Users\\u\\AppData\\Roaming\\Vekto\\Vek Tessary 2020\\Config\\", Main());
    // A null name is the key's default value. It outranks the AppData value in the same machine
    // key.
    PutString(HKEY_LOCAL_MACHINE, kMain, nullptr, L"D:\\Install", REG_SZ, RegView::Bits32);
    EXPECT_EQ(L"D:\\Install\\Config\\", Main());
    // The user's default value in turn outranks the machine's.
    PutString(HKEY_CURRENT_USER, kMain, nullptr, L"E:\\UserBase", REG_SZ, RegView::Bits32);
    EXPECT_EQ(L"E:\\UserBase\\Config\\", Main());
    EXPECT_EQ(L"", Env(kVar)) << "only the user's setting is put into the environment";
    // Unlike the base folders, this value is the configuration folder itself: a separator is
    // added, but no Config below it. The variable receives the finished form with the separator.
    PutString(HKEY_CURRENT_USER, kMain, L"Config", L"E:\\Team\\Cfg", REG_SZ, RegView::Bits32);
    EXPECT_EQ(L"E:\\Team\\Cfg\\", Main());
    EXPECT_EQ(L"E:\\Team\\Cfg\\", Env(kVar));
    // From now on the environment answers, and the registry is not read.
    PutString(HKEY_CURRENT_USER, kMain, L"Config", L"F:\\Changed", REG_SZ, RegView::Bits32);
    EXPECT_EQ(L"E:\\Team\\Cfg\\", Main());
    ::SetEnvironmentVariableW(kVar, L"D:\\Cfg");
    EXPECT_EQ(L"D:\\Cfg\\", Main());
    // A variable too long for the path buffer counts as unset.
    ::SetEnvironmentVariableW(kVar, std::wstring(300, L'x').c_str());
    // The registry value changed further up comes through only now, because the variable no longer
    // answers and the registry is read again.
    EXPECT_EQ(L"F:\\Changed\\", Main());
}

TEST_F(ConfigDirs, PirkProductStepByStep)
{
    const wchar_t* shell = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    EXPECT_EQ(L"", Pirk()) << "without a Shell Folders key there is nothing";
    // The bare key without any value is enough to get from an empty answer to the program's own
    // folder.
    PutKey(HKEY_CURRENT_USER, shell, RegView::Bits32);
    EXPECT_EQ(OwnFolder() + L"Config\\", Pirk());
    // For this product the data folder comes from the Shell Folders key; the environment's
    // AppData, which SetUp has set to another path, is not what is returned.
    PutString(HKEY_CURRENT_USER, shell, L"AppData", L"C:\\Roam", REG_SZ, RegView::Bits32);
    EXPECT_EQ(L"C:\\Roam\\Vekto\\Vek Pirk 2020\\Config\\", Pirk());
    // Here the percent variable is expanded from the environment, so the result begins with the
    // path from SetUp and not with C:\\Roam from the Shell Folders key.
    PutString(HKEY_LOCAL_MACHINE, kPirk, L"AppData", L"%AppData%\\P", REG_SZ, RegView::Bits32);
    EXPECT_EQ(L"C:\\Users\\u\\AppData\\Roaming\\P\\Config\\", Pirk());
    // This product's user setting is named ConfigR. As with the main product it is taken as the
    // folder itself and put into the environment, under this product's own variable.
    PutString(HKEY_CURRENT_USER, kPirk, L"ConfigR", L"G:\\R", REG_SZ, RegView::Bits32);
    EXPECT_EQ(L"G:\\R\\", Pirk());
    EXPECT_EQ(L"G:\\R\\", Env(L"VekPirk_2020_CFG_L"));
}

// An empty value is no folder: the resolution moves on to the next source instead of giving a
// bare "Config\".
TEST_F(ConfigDirs, EmptyValuesMoveOnToTheNextSource)
{
    const wchar_t* shell = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    // One registry value to plant before the call; a null name means the key's default value.
    struct Value {
        HKEY root;
        const wchar_t* key;
        const wchar_t* name;
        const wchar_t* text;
    };
    struct Case {
        const char* what;
        std::vector<Value> values;
        std::wstring (*call)();
        std::wstring expected;
    };
    // Each row empties one source and expects the next one that has a value. Where the row plants
    // no second value, the answer comes from the AppData set in SetUp or from the program's own
    // folder.
    const Case cases[] = {
        {"main: user base folder", {{HKEY_CURRENT_USER, kMain, nullptr, L""}, {HKEY_LOCAL_MACHINE, kMain, L"AppData", L"C:\\M"}},
         Main, L"C:\\M\\Config\\"},
        {"main: machine first value", {{HKEY_LOCAL_MACHINE, kMain, nullptr, L""}, {HKEY_LOCAL_MACHINE, kMain, L"AppData", L"C:\\M"}},
         Main, L"C:\\M\\Config\\"},
        {"main: machine data folder", {{HKEY_LOCAL_MACHINE, kMain, L"AppData", L""}},
         Main, L"C:\\Users\\u\\AppData\\Roaming\\Vekto\\Vek Tessary 2020\\Config\\"},
        {"pirk: user base folder", {{HKEY_CURRENT_USER, kPirk, nullptr, L""}, {HKEY_LOCAL_MACHINE, kPirk, L"AppData", L"C:\\P"}},
         Pirk, L"C:\\P\\Config\\"},
        {"pirk: machine data folder", {{HKEY_LOCAL_MACHINE, kPirk, L"AppData", L""}, {HKEY_CURRENT_USER, shell, L"AppData", L"C:\\Roam"}},
         Pirk, L"C:\\Roam\\Vekto\\Vek Pirk 2020\\Config\\"},
        {"pirk: shell folder", {{HKEY_CURRENT_USER, shell, L"AppData", L""}}, Pirk, OwnFolder() + L"Config\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Values of the previous row could outrank those of this one, so both trees are removed
        // under both roots first. A key that does not exist makes the deletion fail, which is of
        // no consequence here.
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            ::RegDeleteTreeW(root, L"Software\\Vekto");
            ::RegDeleteTreeW(root, shell);
        }
        for (const Value& v : c.values)
            PutString(v.root, v.key, v.name, v.text, REG_SZ, RegView::Bits32);
        // No row plants Config or ConfigR, so nothing is put into the environment that would
        // answer for the next row, and the variables need no clearing in this loop.
        EXPECT_EQ(c.expected, c.call());
    }
}

// A source of 259 characters fits a path buffer, but not with its separator: it is no folder,
// and the resolution moves on to the next source as for a missing one. One character less fits.
TEST_F(ConfigDirs, ASourceTooLongForItsSeparatorMovesOn)
{
    // A buffer of 260 characters holds 259 and the terminator. The first text has 3 + 256 = 259
    // and would need 261 with separator and terminator; the second has 258 and needs exactly 260.
    const std::wstring tooLong = L"C:\\" + std::wstring(256, L'x'), longest = L"C:\\" + std::wstring(255, L'x');
    ASSERT_EQ(259u, tooLong.size());
    struct Case {
        const char* what;
        const wchar_t* variable;  // set to the text, when not null
        const wchar_t* key;       // else the user's value Config or ConfigR under this key
        const wchar_t* name;
        std::wstring (*call)();
        std::wstring next;  // what the next source gives
    };
    const Case cases[] = {
        {"main: variable", kVar, nullptr, nullptr, Main, L"E:\\Team\\Cfg\\"},
        {"main: user value", nullptr, kMain, L"Config", Main, L"E:\\UserBase\\Config\\"},
        {"pirk: variable", L"VekPirk_2020_CFG_L", nullptr, nullptr, Pirk, L"G:\\R\\"},
        {"pirk: user value", nullptr, kPirk, L"ConfigR", Pirk, L"G:\\PirkBase\\Config\\"},
    };
    for (const Case& c : cases) {
        // A user value accepted in one round is put into the environment and would answer first in
        // the next, so both variables are cleared at the start of each round, along with the
        // registry values.
        for (const std::wstring& text : {tooLong, longest}) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << text.size() << " characters");
            ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Vekto");
            ::SetEnvironmentVariableW(kVar, nullptr);
            ::SetEnvironmentVariableW(L"VekPirk_2020_CFG_L", nullptr);
            // These default values are the next source for the rows that test a user value: when
            // Config or ConfigR is too long, the answer comes from here with Config appended.
            PutString(HKEY_CURRENT_USER, kMain, nullptr, L"E:\\UserBase", REG_SZ, RegView::Bits32);
            PutString(HKEY_CURRENT_USER, kPirk, nullptr, L"G:\\PirkBase", REG_SZ, RegView::Bits32);
            if (c.variable != nullptr) {
                // In the rows that test a variable, the user's settings are the next source. They
                // are planted only here, because in the other rows that place belongs to the text
                // under test.
                PutString(HKEY_CURRENT_USER, kMain, L"Config", L"E:\\Team\\Cfg", REG_SZ, RegView::Bits32);
                PutString(HKEY_CURRENT_USER, kPirk, L"ConfigR", L"G:\\R", REG_SZ, RegView::Bits32);
                ::SetEnvironmentVariableW(c.variable, text.c_str());
            } else {
                PutString(HKEY_CURRENT_USER, c.key, c.name, text, REG_SZ, RegView::Bits32);
            }
            // The shorter text comes back with its separator, 259 characters in all; the longer
            // one must give way to the next source.
            EXPECT_EQ(text == longest ? text + L"\\" : c.next, c.call());
        }
    }
}

// Steps 3 to 5 append to their source: a source that fits, but not with what is appended, passes
// the resolution to the next step (down to the module's own folder), never to an empty answer.
// One character less fits.
TEST_F(ConfigDirs, AnOverLongStepPassesToTheNext)
{
    const std::wstring roaming = L"C:\\Users\\u\\AppData\\Roaming\\Vekto\\Vek Tessary 2020\\Config\\";
    // What is appended to the environment's data folder, 31 characters. The data path below is
    // therefore 259 - 31 = 228 characters long, and the base path 259 - 8 = 251, as the appended
    // Config folder takes 8 with its two separators.
    const std::wstring relative = L"\\Vekto\\Vek Tessary 2020\\Config\\";
    // With "\Config\" appended, 259 and 260 characters.
    const std::wstring base = L"E:\\" + std::wstring(248, L'b'), baseOver = base + L"b";
    // With the relative folder appended, 259 and 260 characters.
    const std::wstring data = L"C:\\" + std::wstring(259 - 3 - relative.size(), L'd'), dataOver = data + L"d";
    struct Case {
        const char* what;
        const wchar_t* userBase;     // the user key's default value, when not null
        const wchar_t* machineData;  // the machine's "AppData", when not null
        const wchar_t* appData;      // the environment's AppData (null: unset)
        std::wstring expected;
    };
    // Where a stronger source is expected to answer, the weaker ones hold different paths, so that
    // falling through one step too far changes the result. The row that should end at the
    // environment's folder sets AppData without the product folders, because that step appends
    // them itself.
    const Case cases[] = {
        {"user base folder at its limit", base.c_str(), L"C:\\M", roaming.c_str(), base + L"\\Config\\"},
        {"user base folder over it", baseOver.c_str(), L"C:\\M", roaming.c_str(), L"C:\\M\\Config\\"},
        {"user base folder over it, nothing more", baseOver.c_str(), nullptr, nullptr, OwnFolder() + L"Config\\"},
        {"machine data folder at its limit", nullptr, base.c_str(), roaming.c_str(), base + L"\\Config\\"},
        {"machine data folder over it", nullptr, baseOver.c_str(), L"C:\\Users\\u\\AppData\\Roaming", roaming},
        // An expansion that does not fit leaves the text as it was, which fits.
        {"machine data folder, over it once expanded", nullptr, L"%VEKLONGBASE%", roaming.c_str(), L"%VEKLONGBASE%\\Config\\"},
        {"environment data folder at its limit", nullptr, nullptr, data.c_str(), data + relative},
        {"environment data folder over it", nullptr, nullptr, dataOver.c_str(), OwnFolder() + L"Config\\"},
    };
    // The limit rows mean something only if the paths reach exactly 259 characters, so a changed
    // folder name stops the test here instead of quietly moving the boundary.
    ASSERT_EQ(259u, (base + L"\\Config\\").size());
    ASSERT_EQ(259u, (data + relative).size());
    ::SetEnvironmentVariableW(L"VEKLONGBASE", baseOver.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            ::RegDeleteTreeW(root, L"Software\\Vekto");
        ::SetEnvironmentVariableW(kVar, nullptr);
        ::SetEnvironmentVariableW(L"AppData", c.appData);
        // A null field leaves its source missing altogether, which is not the same as an empty
        // value.
        if (c.userBase != nullptr)
            PutString(HKEY_CURRENT_USER, kMain, nullptr, c.userBase, REG_SZ, RegView::Bits32);
        if (c.machineData != nullptr)
            PutString(HKEY_LOCAL_MACHINE, kMain, L"AppData", c.machineData, REG_SZ, RegView::Bits32);
        EXPECT_EQ(c.expected, Main());
        EXPECT_EQ(L"", Env(kVar)) << "only the user's setting is put into the environment";
    }
    ::SetEnvironmentVariableW(L"VEKLONGBASE", nullptr);
}

TEST_F(ConfigDirs, OwnBufferWhenNoneIsGiven)
{
    ::SetEnvironmentVariableW(kVar, L"D:\\Cfg\\");
    // Without a buffer the function returns one of its own, and both calls give the same address.
    // A caller that wants to keep the path has to copy it before the next such call. The folder
    // already ends in a separator and gets no second one.
    const wchar_t* own = GetLocalConfigDir(nullptr);
    EXPECT_STREQ(L"D:\\Cfg\\", own);
    EXPECT_EQ(own, GetLocalConfigDir(nullptr));
    wchar_t buf[260];
    // An empty or null name gives an empty string and not a null pointer; EXPECT_STREQ tells the
    // two apart.
    EXPECT_STREQ(L"", GetDirValue(L"", buf));
    EXPECT_STREQ(L"", GetDirValue(nullptr, buf));
}

// GetDirValue in a copy of vekinfo: the configuration-reader module beside it, in its Data
// folder, or nowhere.
TEST(DirValue, ThroughTheConfigurationReaderModule)
{
    struct Case {
        const char* what;
        const wchar_t* moduleAt;  // below the copy's folder; null: none
        const wchar_t* value;
    };
    const Case cases[] = {
        {"beside the module", L"Setrix.dll", L"value=C:\\Daten\\Projekte"},
        {"in its Data folder", L"Data\\Setrix.dll", L"value=C:\\Daten\\Projekte"},
        {"nowhere: no module is loaded by bare name", nullptr, L"value="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Created anew for each case, so a module copied for one case cannot be found in the next.
        test::TempDir dir;
        const std::wstring cfg = dir.File(L"cfg");
        ::CreateDirectoryW(cfg.c_str(), nullptr);
        // The reader is to find this entry through the folder named in the environment variable,
        // which is set in this process for the child to take over.
        test::WriteBytes(cfg + L"\\Ordner.ini", "[Ordner]\r\nProjekte=C:\\Daten\\Projekte\r\n");
        ::SetEnvironmentVariableW(kVar, cfg.c_str());
        // The program is copied because the module is looked for relative to the program's folder;
        // in the copy's folder the test alone decides where a module lies.
        const std::wstring exe = dir.File(L"bin\\vekinfo.exe");
        ::CreateDirectoryW(dir.File(L"bin").c_str(), nullptr);
        ::CreateDirectoryW(dir.File(L"bin\\Data").c_str(), nullptr);
        ASSERT_TRUE(::CopyFileW(test::BuildFile(L"tools\\vekinfo.exe").c_str(), exe.c_str(), FALSE));
        if (c.moduleAt != nullptr) {
            ASSERT_TRUE(::CopyFileW(test::BuildFile(L"companions\\setrix\\setrix.dll").c_str(),
                                    dir.File(std::wstring(L"bin\\") + c.moduleAt).c_str(), FALSE));
        }
        // A module of that name in the child's current folder must not be picked up.
        const std::wstring current = dir.File(L"work");
        // Set up in every case, also the one with no module at its proper places: there the answer
        // has to stay empty although a usable module lies in the child's working folder.
        ASSERT_TRUE(::CreateDirectoryW(current.c_str(), nullptr));
        ASSERT_TRUE(::CopyFileW(test::BuildFile(L"companions\\setrix\\setrix.dll").c_str(),
                                (current + L"\\Setrix.dll").c_str(), FALSE));
        const auto r = test::RunProcess(exe, {L"dir-value", L"Projekte"}, 60000, current);
        EXPECT_EQ((std::vector<std::wstring>{c.value}), test::Lines(r.out));
        // A name missing from the file gives the same empty line with or without a module, so the
        // output alone does not tell a missing entry from a missing module.
        EXPECT_EQ((std::vector<std::wstring>{L"value="}),
                  test::Lines(test::RunProcess(exe, {L"dir-value", L"Missing"}, 60000, current).out));
        ::SetEnvironmentVariableW(kVar, nullptr);
    }
}

}  // namespace
}  // namespace vek
