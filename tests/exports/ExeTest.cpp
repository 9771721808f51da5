// The real VekTessarySerienummer.exe, started as its own process, as a user and other programs meet it.
#include "platform/Handle.h"
#include "tests/support/PeExports.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace vek {
namespace {

// Checks the built program from the outside, first its export table as read from the file, then
// the running process through its windows, the clipboard and the registry. The process tests share
// a fixture: a test writes the serial number under HKEY_LOCAL_MACHINE, Start launches the program
// and waits for its dialog, and PressOkAndWait closes it and judges the exit code. The order
// matters, because registry, clipboard and environment have to be in place before Start. TearDown
// ends a program that is still running and removes the key from both registry views, so the
// account running these tests needs write access to HKEY_LOCAL_MACHINE.
constexpr wchar_t kCaption[] = L"Vek Tessary 2020 Seriennummer";
constexpr wchar_t kKey[] = L"SOFTWARE\\Vekto\\Vek Tessary 2020";
// The dialog's text when the value is empty or the key does not exist; in both cases the clipboard
// has to stay as it was.
constexpr wchar_t kNoSerial[] = L"<Keine 2020 Serienummer gefunden>";

std::wstring ExePath() { return test::BuildFile(L"VekTessarySerienummer.exe"); }

TEST(ExportTable, NamesEveryLibraryOperation)
{
    // An empty list would make each expected name fail one by one, so the test stops here with a
    // single failure instead.
    const auto names = test::ReadExportNames(ExePath());
    ASSERT_FALSE(names.empty());
    std::vector<std::string> readable;
    // Members returning library strings carry the ABI tag; the name is what counts here.
    for (const auto& n : names) {
        std::string r = test::Demangle(n);
        // Erases each tag; 11 is the length of "[abi:cxx11]". For example
        // "vek::CCfgReader::Str[abi:cxx11](" becomes "vek::CCfgReader::Str(", which the list below
        // can match. Each pass shortens the string, so the loop ends.
        for (std::size_t at; (at = r.find("[abi:cxx11]")) != std::string::npos;)
            r.erase(at, 11);
        readable.push_back(r);
    }
    // Each entry is the beginning of a demangled name. One that stops at the opening parenthesis
    // accepts any parameter list, while one with its parameters written out pins down that
    // overload, as with the two forms of SetCentral. Exports that are not listed here do not fail
    // the test.
    const char* expected[] = {
        "vek::CCfgReader::CCfgReader()",
        "vek::CCfgReader::CCfgReader(wchar_t const*, int)",
        "vek::CCfgReader::~CCfgReader()",
        "vek::CCfgReader::Load(",
        "vek::CCfgReader::Clear()",
        "vek::CCfgReader::BuildIndex()",
        "vek::CCfgReader::JoinLines(",
        "vek::CCfgReader::GetValue(",
        "vek::CCfgReader::GetSection(",
        "vek::CCfgReader::GetSectionName(",
        "vek::CCfgReader::LoadRegistry()",
        "vek::CCfgReader::ReadRegistryKey(",
        "vek::CCfgReader::SetValueType(",
        "vek::CCfgReader::GetValueType(",
        "vek::CCfgReader::SetCentral(vek::CCfgReader*)",
        "vek::CCfgReader::SetCentral(vek::CCfgReader*, int)",
        "vek::CCfgReader::Delete()",
        "vek::CCfgReader::Str(",
        "vek::CCfgReader::GetSortedKeyArray(",
        "vek::CCfgReader::GetDataArray()",
        "vek::CCfgReader::Get_m_Data()",
        "vek::CCfgReader::Get_m_Central()",
        "vek::CCfgReader::Get_m_File()",
        "vek::CCfgReader::Get_m_FileType()",
        "vek::CCfgReader::Get_m_HasChanged()",
        "vek::CCfgReader::Get_m_HasVarPath()",
        "vek::CCfgReader::Get_m_IsInit()",
        "vek::CCfgReader::Get_m_IsLocked()",
        "vek::CCfgReader::Get_m_IsRegistry()",
        "vek::CCfgReader::Get_m_IsSavedInDrawing()",
        "vek::CCfgReader::Get_m_KeyIndex()",
        "vek::CCfgReader::Get_m_KeySortedIndex()",
        "vek::CCfgReader::Get_m_KeyStrings()",
        "vek::CCfgReader::Get_m_Original()",
        "vek::CCfgReader::Get_m_ReadOnly()",
        "vek::CCfgReader::Get_m_Timeout()",
        "vek::CCfgReader::Get_m_Types()",
        "vek::CCfgReader::Get_m_TypesIndex()",
        "vek::CCfgReader::Get_m_VariablesIndexArrays()",
        "vek::CCfgReader::Get_m_VariablesSortedIndexArrays()",
        "vek::CCfgReader::Get_m_VariablesStringArrays()",
        "vek::CCfgReader::IsInit()",
        "vek::CCfgReader::IsLocked()",
        "vek::CCfgReader::SetReadOnly(int)",
        "vek::CCfgReader::SetRegistryType(int)",
        "vek::CCfgReader::SetTimeout(int)",
        "vek::CCfgReader::GetRuntimeClass()",
        "vek::CCfgReader::SaveRegistry()",
        "vek::CCfgReader::WriteRegistrySection(",
        "vek::CCfgReader::HexToBytes(",
        "vek::CCfgReader::ConvertRegedit4(",
        "vek::CCfgReader::LoadFile()",
        "vek::CCfgReader::ParseText(",
        "vek::CCfgReader::Save()",
        "vek::CCfgReader::GetIntValue(",
        "vek::CCfgReader::SetValue(",
        "vek::CCfgReader::SetIntValue(",
        "vek::CCfgReader::AddEntry(",
        "vek::CCfgReader::ShiftLineIndices(",
        "vek::CCfgReader::SetSaveToDrawing(int)",
        "vek::CCfgReader::WriteToDrawing()",
        "vek::CCfgReader::MakeDrawingConfigName(",
        "vek::CFullCfg::CFullCfg()",
        "vek::CFullCfg::~CFullCfg()",
        "vek::CFullCfg::IsInit()",
        "vek::CFullCfg::Get_m_cfgFile()",
        "vtable for vek::CFullCfg",
        "vek::GetCentralAppDir(wchar_t*)",
        "vek::GetCentralAppDir(wchar_t*, int)",
        "vek::GetCentralRAppDir(wchar_t*, int)",
        "vek::GetLocalAppDir(wchar_t*)",
        "vek::GetLocalAppDir(wchar_t*, int)",
        "vek::GetLocalRAppDir(wchar_t*)",
        "vek::GetLocalRAppDir(wchar_t*, int)",
        "vek::SetOwnModule(",
        "vek::SetAcadVersion(",
        "GetAcadDirs",
        "GetAcadRoamableDirs",
        "GetAcadDirs2004",
        "GetAcadDirs2024",
        "GetAcadRoamableDirs2007",
        "GetAcadRoamableDirs2024",
        "vek::CXMLHelpers::GetDocumentFromBuffer(",
        "vek::CXMLHelpers::GetDocumentFromFile(",
        "vek::CXMLHelpers::GetNewDocument(",
        "vek::CXMLHelpers::GetNode(",
        "vek::CXMLHelpers::GetNodeName(",
        "vek::CXMLHelpers::GetNodeText(",
        "vek::CXMLHelpers::GetAttribute(",
        "vek::CXMLHelpers::GetAttributeValue(",
        "vek::CXMLHelpers::GetNewNode(",
        "vek::CXMLHelpers::GetNewNodeFromXMLString(",
        "vek::CXMLHelpers::GetNewAttribute(",
        "vek::CXMLHelpers::AddAttributeNode(",
        "vek::CXMLHelpers::AddAttributeNodes(",
        "vek::CXMLHelpers::AddChildNode(",
        "vek::CXMLHelpers::GetAllNodes(",
        "vek::CXMLHelpers::CNodeResultArray::CNodeResultArray(",
        "vek::CXMLHelpers::CNodeResultArray::Release()",
        "vtable for vek::CXMLHelpers::CNodeResultArray",
        "vek::CCfgReader::GetPathWithoutVars(",
        "vek::GetLocalConfigDir(wchar_t*)",
        "vek::GetLocalRConfigDir(wchar_t*)",
        "vek::GetDirValue(wchar_t const*, wchar_t*)",
        "vek::GetAutoCADAppDataDir(",
        "vek::GetAcadSupportPath(vek::CArray<std::__cxx11::basic_string<wchar_t, std::char_traits<wchar_t>, std::allocator<wchar_t> > >&)",
        "vek::GetAcadSupportPath(vek::CArray<std::__cxx11::basic_string<wchar_t, std::char_traits<wchar_t>, std::allocator<wchar_t> > >&, int)",
        "vek::AcadFindFile(wchar_t const*)",
        "vek::AcadFindFile(wchar_t const*, ",
        "vek::GetAcadKey(",
        "vek::GetAcadProfileKey(",
        "vek::GetAcadExe(std::__cxx11::basic_string<wchar_t, std::char_traits<wchar_t>, std::allocator<wchar_t> >&)",
        "vek::GetAcadExe(std::__cxx11::basic_string<wchar_t, std::char_traits<wchar_t>, std::allocator<wchar_t> >&, wchar_t const*)",
        "vek::GetAcadDir(",
        "vek::IsAutoCADLT()",
        "vek::___GetACReleases(",
        "vek::GetACReleases(int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int*&",
        "vek::GetACRReleases(int&, int&, int*&",
        "vek::GetACRReleases(int&, int&, int&, int&, int&, int&, int&, int*&",
        "vtable for vek::CCfgReader",
        "vek::CObject::GetRuntimeClass()",
    };
    for (const char* e : expected) {
        // rfind with position 0 can match only at the start of the string, so this is a
        // starts-with test and a name that merely contains the entry further on does not count.
        const bool found = std::any_of(readable.begin(), readable.end(),
                                       [&](const std::string& r) { return r.rfind(e, 0) == 0; });
        // EXPECT rather than ASSERT, so one run reports every missing name.
        EXPECT_TRUE(found) << "not exported: " << e;
    }
}

// Starts the program, waits for its dialog, and ends it with OK.
class RunningProgram : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so a test may leave at any point without leaving the program
    // or the key behind. Results are ignored because the key may well be absent in either view.
    void TearDown() override
    {
        // A handle is still held when PressOkAndWait was not reached or timed out.
        // TerminateProcess returns before the process is gone, hence the wait after it.
        if (m_Process) {
            ::TerminateProcess(m_Process.Get(), 1);
            ::WaitForSingleObject(m_Process.Get(), 5000);
        }
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_64KEY, 0);
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_32KEY, 0);
    }

    static void SetSerial(const wchar_t* value, REGSAM view)
    {
        CRegKey key;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS | view,
                                                   nullptr, key.Put(), nullptr));
        if (value != nullptr) {
            ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(key.Get(), L"ACA OEM Serial Number", 0, REG_SZ,
                                                      reinterpret_cast<const BYTE*>(value),
                                                      static_cast<DWORD>((wcslen(value) + 1) * 2)));
        }
    }

    // Returns null both when the process could not be created and when no window with the caption
    // came up within 20 seconds. In the second case m_Process is already set, so TearDown can
    // still end the program.
    HWND Start()
    {
        // CreateProcessW may write into its command line, so it gets a modifiable string. The
        // quotes keep a path with blanks together as one argument.
        std::wstring cmd = L"\"" + ExePath() + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!::CreateProcessW(ExePath().c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return nullptr;
        // m_Process owns the process handle from here on; the thread handle is not needed and is
        // closed at once.
        m_Process.Reset(pi.hProcess);
        ::CloseHandle(pi.hThread);
        m_Pid = pi.dwProcessId;
        return test::WaitForWindow(kCaption, 20000);
    }

    // Presses OK; true when the program then ended by itself with exit code 0.
    bool PressOkAndWait(HWND hwnd)
    {
        ::PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
        // The message is posted, so the program handles it after the call has returned, and this
        // wait is what sees the program end. On a timeout the handle stays in m_Process for
        // TearDown.
        if (::WaitForSingleObject(m_Process.Get(), 10000) != WAIT_OBJECT_0)
            return false;
        // Starts as 1 so that a failed query cannot pass for exit code 0.
        DWORD code = 1;
        ::GetExitCodeProcess(m_Process.Get(), &code);
        // The process has ended, so TearDown must find nothing to terminate, and a test may call
        // Start again.
        m_Process.Reset();
        return code == 0;
    }

    CKernelHandle m_Process;
    DWORD m_Pid = 0;
};

