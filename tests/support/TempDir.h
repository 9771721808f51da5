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

// A number written in the letters a to z (0 is "a", 26 is "ba"): distinct numbers give distinct
// names, and names built from it hold no digits. AutoCAD release detection reads four-digit
// numbers in a product's location, so a process id in a folder name would change its results.
std::wstring LetterTag(unsigned long number);

// Removes a folder and everything below it.
void RemoveTree(const std::wstring& path);
// Writes bytes to a file, replacing it.
void WriteBytes(const std::wstring& path, const std::string& bytes);

}  // namespace vek::test
