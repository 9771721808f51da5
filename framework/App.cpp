// CWinApp: the current application object, its run and its commands.
#include "framework/App.h"

namespace vek {

VEK_IMPLEMENT_RUNTIME_CLASS(CWinApp, CObject)

namespace {
CWinApp*& CurrentSlot() noexcept
{
    static CWinApp* current = nullptr;
    return current;
}
}  // namespace

CWinApp::CWinApp(HINSTANCE instance) : m_Instance(instance) { CurrentSlot() = this; }

CWinApp::~CWinApp()
{
    // A later object may have taken the slot; its pointer must survive this destructor.
    if (CurrentSlot() == this)
        CurrentSlot() = nullptr;
}

CWinApp* CWinApp::Current() noexcept { return CurrentSlot(); }

bool CWinApp::InitInstance()
{
    // Restart only: no recovery callback, no autosave. The program has no command line to restore.
    if (m_RestartManagerSupport & kRestartManagerRestart)
        ::RegisterApplicationRestart(L"", 0);
    return true;
}

int CWinApp::Run()
{
    if (!InitInstance())
        return 0;
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error; the comparison ends the loop for both.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

bool CWinApp::OnCommand(UINT id)
{
    if (id == kHelpCommand) {
        OnHelp();
        return true;
    }
    return false;
}

void CWinApp::OnHelp() {}

void CWinApp::SetRegistryKey(const wchar_t* company) { m_RegistryKey = company != nullptr ? company : L""; }

}  // namespace vek
