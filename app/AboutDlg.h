// The about box of the serial number program.
#pragma once

#include "framework/Dialog.h"

namespace vek {

class CAboutDlg : public CDialogEx {
    VEK_DECLARE_RUNTIME_CLASS()

public:
    explicit CAboutDlg(HWND parent = nullptr);
};

}  // namespace vek
