// The application object of a dialog program.
#pragma once

#include "base/Object.h"
#include "base/Win.h"

#include <string>

namespace vek {

class CDialog;

// Command id of the framework's help command.
constexpr UINT kHelpCommand = 0xE146;

class CWinApp : public CObject {
    VEK_DECLARE_RUNTIME_CLASS()

public:
    explicit CWinApp(HINSTANCE instance);
    ~CWinApp() override;

    // The application object of this process, or null.
    static CWinApp* Current() noexcept;

    // Runs the program: InitInstance, then the message loop when it asks for one. The exit code.
    int Run();

    // The framework's own start: registers with the restart manager when asked to. True to go on
    // into a message loop, false to end the program.
    virtual bool InitInstance();
    // Routes a command that no window handled; false when nobody knows it.
    virtual bool OnCommand(UINT id);
    // Help for the program; it ships no help file, so there is nothing to show.
    virtual void OnHelp();

    HINSTANCE Instance() const noexcept { return m_Instance; }
    // What the program asks of the restart manager (RESTART_* capability bits; 0 = not registered).
    static constexpr DWORD kRestartManagerRestart = 0x1;
    DWORD RestartManagerSupport() const noexcept { return m_RestartManagerSupport; }
    // The registry key under which the framework would keep the program's settings.
    void SetRegistryKey(const wchar_t* company);
    const std::wstring& RegistryKey() const noexcept { return m_RegistryKey; }
    CDialog* MainWindow() const noexcept { return m_MainWindow; }
    void SetMainWindow(CDialog* dialog) noexcept { m_MainWindow = dialog; }

protected:
    DWORD m_RestartManagerSupport = 0;

private:
    HINSTANCE m_Instance;
    std::wstring m_RegistryKey;
    CDialog* m_MainWindow = nullptr;
};

}  // namespace vek
