// A ZIP archive read whole from a file, its entries found by name and extracted.
#include "companions/menpack/ZipReader.h"

#include "companions/menpack/ZipNames.h"

#include "platform/Handle.h"

#include <algorithm>

namespace menpack {

bool ZipReader::OpenFile(const wchar_t* path)
{
    m_Entries.clear();
    if (path == nullptr || *path == L'\0')
        return false;
    vek::CKernelHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 22 ||
        static_cast<unsigned long long>(size.QuadPart) > kMaxArchiveBytes)
        return false;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        // At most 16 MiB are asked for at once, so the count fits a DWORD: a 40 MiB file takes
        // reads of 16, 16 and 8.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 24));
        // A successful read of zero bytes means the file ended before the size taken above;
        // without this test the loop would never finish.
        if (!::ReadFile(file.Get(), bytes.data() + done, want, &got, nullptr) || got == 0)
            return false;
        done += got;
    }
    return Open(std::move(bytes));
}

bool ZipReader::Open(std::vector<unsigned char> bytes)
{
    m_Entries.clear();
    if (!m_Archive.Open(std::move(bytes)))
        return false;
    const auto& records = m_Archive.Records();
    m_Entries.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        m_Entries.push_back({DecodeZipName(records[i].rawName, records[i].utf8), i});
    return true;
}

const ZipEntry* ZipReader::Find(const std::wstring& name) const
{
    const ZipEntry* found = nullptr;
    for (const ZipEntry& e : m_Entries) {
        if (e.name.size() == name.size() &&
            ::CompareStringOrdinal(e.name.c_str(), static_cast<int>(e.name.size()), name.c_str(),
                                   static_cast<int>(name.size()), TRUE) == CSTR_EQUAL) {
            // The scan goes on after a match, since only a second one shows the name to be
            // ambiguous.
            if (found != nullptr)
                return nullptr;
            found = &e;
        }
    }
    return found;
}

bool ZipReader::Extract(const ZipEntry& entry, std::vector<unsigned char>& out) const
{
    out.clear();
    const auto& records = m_Archive.Records();
    return entry.index < records.size() && m_Archive.Extract(records[entry.index], out);
}

}  // namespace menpack
