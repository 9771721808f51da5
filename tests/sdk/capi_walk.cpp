// Calls every function of VekSupport.dll's C interface on the machine it runs on and prints one
// line per call: the call, its result code and what it gave (lists with every item, field, number
// and child). Built for both architectures; the x64 suite runs both builds on one prepared machine
// and compares what they print.
//   capi_walk.exe <folder with ACAD.cuix and store.ini>
#include "vek/VekSupport.h"
#include "base/Win.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The whole report is gathered here in call order and written in one go at the end of wmain. Two
// builds are compared by this text, so a line added or moved changes the report of both.
std::wstring g_Out;

void Line(const std::wstring& text)
{
    g_Out += text;
    g_Out += L'\n';
}

std::wstring Num(long long n)
{
    return std::to_wstring(n);
}

// A text call through a buffer of the size asked for, and again through one too small by one.
template <typename Call>
std::wstring Text(Call call)
{
    wchar_t buffer[1024] = L"";
    unsigned int size = 1024;
    const VEK_RESULT rc = call(buffer, &size);
    std::wstring out = L"rc=" + Num(rc) + L" text=\"" + buffer + L"\"";
    if (rc == VEK_OK && size > 1) {
        wchar_t small[1024];
        // wcslen does not count the terminator, so this is one character too few: "R23.1" needs 6
        // and gets 5. The report then shows the result code, what smallSize holds afterwards and
        // the content of the small buffer.
        unsigned int smallSize = static_cast<unsigned int>(wcslen(buffer));
        const VEK_RESULT short_rc = call(small, &smallSize);
        out += L" short=" + Num(short_rc) + L"/" + Num(smallSize) + L"/\"" + small + L"\"";
    }
    return out;
}

// With -1 as length the returned count includes the terminator: "ab" gives 3, and the resize at
// the end takes it back to 2. A failed conversion gives 0, for which one zero character is
// allocated and cut away again, so the result is empty.
std::wstring Widen(const char* utf8)
{
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
    out.resize(wcslen(out.c_str()));
    return out;
}

// The same for a UTF-8 twin: its bytes, shown as the text they are, and the byte counts.
template <typename Call>
std::wstring Text8(Call call)
{
    char buffer[2048] = "";
    unsigned int size = 2048;
    const VEK_RESULT rc = call(buffer, &size);
    std::wstring out = L"rc=" + Num(rc) + L" size=" + Num(size) + L" text=\"" + Widen(buffer) + L"\"";
    if (rc == VEK_OK && size > 1) {
        char small[2048];
        // The limit is taken from the size the first call wrote back, here in bytes, where Text
        // measures the text itself. An "ä" counts as two, not one.
        unsigned int smallSize = size - 1;
        const VEK_RESULT short_rc = call(small, &smallSize);
        out += L" short=" + Num(short_rc) + L"/" + Num(smallSize) + L"/\"" + Widen(small) + L"\"";
    }
    return out;
}

// The calling thread's last failure detail.
std::wstring Detail()
{
    VekErrorDetail d{};
    const VEK_RESULT rc = VekLastErrorDetail(&d);
    if (rc != VEK_OK)
        return L"detail rc=" + Num(rc);
    return L"detail result=" + Num(d.result) + L" function=" + d.function + L" step=\"" + d.step + L"\" object=\"" +
           d.object + L"\" system=" + Num(d.systemCode);
}

// Prints one line per item and goes down into its children, two spaces deeper each time. The top
// list is at depth 0 and children are opened from depths 0 to 2, so at most four levels appear.
// The child lists are closed here; the list passed in stays the caller's to close.
void WalkList(const std::wstring& indent, VekList list, int depth)
{
    // Still -1 if the call fails without writing, which shows in the report and keeps the loop
    // from running.
    int count = -1;
    const VEK_RESULT rc = VekListCount(list, &count);
    Line(indent + L"count rc=" + Num(rc) + L" n=" + Num(count));
    for (int i = 0; i < count; ++i) {
        std::wstring item = indent + L"[" + Num(i) + L"]";
        // Ends at the first field the item does not have. Another failure is written down with its
        // code and the next field is tried; 8 is only the upper limit.
        for (int field = 0; field < 8; ++field) {
            wchar_t buffer[1024] = L"";
            unsigned int size = 1024;
            const VEK_RESULT f = VekListGetField(list, i, field, buffer, &size);
            if (f == VEK_E_NO_MORE_ITEMS)
                break;
            item += L" f" + Num(field) + L"=" + Num(f) + L":\"" + buffer + L"\"";
        }
        for (int field = 0; field < 3; ++field) {
            int value = -99;
            const VEK_RESULT f = VekListGetNumber(list, i, field, &value);
            if (f == VEK_E_NO_MORE_ITEMS)
                break;
            item += L" n" + Num(field) + L"=" + Num(f) + L":" + Num(value);
        }
        wchar_t first[1024] = L"";
        unsigned int size = 1024;
        item += L" item=" + Num(VekListGetItem(list, i, first, &size)) + L":\"" + first + L"\"";
        char first8[2048] = "";
        unsigned int size8 = sizeof first8;
        item += L" item-u8=" + Num(VekListGetFieldU8(list, i, 0, first8, &size8)) + L":" + Num(size8);
        Line(item);
        VekList children = nullptr;
        if (depth < 3 && VekListGetChildren(list, i, &children) == VEK_OK) {
            WalkList(indent + L"  ", children, depth + 1);
            VekListClose(children);
        }
    }
    wchar_t past[8];
    unsigned int size = 8;
    // The last index is count - 1, so count is the first one outside; for an empty list that is 0.
    Line(indent + L"past-end rc=" + Num(VekListGetItem(list, count, past, &size)));
}

