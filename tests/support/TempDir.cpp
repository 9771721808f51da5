// A fresh folder for a test, removed with its contents; file helpers of the tests.
#include "tests/support/TempDir.h"

#include "platform/Handle.h"

#include <gtest/gtest.h>

#include <atomic>

namespace vek::test {

TempDir::TempDir()
{
    wchar_t base[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, base);
    std::wstring root(base, n);
    // GetTempPathW ends its path with a backslash; with it kept, the joined path would hold two.
    if (!root.empty() && root.back() == L'\\')
        root.pop_back();
    // Shared by all objects of the process, so two folders made here differ even when created on
    // different threads.
    static std::atomic<unsigned long> counter{0};
    for (;;) {
        m_Path = root + L"\\vektest_" + LetterTag(::GetCurrentProcessId()) + L"_" + LetterTag(++counter);
        if (::CreateDirectoryW(m_Path.c_str(), nullptr))
            break;
        // A name already taken costs one more round with the next counter value; any other error
        // would repeat, so it ends the loop.
        if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            ADD_FAILURE() << "cannot create a temporary folder, error " << ::GetLastError();
            break;
        }
    }
}

TempDir::~TempDir() { RemoveTree(m_Path); }

std::wstring LetterTag(unsigned long number)
{
    std::wstring tag;
    do {
        // The lowest letter comes first and later ones go in front: 26 gives a (26 % 26), then 1
        // gives b, hence "ba".
        tag.insert(tag.begin(), static_cast<wchar_t>(L'a' + number % 26));
        number /= 26;
    } while (number != 0);
    return tag;
}

void RemoveTree(const std::wstring& path)
{
    WIN32_FIND_DATAW data;
    CFindHandle find(::FindFirstFileW((path + L"\\*").c_str(), &data));
    if (find) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            // Clearing the attributes first matters for read-only entries, which DeleteFileW and
            // RemoveDirectoryW refuse.
            const std::wstring full = path + L"\\" + name;
            ::SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            // data still holds the attributes from before the reset, so folders are recognised.
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full);
            else
                ::DeleteFileW(full.c_str());
        } while (::FindNextFileW(find.Get(), &data));
    }
    // An open search handle keeps the folder in use, so it is closed before the folder is removed.
    find.Reset();
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::RemoveDirectoryW(path.c_str());
}

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    CKernelHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // A fatal assertion leaves this function only; the calling test goes on.
    ASSERT_TRUE(file) << "cannot create the file, error " << ::GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ASSERT_EQ(bytes.size(), written);
}

}  // namespace vek::test