// Each case is a full run of the program: both views are cleared, the case's values are written,
// the clipboard gets a known text, and then the dialog and the clipboard are compared.
TEST_F(RunningProgram, ShowsAndCopiesTheNumberOfItsView)
{
    // The program reads the 64-bit view, also as a 32-bit program.
    const bool win64 = test::Is64BitWindows();
    struct Case {
        const char* what;
        const wchar_t* value64;  // null: no key in that view
        const wchar_t* value32;
        // Expected text of the dialog control. A number present only in the 32-bit view counts as
        // not found on 64-bit Windows; on 32-bit Windows the same write lands in the only view and
        // is shown.
        std::wstring shown;
        // "sentinel" means that the program must not have touched the clipboard.
        std::string clipboard;
    };
    // On a 32-bit Windows there is one view, written last here.
    const Case cases[] = {
        {"number", L"VT-2020-0042", nullptr, L"VT-2020-0042", "VT-2020-0042"},
        {"empty value", L"", nullptr, kNoSerial, "sentinel"},
        {"no key", nullptr, nullptr, kNoSerial, "sentinel"},
        {"32-bit view only", nullptr, L"VT-32", win64 ? kNoSerial : L"VT-32", win64 ? "sentinel" : "VT-32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_64KEY, 0);
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_32KEY, 0);
        if (c.value64 != nullptr)
            SetSerial(c.value64, KEY_WOW64_64KEY);
        if (c.value32 != nullptr)
            SetSerial(c.value32, KEY_WOW64_32KEY);
        // Set before the start, so that an untouched clipboard can be recognised and a number
        // copied in the previous case cannot pass for this one's.
        ASSERT_TRUE(test::SetClipboardAnsi("sentinel"));

        HWND hwnd = Start();
        ASSERT_NE(nullptr, hwnd) << "the dialog did not appear";
        EXPECT_EQ(c.shown, test::ControlText(::GetDlgItem(hwnd, 1000)));
        std::string got;
        ASSERT_TRUE(test::GetClipboardAnsi(got));
        EXPECT_EQ(c.clipboard, got);
        // True for the case with a number in the 64-bit view; the second condition leaves out the
        // empty value. The file name carries architecture and Windows kind, so runs of different
        // builds do not overwrite each other's picture.
        if (c.value64 != nullptr && *c.value64 != L'\0') {
            const std::wstring arch = std::wstring(test::ArchName()) + (win64 ? L"-win64" : L"-win32");
            test::SaveScreenshot(hwnd, test::TestOutputFolder() + L"\\program-" + arch + L".bmp");
        }
        // The program has to be gone before the next case, since Start finds the dialog by its
        // caption and could otherwise pick up the old window.
        EXPECT_TRUE(PressOkAndWait(hwnd));
    }
}

