// The serial number program's application object: shows the dialog, then ends.
#include "app/SerienummerApp.h"

#include "app/SerienummerDlg.h"

#include <commctrl.h>

namespace vek {

VEK_IMPLEMENT_RUNTIME_CLASS(CVekTessarySerienummerApp, CWinApp)

CVekTessarySerienummerApp::CVekTessarySerienummerApp(HINSTANCE instance) : CWinApp(instance)
{
    m_RestartManagerSupport = kRestartManagerRestart;
}

bool CVekTessarySerienummerApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    CWinApp::InitInstance();
    // The program keeps no settings of its own; the name only says where they would be.
    SetRegistryKey(L"Vom lokalen Anwendungs-Assistenten generierte Anwendungen");

    CVekTessarySerienummerDlg dialog;
    SetMainWindow(&dialog);
    dialog.DoModal();
    SetMainWindow(nullptr);

    // The dialog was the whole program: no message loop follows.
    return false;
}

}  // namespace vek
