// A fresh folder in the temporary folder, removed with everything in it at the end.
#pragma once

#include <string>

namespace vek::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, without trailing backslash.
    const std::wstring& Path() const noexcept { return m_Path; }
    std::wstring File(const std::wstring& name) const { return m_Path + L"\\" + name; }

private:
    std::wstring m_Path;
};

// Removes a folder and everything below it.
void RemoveTree(const std::wstring& path);
// Writes bytes to a file, replacing it.
void WriteBytes(const std::wstring& path, const std::string& bytes);

}  // namespace vek::test