TEST_F(RunningProgram, SystemMenuCommandOpensTheAboutBox)
{
    // No serial number is written here, so the dialog also has to work without one.
    HWND hwnd = Start();
    ASSERT_NE(nullptr, hwnd);
    ::PostMessageW(hwnd, WM_SYSCOMMAND, 0x0010, 0);
    HWND about = test::WaitForWindow(L"Informationen zu VekTessarySerienummer", 10000);
    ASSERT_NE(nullptr, about);
    ::PostMessageW(about, WM_COMMAND, IDOK, 0);
    // The posted OK is handled later by the program itself, so the test waits for the box to
    // disappear before it goes on with the main dialog.
    EXPECT_TRUE(test::WaitForWindowGone(about, 10000));
    ::ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_TRUE(::IsIconic(hwnd));
    ::ShowWindow(hwnd, SW_RESTORE);
    EXPECT_TRUE(PressOkAndWait(hwnd));
}

// A module loaded into the running program links the program's import library and calls the
// library through its exports.
TEST_F(RunningProgram, LoadedModuleCallsTheExports)
{
    // This number has to come back as the value line in the module's report further down.
    SetSerial(L"VT-HOSTED", KEY_WOW64_64KEY);
    test::TempDir dir;
    const std::wstring out = dir.File(L"client.txt");
    ::SetEnvironmentVariableW(L"VEK_CLIENT_OUT", out.c_str());
    // A new process receives a copy of its parent's environment. The variable therefore has to be
    // set before Start, and it can be removed as soon as Start returns.
    HWND hwnd = Start();
    ::SetEnvironmentVariableW(L"VEK_CLIENT_OUT", nullptr);
    ASSERT_NE(nullptr, hwnd);

    const std::wstring dll = test::BuildFile(L"tests\\exports\\export_client.dll");
    // Counts the terminating null, because LoadLibraryW reads the path up to it.
    const SIZE_T bytes = (dll.size() + 1) * sizeof(wchar_t);
    // The path is read inside the other process, where a pointer into this one means nothing, so
    // it is copied into memory allocated there.
    void* remote = ::VirtualAllocEx(m_Process.Get(), nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(nullptr, remote);
    ASSERT_TRUE(::WriteProcessMemory(m_Process.Get(), remote, dll.c_str(), bytes, nullptr));
    // LoadLibraryW takes one pointer and so can serve as a thread routine. Its address found here
    // holds in the program as well, because Windows maps kernel32.dll at the same place in
    // processes of the same bitness; test and program therefore have to be built for the same
    // architecture.
    auto* load = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
    CKernelHandle thread(::CreateRemoteThread(m_Process.Get(), nullptr, 0, load, remote, 0, nullptr));
    ASSERT_TRUE(thread);
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(thread.Get(), 20000));
    // The thread's exit code is what LoadLibraryW returned, cut to 32 bits; zero stands for a
    // failed load.
    DWORD loaded = 0;
    ::GetExitCodeThread(thread.Get(), &loaded);
    ASSERT_NE(0u, loaded) << "the module did not load into the program";

    std::string text;
    // The report may appear only after the load has returned. A missing or empty file gives empty
    // text and is tried again, up to 200 times 50 ms, about 10 seconds.
    for (int i = 0; i < 200 && text.empty(); ++i) {
        std::ifstream f(out.c_str(), std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        if (text.empty())
            ::Sleep(50);
    }
    // The whole report is compared, so the order of its lines counts; the file was read as binary,
    // so line ends count too.
    EXPECT_EQ("IsInit=1\nm_IsRegistry=257\nGetValue=1\nvalue=VT-HOSTED\nclass=CCfgReader\nStr=null\nJoinLines=12\n"
              "owner=main module\nCFullCfg=0\nLocalConfigDir=set\nGetAcadKey=\nGetAcadSupportPath=0\nAcadFindFile=0\n"
              "GetAcadDirs2020=0\nGetDocumentFromBuffer=1\n",
              text);
    ::VirtualFreeEx(m_Process.Get(), remote, 0, MEM_RELEASE);
    // Comes after the memory is freed, because it gives up the process handle which VirtualFreeEx
    // needs.
    EXPECT_TRUE(PressOkAndWait(hwnd));
}

}  // namespace
}  // namespace vek
