// Another process holding a file without sharing, for as long as it is told.
#pragma once

#include "platform/Handle.h"

#include <string>
#include <vector>

namespace vek::test {

class FileHolder {
public:
    // Starts holding path for at most ms milliseconds; returns once the file is held. share names
    // what the holder lets others do meanwhile ("r", "w", "d"; empty: nothing). The hold ends at
    // the latest when the holder goes out of scope, so a test never waits out the rest of ms.
    FileHolder(const std::wstring& path, DWORD ms, const std::wstring& share = L"");
    ~FileHolder();
    bool Holding() const noexcept { return m_Holding; }

private:
    CKernelHandle m_Process;
    std::wstring m_Marker;
    bool m_Holding = false;
};

std::string ReadBytes(const std::wstring& path);
// The names of the files in a folder.
std::vector<std::wstring> FilesIn(const std::wstring& folder);

}  // namespace vek::test
