// CDialog and CDialogEx: modal dialogs, their message procedure and text transfer.
#include "framework/Dialog.h"

#include "base/NoThrow.h"
#include "framework/App.h"

namespace vek {

// Runs modal dialogs by tying a window to a C++ object. DoModal passes the object's address to the
// system, DialogProc stores it with the window on WM_INITDIALOG, and later messages are routed
// through HandleMessage to the virtual handlers. The window handle is set only while the window
// exists, and both EndDialog and UpdateData do nothing without it. Text goes to the controls at
// initialisation and comes back on OK, before the dialog ends; Cancel leaves the members as they
// were.
VEK_IMPLEMENT_RUNTIME_CLASS(CDialog, CObject)
VEK_IMPLEMENT_RUNTIME_CLASS(CDialogEx, CDialog)

CDialog::CDialog(UINT templateId, HWND parent) noexcept : m_TemplateId(templateId), m_Parent(parent) {}

CDialog::~CDialog() = default;

HINSTANCE CDialog::Instance() const noexcept
{
    CWinApp* app = CWinApp::Current();
    // Without an application object, the template is looked up in the executable that started the
    // process.
    return app != nullptr ? app->Instance() : ::GetModuleHandleW(nullptr);
}

INT_PTR CDialog::DoModal()
{
    return ::DialogBoxParamW(Instance(), MAKEINTRESOURCEW(m_TemplateId), m_Parent, &CDialog::DialogProc,
                             reinterpret_cast<LPARAM>(this));
}

void CDialog::EndDialog(INT_PTR result)
{
    if (m_Hwnd != nullptr)
        ::EndDialog(m_Hwnd, result);
}

bool CDialog::UpdateData(bool fromControls)
{
    if (m_Hwnd == nullptr)
        return false;
    DoDataExchange(fromControls);
    return true;
}

void CDialog::ExchangeText(bool fromControls, int id, std::wstring& text)
{
    HWND control = ::GetDlgItem(m_Hwnd, id);
    // A missing control leaves the text untouched in both directions.
    if (control == nullptr)
        return;
    if (!fromControls) {
        ::SetWindowTextW(control, text.c_str());
        return;
    }
    const int length = ::GetWindowTextLengthW(control);
    // One extra character holds the terminator: for "abc" the length is 3, the buffer 4, and the 3
    // copied characters set the final size. An empty control gives an empty string.
    std::wstring got(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
    const int copied = ::GetWindowTextW(control, got.data(), static_cast<int>(got.size()));
    got.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    text = std::move(got);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(false);
    return TRUE;
}

void CDialog::DoDataExchange(bool) {}

void CDialog::OnOK()
{
    UpdateData(true);
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::OnSysCommand(UINT, LPARAM) { return false; }

bool CDialog::OnPaint() { return false; }

HICON CDialog::OnQueryDragIcon() { return nullptr; }

bool CDialog::OnCommand(UINT id, UINT)
{
    switch (id) {
    case IDOK: OnOK(); return true;
    case IDCANCEL: OnCancel(); return true;
    default: {
        CWinApp* app = CWinApp::Current();
        return app != nullptr && app->OnCommand(id);
    }
    }
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CDialog* self = nullptr;
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<CDialog*>(lParam);
        ::SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        // Must be set before HandleMessage runs, because OnInitDialog calls UpdateData, which
        // refuses to work without a window.
        self->m_Hwnd = hwnd;
    } else {
        self = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    }
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no object is stored yet.
    if (self == nullptr)
        return FALSE;
    // No exception may unwind through the window manager's frames.
    return NoThrow(FALSE, [&] {
        const INT_PTR result = self->HandleMessage(msg, wParam, lParam);
        if (msg == WM_NCDESTROY)
            self->m_Hwnd = nullptr;
        return result;
    });
}

INT_PTR CDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_COMMAND: return OnCommand(LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    case WM_SYSCOMMAND: return OnSysCommand(static_cast<UINT>(wParam), lParam) ? TRUE : FALSE;
    case WM_PAINT: return OnPaint() ? TRUE : FALSE;
    // A dialog procedure gives the icon of this message as its own result.
    case WM_QUERYDRAGICON: return reinterpret_cast<INT_PTR>(OnQueryDragIcon());
    default: return FALSE;
    }
}

}  // namespace vek
