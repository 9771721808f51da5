// A file held without sharing by another process, and small file helpers of the tests.
#include "tests/support/FileHolder.h"

#include "tests/support/Process.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace vek::test {

// Runs hold_file.exe on the given path and polls for a marker file, path plus ".held", whose
// presence counts as the hold being in place. The destructor ends the process first and deletes
// the marker after it. Two free helpers read a file's bytes and list a folder.
FileHolder::FileHolder(const std::wstring& path, DWORD ms, const std::wstring& share)
    : m_Process(StartProcess(BuildFile(L"tests\\support\\hold_file.exe"),
                             share.empty() ? std::vector<std::wstring>{path, std::to_wstring(ms)}
                                           : std::vector<std::wstring>{path, std::to_wstring(ms), share})),
      m_Marker(path + L".held")
{
    // Each round waits up to 10 ms on the holder, so 1000 rounds give it about 10 seconds; if it
    // exits early or time runs out, m_Holding stays false.
    for (int i = 0; i < 1000 && m_Process; ++i) {
        if (::GetFileAttributesW(m_Marker.c_str()) != INVALID_FILE_ATTRIBUTES) {
            m_Holding = true;
            return;
        }
        if (::WaitForSingleObject(m_Process.Get(), 10) == WAIT_OBJECT_0)
            return;
    }
}

FileHolder::~FileHolder()
{
    if (!m_Process)
        return;
    // Ending the holder closes its handle on the file; the marker is left to remove then.
    if (::WaitForSingleObject(m_Process.Get(), 0) == WAIT_TIMEOUT)
        ::TerminateProcess(m_Process.Get(), 0);
    ::WaitForSingleObject(m_Process.Get(), 30000);
    ::DeleteFileW(m_Marker.c_str());
}

std::string ReadBytes(const std::wstring& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    CFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find)
        return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.emplace_back(data.cFileName);
    } while (::FindNextFileW(find.Get(), &data));
    return names;
}

}  // namespace vek::test
