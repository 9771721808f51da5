// Modal dialogs from dialog templates, with text transfer to and from their controls.
#pragma once

#include "base/Object.h"
#include "base/Win.h"

#include <string>

namespace vek {

class CDialog : public CObject {
    VEK_DECLARE_RUNTIME_CLASS()

public:
    CDialog(UINT templateId, HWND parent = nullptr) noexcept;
    ~CDialog() override;

    // Shows the dialog modally; the id it was ended with, or -1 when it could not be created.
    INT_PTR DoModal();
    void EndDialog(INT_PTR result);

    HWND GetSafeHwnd() const noexcept { return m_Hwnd; }
    // Moves data between members and controls: fromControls false fills the controls.
    bool UpdateData(bool fromControls);

protected:
    // Each handler gives true when it handled the message, false for the default handling.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(bool fromControls);
    virtual void OnOK();
    virtual void OnCancel();
    virtual bool OnSysCommand(UINT id, LPARAM lParam);
    virtual bool OnPaint();
    virtual HICON OnQueryDragIcon();
    virtual bool OnCommand(UINT id, UINT code);

    // Transfers text between a member and control id.
    void ExchangeText(bool fromControls, int id, std::wstring& text);
    HINSTANCE Instance() const noexcept;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    UINT m_TemplateId;
    HWND m_Parent;
    HWND m_Hwnd = nullptr;
};

// The dialog class of the about box; it adds nothing to CDialog's behaviour.
class CDialogEx : public CDialog {
    VEK_DECLARE_RUNTIME_CLASS()

public:
    using CDialog::CDialog;
};

}  // namespace vek
