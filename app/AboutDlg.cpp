// The about box of the serial number program.
#include "app/AboutDlg.h"

#include "app/resource.h"

namespace vek {

VEK_IMPLEMENT_RUNTIME_CLASS(CAboutDlg, CDialogEx)

CAboutDlg::CAboutDlg(HWND parent) : CDialogEx(IDD_ABOUTBOX, parent) {}

}  // namespace vek
