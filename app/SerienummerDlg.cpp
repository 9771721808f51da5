// The serial number dialog: the number read from the product's machine key and copied to the
// clipboard, the system menu's about entry and the icon.
#include "app/SerienummerDlg.h"

#include "app/AboutDlg.h"
#include "app/Clipboard.h"
#include "app/resource.h"
#include "config/CfgReader.h"

namespace vek {

VEK_IMPLEMENT_RUNTIME_CLASS(CVekTessarySerienummerDlg, CDialog)

std::wstring ReadSerialNumber(bool* found)
{
    std::wstring text = kNoSerialText;
    std::wstring value;
    CCfgReader store(kSerialStorePath, kSerialStoreRegistryType);
    // A value that is present but empty counts as not found, so the placeholder text stays.
    const bool ok = store.GetValue(value, kSerialSection, kSerialKey) == 1 && !value.empty();
    if (ok)
        text = std::move(value);
    if (found != nullptr)
        *found = ok;
    return text;
}

CVekTessarySerienummerDlg::CVekTessarySerienummerDlg(HWND parent)
    : CDialog(IDD_VEKTESSARYSERIENUMMER_DIALOG, parent),
      m_Icon(::LoadIconW(Instance(), MAKEINTRESOURCEW(IDR_MAINFRAME)))
{
    bool found = false;
    m_SerialNumber = ReadSerialNumber(&found);
    // The placeholder text must not replace what the user already has on the clipboard.
    if (found)
        CopyToClipboard(m_SerialNumber.c_str());
}

CVekTessarySerienummerDlg::~CVekTessarySerienummerDlg() = default;

void CVekTessarySerienummerDlg::DoDataExchange(bool fromControls)
{
    ExchangeText(fromControls, IDC_SERIAL, m_SerialNumber);
}

BOOL CVekTessarySerienummerDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    // FALSE asks for this window's own copy of the system menu, which may be changed.
    if (HMENU menu = ::GetSystemMenu(GetSafeHwnd(), FALSE)) {
        wchar_t text[256];
        if (::LoadStringW(Instance(), IDS_ABOUTBOX, text, static_cast<int>(sizeof text / sizeof text[0])) > 0) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, text);
        }
    }
    ::SendMessageW(GetSafeHwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_Icon));
    ::SendMessageW(GetSafeHwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_Icon));
    return TRUE;  // the focus is left to the dialog manager
}

bool CVekTessarySerienummerDlg::OnSysCommand(UINT id, LPARAM)
{
    // Windows uses the low four bits of a system command id itself, so they are masked off: 0x0013
    // still matches 0x0010.
    if ((id & 0xFFF0) != IDM_ABOUTBOX)
        return false;
    CAboutDlg about(GetSafeHwnd());
    about.DoModal();
    return true;
}

bool CVekTessarySerienummerDlg::OnPaint()
{
    HWND hwnd = GetSafeHwnd();
    // Tested before BeginPaint, which would validate the update region and leave nothing for the
    // ordinary painting.
    if (!::IsIconic(hwnd))
        return false;
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    ::SendMessageW(hwnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const int cx = ::GetSystemMetrics(SM_CXICON);
    const int cy = ::GetSystemMetrics(SM_CYICON);
    RECT rect;
    ::GetClientRect(hwnd, &rect);
    // The 1 rounds an odd remainder up: a client width of 37 and an icon of 32 give (37 - 32 + 1)
    // / 2 = 3.
    const int x = (rect.right - rect.left - cx + 1) / 2;
    const int y = (rect.bottom - rect.top - cy + 1) / 2;
    ::DrawIcon(dc, x, y, m_Icon);
    ::EndPaint(hwnd, &ps);
    return true;
}

HICON CVekTessarySerienummerDlg::OnQueryDragIcon() { return m_Icon; }

}  // namespace vek