// A call that gives a list: its result, then the list.
template <typename Call>
void List(const std::wstring& what, Call call)
{
    VekList list = nullptr;
    const VEK_RESULT rc = call(&list);
    // The code is printed for a failing call too. Only a list that came with VEK_OK is walked and
    // closed, so the call passed in must open the list and leave the closing to this function.
    Line(what + L" rc=" + Num(rc));
    if (rc == VEK_OK) {
        WalkList(L"  ", list, 0);
        Line(L"  close rc=" + Num(VekListClose(list)));
    }
}

// Takes one store through open, listing, reading, a refused change, a reload and the discard, all
// on one handle. A store that cannot be opened gives one line and the function returns, so a
// missing key is part of the report and does not stop the run.
void Store(const std::wstring& path, int type)
{
    const std::wstring what = L"store " + path + L" " + Num(type);
    VekStore store = nullptr;
    const VEK_RESULT rc = VekCfgOpen(path.c_str(), type, &store);
    Line(what + L" open rc=" + Num(rc));
    if (rc != VEK_OK)
        return;
    int loaded = -1;
    Line(L"  loaded rc=" + Num(VekCfgIsLoaded(store, &loaded)) + L" " + Num(loaded));
    List(L"  sections", [&](VekList* l) { return VekCfgListSections(store, l); });
    // Opened a second time, because List has closed the one it printed. It stays open while the
    // entries of its sections are listed, and is closed after the last.
    VekList sections = nullptr;
    if (VekCfgListSections(store, &sections) == VEK_OK) {
        int n = 0;
        VekListCount(sections, &n);
        for (int i = 0; i < n; ++i) {
            wchar_t name[1024] = L"";
            unsigned int size = 1024;
            VekListGetItem(sections, i, name, &size);
            List(std::wstring(L"  entries [") + name + L"]",
                 [&](VekList* l) { return VekCfgListEntries(store, name, 1, l); });
        }
        VekListClose(sections);
    }
    Line(L"  get " + Text([&](wchar_t* b, unsigned int* s) { return VekCfgGet(store, L"\\", L"InstallDir", L"-", b, s); }));
    Line(L"  get-u8 " + Text8([&](char* b, unsigned int* s) { return VekCfgGetU8(store, "\\", "InstallDir", "-", b, s); }));
    List(L"  entries-u8 [Numbers]", [&](VekList* l) { return VekCfgListEntriesU8(store, "Numbers", VEK_CENTRAL_INCLUDE, l); });
    int number = -1;
    Line(L"  getint rc=" + Num(VekCfgGetInt(store, L"Numbers", L"Count", 7, 0, &number)) + L" " + Num(number));
    Line(L"  getflag rc=" + Num(VekCfgGetInt(store, L"Numbers", L"Flag", 0, 1, &number)) + L" " + Num(number));
    // Comes before the set below, which is the call meant to fail; without it the change would go
    // into the open store and Detail would have no fresh failure to show.
    Line(L"  read-only rc=" + Num(VekCfgSetReadOnly(store, 1)));
    Line(L"  refused rc=" + Num(VekCfgSet(store, L"Numbers", L"Count", L"1")));
    // No library call may come between the refused set and this one: Detail shows the thread's
    // last failure.
    Line(L"  " + Detail());
    Line(L"  timeout rc=" + Num(VekCfgSetTimeout(store, 0)));
    Line(L"  reload rc=" + Num(VekCfgReload(store)));
    Line(L"  loaded rc=" + Num(VekCfgIsLoaded(store, &loaded)) + L" " + Num(loaded));
    Line(L"  discard rc=" + Num(VekCfgDiscard(store)));
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fputs("usage: capi_walk <fixture folder>\n", stderr);
        return 2;
    }
    const std::wstring dir = argv[1];
    const std::wstring cuix = dir + L"\\ACAD.cuix";
    const auto toUtf8 = [](const std::wstring& text) {
        const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string out(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
        if (n > 0)
            ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
        out.resize(std::strlen(out.c_str()));
        return out;
    };

    Line(L"version " + Num(VekGetVersion()));
    Line(L"version-string " + Text([&](wchar_t* b, unsigned int* s) { return VekGetVersionString(b, s); }));
    Line(L"version-string-u8 " + Text8([&](char* b, unsigned int* s) { return VekGetVersionStringU8(b, s); }));
    Line(std::wstring(L"detail-before ") + Detail());
    for (VEK_RESULT code : {VEK_OK, VEK_E_NOT_FOUND, VEK_E_ACCESS_DENIED, VEK_E_INVALID_HANDLE, VEK_E_NO_MEMORY,
                            VEK_E_NOT_SUPPORTED, VEK_E_INVALID_ARG, VEK_E_MORE_DATA, VEK_E_NO_MORE_ITEMS, VEK_E_INTERNAL,
                            VEK_E_FAILED, 12345678}) {
        Line(L"error-text " + Num(code) + L" " +
             Text([&](wchar_t* b, unsigned int* s) { return VekErrorText(code, b, s); }));
        Line(L"error-text-u8 " + Num(code) + L" " +
             Text8([&](char* b, unsigned int* s) { return VekErrorTextU8(code, b, s); }));
    }
    int code = -1;
    const std::wstring edition8 = Text8([&](char* b, unsigned int* s) { return VekGetEditionU8(&code, b, s); });
    Line(L"edition-u8 " + edition8 + L" code=" + Num(code));
    Line(L"edition " + Text([&](wchar_t* b, unsigned int* s) { return VekGetEdition(&code, b, s); }) + L" code=" +
         Num(code));
    for (int year : {2017, 2020, 2024})
        for (int kind = VEK_FOLDER_CENTRAL; kind <= VEK_FOLDER_USER; ++kind)
            Line(L"folder " + Num(kind) + L" " + Num(year) + L" " +
                 Text([&](wchar_t* b, unsigned int* s) { return VekGetProductFolder(kind, year, b, s); }));
    for (int kind = VEK_FOLDER_CENTRAL; kind <= VEK_FOLDER_USER; ++kind)
        Line(L"folder-u8 " + Num(kind) + L" 2020 " +
             Text8([&](char* b, unsigned int* s) { return VekGetProductFolderU8(kind, 2020, b, s); }));
    for (const char* text : {"%VekTessary_2020%\\Daten", "%APPDATA%\\x\xc3\xa4", ""})
        Line(L"expand-u8 \"" + Widen(text) + L"\" " +
             Text8([&](char* b, unsigned int* s) { return VekExpandPathU8(text, b, s); }));
    for (const wchar_t* text : {L"%VekTessary_2020%\\Daten", L"%APPDATA%\\x", L"%VekPirk_2020_U%", L"%Unknown%\\y", L""})
        Line(std::wstring(L"expand \"") + text + L"\" " +
             Text([&](wchar_t* b, unsigned int* s) { return VekExpandPath(text, b, s); }));
    for (int choice : {0, 1})
        for (const std::wstring& path : {dir + L"\\Tessary\\Daten", dir})
            Line(L"portable " + Num(choice) + L" \"" + path + L"\" " +
                 Text([&](wchar_t* b, unsigned int* s) { return VekPortablePath(path.c_str(), choice, b, s); }));

    for (const wchar_t* release : {static_cast<const wchar_t*>(nullptr), L"R23.1", L"R99.9"})
        List(std::wstring(L"products ") + (release ? release : L"(working)"),
             [&](VekList* l) { return VekAcadListProducts(release, l); });
    Line(L"working " + Text([](wchar_t* b, unsigned int* s) { return VekAcadGetWorkingRelease(b, s); }));
    Line(L"working-u8 " + Text8([](char* b, unsigned int* s) { return VekAcadGetWorkingReleaseU8(b, s); }));
    for (int year : {1999, 2020})
        Line(L"release-of-u8 " + Num(year) + L" " +
             Text8([&](char* b, unsigned int* s) { return VekAcadReleaseOfYearU8(year, b, s); }));
    for (int what = VEK_ACAD_KEY; what <= VEK_ACAD_DIR; ++what)
        Line(L"acad-u8 " + Num(what) + L" " +
             Text8([&](char* b, unsigned int* s) { return VekAcadGetU8(what, nullptr, b, s); }));
    Line(L"find-u8 Acad.exe " + Text8([](char* b, unsigned int* s) { return VekAcadFindFileU8("Acad.exe", b, s); }));
    for (int year : {1999, 2013, 2020, 2024})
        Line(L"release-of " + Num(year) + L" " +
             Text([&](wchar_t* b, unsigned int* s) { return VekAcadReleaseOfYear(year, b, s); }));
    for (int what = VEK_ACAD_KEY; what <= VEK_ACAD_DIR; ++what)
        Line(L"acad " + Num(what) + L" " +
             Text([&](wchar_t* b, unsigned int* s) { return VekAcadGet(what, nullptr, b, s); }));
    int lt = -1;
    Line(L"is-lt rc=" + Num(VekAcadIsLT(&lt)) + L" " + Num(lt));
    for (int year : {2011, 2020})
        for (int roamable : {0, 1})
            List(L"dirs " + Num(year) + L" " + Num(roamable),
                 [&](VekList* l) { return VekAcadDirsOfYear(year, roamable, l); });
    for (int all : {0, 1})
        List(L"support " + Num(all), [&](VekList* l) { return VekAcadSupportPath(all, l); });
    for (const wchar_t* name : {L"Acad.exe", L"missing.lsp", L"*.exe"})
        Line(std::wstring(L"find ") + name + L" " +
             Text([&](wchar_t* b, unsigned int* s) { return VekAcadFindFile(name, b, s); }));

    List(L"cuix-workspaces", [&](VekList* l) { return VekCuixWorkspaces(cuix.c_str(), l); });
    for (const wchar_t* ws : {static_cast<const wchar_t*>(nullptr), L"Vek Arbeit", L"Missing"})
        List(std::wstring(L"cuix-tabs ") + (ws ? ws : L"(default)"),
             [&](VekList* l) { return VekCuixRibbonTabs(cuix.c_str(), ws, l); });
    List(L"cuix-partials", [&](VekList* l) { return VekCuixPartialMenus(cuix.c_str(), l); });
    const std::wstring missing = dir + L"\\missing.cuix";
    List(L"cuix-missing", [&](VekList* l) { return VekCuixWorkspaces(missing.c_str(), l); });
    Line(Detail());
    List(L"cuix-workspaces-u8", [&](VekList* l) { return VekCuixWorkspacesU8(toUtf8(cuix).c_str(), l); });
    List(L"cuix-tabs-u8", [&](VekList* l) { return VekCuixRibbonTabsU8(toUtf8(cuix).c_str(), "Vek Arbeit", l); });
    List(L"cuix-partials-u8", [&](VekList* l) { return VekCuixPartialMenusU8(toUtf8(cuix).c_str(), l); });
    List(L"products-u8 R23.1", [&](VekList* l) { return VekAcadListProductsU8("R23.1", l); });
    for (int option : {0, 1})
        for (int without : {0, 1})
            List(L"installations 2020 " + Num(option) + L" " + Num(without),
                 [&](VekList* l) { return VekAcadInstallations(2020, option, without, l); });

    Line(L"set-year 2022 rc=" + Num(VekAcadSetWorkingYear(2022)));
    Line(L"working " + Text([](wchar_t* b, unsigned int* s) { return VekAcadGetWorkingRelease(b, s); }));
    Line(L"set-year 2020 rc=" + Num(VekAcadSetWorkingYear(2020)));

    // Stores: the fixture's file, the product's user key, and its machine key in each named view
    // (the process's own view differs between the builds by design, so it is not compared).
    Store(dir + L"\\store.ini", 0);
    Store(L"HKEY_CURRENT_USER\\Software\\Vekto\\Vek Tessary 2020", 0);
    for (int type : {257, 513})
        Store(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vekto\\Vek Tessary 2020", type);
    // A change written and read back.
    const std::wstring written = dir + L"\\written.ini";
    VekStore store = nullptr;
    Line(L"write open rc=" + Num(VekCfgOpen(written.c_str(), 0, &store)));
    Line(L"  set rc=" + Num(VekCfgSet(store, L"Neu", L"Text", L"Wert")));
    Line(L"  setint rc=" + Num(VekCfgSetInt(store, L"Neu", L"Zahl", -42, 0)));
    Line(L"  setflag rc=" + Num(VekCfgSetInt(store, L"Neu", L"Flag", 1, 1)));
    Line(L"  save rc=" + Num(VekCfgSave(store)));
    Line(L"  close rc=" + Num(VekCfgClose(store)));
    Store(written, 0);

    // UTF-8 out, whatever the console's code page.
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, g_Out.data(), static_cast<int>(g_Out.size()), nullptr, 0,
                                            nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, g_Out.data(), static_cast<int>(g_Out.size()), utf8.data(), bytes, nullptr,
                              nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    return 0;
}
