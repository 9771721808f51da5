/*
 * Runs the serial number dialog against registry values the tests write, and checks what it shows,
 * what it puts on the clipboard and how its windows behave. Constructing the dialog is enough to
 * read the number and fill the clipboard, so the first test never shows a window. The last one
 * blocks the test thread in DoModal while another thread finds the windows by caption and drives
 * them with messages. The resource test between them reads the icon and the menu text straight
 * from the test binary.
 */
#include "app/SerienummerDlg.h"

#include "app/resource.h"
#include "tests/support/RegistryFixture.h"
#include "tests/support/Windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vek {
namespace {

constexpr wchar_t kCaption[] = L"Vek Tessary 2020 Seriennummer";
constexpr wchar_t kAboutCaption[] = L"Informationen zu VekTessarySerienummer";
constexpr wchar_t kKey[] = L"SOFTWARE\\Vekto\\Vek Tessary 2020";

class SerialDialog : public test::RegistryTest {};

TEST_F(SerialDialog, NumberSourcesAndTheClipboard)
{
    struct Case {
        const char* what;
        DWORD type;  // REG_NONE: no value; 0xFFFF: no key
        std::wstring data;
        std::wstring shown;
        std::string clipboard;
    };
    // The number row leaves data unused: the loop writes 0xFFFFFFFF, which has to appear as -1, a
    // signed 32-bit value. Where kNoSerialText is shown, the clipboard must still hold the
    // sentinel, so the placeholder text is not copied.
    const Case cases[] = {
        {"string", REG_SZ, L"VT-2020-0042", L"VT-2020-0042", "VT-2020-0042"},
        {"number", REG_DWORD, L"", L"-1", "-1"},
        {"empty", REG_SZ, L"", kNoSerialText, "sentinel"},
        {"no value", REG_NONE, L"", kNoSerialText, "sentinel"},
        {"no key", 0xFFFF, L"", kNoSerialText, "sentinel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Vekto");
        // The key has just been deleted, so the 0xFFFF row matches no branch and leaves it
        // missing, while REG_NONE brings it back with an unrelated value.
        if (c.type == REG_SZ)
            PutString(HKEY_LOCAL_MACHINE, kKey, kSerialKey, c.data);
        else if (c.type == REG_DWORD)
            PutDword(HKEY_LOCAL_MACHINE, kKey, kSerialKey, 0xFFFFFFFFu);
        else if (c.type == REG_NONE)
            PutString(HKEY_LOCAL_MACHINE, kKey, L"Other", L"x");
        // Has to come before the dialog is built, because construction is what may replace the
        // sentinel.
        ASSERT_TRUE(test::SetClipboardAnsi("sentinel"));

        CVekTessarySerienummerDlg dialog;
        EXPECT_EQ(c.shown, dialog.SerialNumber());
        std::string got;
        ASSERT_TRUE(test::GetClipboardAnsi(got));
        EXPECT_EQ(c.clipboard, got);
    }
}

TEST(SerialDialogResources, IconIsOne48By48ImageOf24Bits)
{
    HMODULE self = ::GetModuleHandleW(nullptr);
    HRSRC group = ::FindResourceW(self, MAKEINTRESOURCEW(IDR_MAINFRAME), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(nullptr, group);
    const auto* dir = static_cast<const BYTE*>(::LockResource(::LoadResource(self, group)));
    ASSERT_NE(nullptr, dir);
    // GRPICONDIR: reserved, type, count; then 14-byte entries: width, height, colours, reserved,
    // planes, bit count, bytes, id.
    EXPECT_EQ(1, dir[4] | dir[5] << 8);
    // The first entry begins at offset 6, behind three 16-bit header fields, so its bit count sits
    // at 6 + 6 = 12, low byte first.
    EXPECT_EQ(48, dir[6]);
    EXPECT_EQ(48, dir[7]);
    EXPECT_EQ(24, dir[12] | dir[13] << 8);

    wchar_t text[128];
    ASSERT_GT(::LoadStringW(self, IDS_ABOUTBOX, text, 128), 0);
    EXPECT_STREQ(L"&Informationen zu VekTessarySerienummer...", text);
}

// Shows the dialog modally on this thread while a second thread acts as the user.
TEST_F(SerialDialog, AsAUserMeetsIt)
{
    PutString(HKEY_LOCAL_MACHINE, kKey, kSerialKey, L"VT-2020-0042");
    CVekTessarySerienummerDlg dialog;

    // A failed ASSERT in the lambda returns from the lambda alone, so this flag tells whether the
    // walk reached its last step.
    std::atomic<bool> done{false};
    std::thread user([&] {
        HWND hwnd = test::WaitForWindow(kCaption, 10000, true);
        ASSERT_NE(nullptr, hwnd);
        EXPECT_TRUE(::GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW);
        const LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
        // WS_CAPTION consists of two bits, so the masked value is compared whole; a nonzero test
        // would pass with a border alone.
        EXPECT_EQ(static_cast<LONG>(WS_CAPTION | WS_SYSMENU | WS_POPUP), style & (WS_CAPTION | WS_SYSMENU | WS_POPUP));

        HWND edit = ::GetDlgItem(hwnd, IDC_SERIAL);
        ASSERT_NE(nullptr, edit);
        EXPECT_EQ(L"VT-2020-0042", test::ControlText(edit));
        const LONG editStyle = ::GetWindowLongW(edit, GWL_STYLE);
        EXPECT_TRUE(editStyle & ES_READONLY);
        EXPECT_TRUE(editStyle & ES_CENTER);
        EXPECT_TRUE(editStyle & ES_AUTOHSCROLL);
        EXPECT_FALSE(editStyle & WS_BORDER);
        // Typing changes nothing; selecting and copying is left to the user.
        ::SendMessageW(edit, WM_CHAR, L'x', 0);
        // SendMessageW returns after the control has handled the character, so the text can be
        // compared at once.
        EXPECT_EQ(L"VT-2020-0042", test::ControlText(edit));

        HMENU menu = ::GetSystemMenu(hwnd, FALSE);
        ASSERT_NE(nullptr, menu);
        const int count = ::GetMenuItemCount(menu);
        ASSERT_GE(count, 2);
        // The about command must be the last entry with a separator just above it: in a menu of 9
        // entries, positions 8 and 7.
        EXPECT_TRUE(::GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR);
        EXPECT_EQ(static_cast<UINT>(IDM_ABOUTBOX), ::GetMenuItemID(menu, count - 1));
        wchar_t item[128] = {};
        ::GetMenuStringW(menu, count - 1, item, 128, MF_BYPOSITION);
        EXPECT_STREQ(L"&Informationen zu VekTessarySerienummer...", item);

        // The about box opens through the system menu command and closes with OK.
        ::PostMessageW(hwnd, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
        // Posting returns at once. A sent command would hold this thread for as long as its
        // handler runs the about box, and this thread has to close that box.
        HWND about = test::WaitForWindow(kAboutCaption, 10000, true);
        ASSERT_NE(nullptr, about);
        EXPECT_EQ(hwnd, ::GetWindow(about, GW_OWNER));
        // Icon, two statics and OK, in this order; each text and the button start a group.
        struct Control {
            const char* what;
            LONG style;
        };
        const Control controls[] = {
            {"icon", SS_ICON},
            {"name and version", WS_GROUP | SS_NOPREFIX},
            {"notice", WS_GROUP},
            {"OK", WS_GROUP | WS_TABSTOP},
        };
        // Walks the children in Z order, which for a dialog made from a template is the template's
        // order. A null after the fourth step shows that there is no further control.
        HWND child = ::GetWindow(about, GW_CHILD);
        for (const Control& c : controls) {
            SCOPED_TRACE(c.what);
            ASSERT_NE(nullptr, child);
            // Asks for the listed bits and ignores others, such as WS_CHILD and WS_VISIBLE.
            EXPECT_EQ(c.style, ::GetWindowLongW(child, GWL_STYLE) & c.style);
            child = ::GetWindow(child, GW_HWNDNEXT);
        }
        EXPECT_EQ(nullptr, child);
        test::SaveScreenshot(about, test::TestOutputFolder() + L"\\about-box.bmp");
        ::PostMessageW(about, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(test::WaitForWindowGone(about, 10000));

        test::SaveScreenshot(hwnd, test::TestOutputFolder() + L"\\serial-dialog.bmp");

        // Minimised, it offers its own icon for dragging.
        ::ShowWindow(hwnd, SW_MINIMIZE);
        EXPECT_TRUE(::IsIconic(hwnd));
        const auto icon = reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
        EXPECT_NE(nullptr, icon);
        // The drag query and both icon sizes must give the same handle.
        EXPECT_EQ(icon, reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_QUERYDRAGICON, 0, 0)));
        EXPECT_EQ(icon, reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0)));
        ::ShowWindow(hwnd, SW_RESTORE);

        ::PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
        done = true;
    });
    const INT_PTR result = dialog.DoModal();
    // Joined before the flag is read, and before the thread object goes out of scope: destroying a
    // joinable std::thread terminates the process.
    user.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(IDOK, result);
    // OK takes the control's text back: it is still the number.
    EXPECT_EQ(L"VT-2020-0042", dialog.SerialNumber());
}

}  // namespace
}  // namespace vek
