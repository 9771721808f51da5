// The serial number dialog and where the number is read from.
#pragma once

#include "config/CfgReader.h"
#include "framework/Dialog.h"
#include "platform/ProductKeys.h"

#include <string>

namespace vek {

// Where the installer keeps the OEM serial number.
inline constexpr const wchar_t* kSerialStorePath = kMainProductMachinePath;
// Read in the 64-bit view, also from the 32-bit program.
inline constexpr int kSerialStoreRegistryType = CCfgReader::kRegistry64Type;
inline constexpr wchar_t kSerialSection[] = L"\\";
inline constexpr wchar_t kSerialKey[] = L"ACA OEM Serial Number";
inline constexpr wchar_t kNoSerialText[] = L"<Keine 2020 Serienummer gefunden>";

// Reads the serial number; the "none found" text when there is none. *found tells which.
std::wstring ReadSerialNumber(bool* found = nullptr);

class CVekTessarySerienummerDlg : public CDialog {
    VEK_DECLARE_RUNTIME_CLASS()

public:
    // Reads the serial number and, when there is one, copies it to the clipboard.
    explicit CVekTessarySerienummerDlg(HWND parent = nullptr);
    ~CVekTessarySerienummerDlg() override;

    const std::wstring& SerialNumber() const noexcept { return m_SerialNumber; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(bool fromControls) override;
    bool OnSysCommand(UINT id, LPARAM lParam) override;
    bool OnPaint() override;
    HICON OnQueryDragIcon() override;

private:
    HICON m_Icon;
    std::wstring m_SerialNumber;
};

}  // namespace vek
