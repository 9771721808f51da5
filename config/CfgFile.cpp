// File storage of CCfgReader: reading in the file's own encoding, parsing, and saving back.
#include "config/CfgReader.h"

#include "config/CfgLines.h"
#include "config/CfgText.h"
#include "platform/Handle.h"
#include "platform/Registry.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <string>

namespace vek {

namespace {

// Opening is retried every this many milliseconds while another process holds the file.
constexpr DWORD kRetryMs = 100;
// Larger files are not configuration files; they are refused rather than read into memory.
constexpr ULONGLONG kMaxFileBytes = 256ull * 1024 * 1024;

// Runs open() until it gives a handle, the file is gone, or timeoutMs have passed.
template <typename Open>
CKernelHandle OpenWithRetry(const std::wstring& path, int timeoutMs, Open open)
{
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        CKernelHandle h(open());
        if (h)
            return h;
        if (!FileExists(path.c_str()) || ::GetTickCount64() - start >= static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs))
            return CKernelHandle();
        ::Sleep(kRetryMs);
    }
}

}  // namespace

int CCfgReader::LoadFile()
{
    try {
        if (m_File.empty() || m_File.find(L'\\') == std::wstring::npos) {
            m_IsInit = 0;
            return 0;
        }
        if (!FileExists(m_File.c_str())) {
            m_IsInit = 1;
            return 1;
        }
        CKernelHandle file = OpenWithRetry(m_File, m_Timeout, [&] {
            return ::CreateFileW(m_File.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        });
        if (!file) {
            m_IsInit = 0;
            return 0;
        }
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(file.Get(), &size) || static_cast<ULONGLONG>(size.QuadPart) > kMaxFileBytes) {
            m_IsInit = 0;
            return 0;
        }
        if (size.QuadPart == 0) {
            m_IsInit = 1;
            return 1;
        }
        const auto count = static_cast<DWORD>(size.QuadPart);
        std::wstring text;
        {
            // The bytes are read and decoded here, so the text needs no buffer of the size of
            // the whole file besides its own.
            std::string bytes(count, '\0');
            DWORD got = 0;
            if (!::ReadFile(file.Get(), bytes.data(), count, &got, nullptr)) {
                m_IsInit = 0;
                return 0;
            }
            file.Reset();
            bytes.resize(got);
            const TextFileType::Type type =
                DetectTextFileType(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
            m_FileType = type;
            if (!DecodeText(bytes, type, text)) {
                m_IsInit = 0;
                return 0;
            }
        }
        const bool regedit = text.size() >= 8 && EqualsOrdinalNoCase(std::wstring_view(text).substr(0, 8), L"REGEDIT4");
        if (regedit && !ConvertRegedit4(text)) {
            m_IsInit = 0;
            return 0;
        }
        // Initialised only once the whole text is lines: a store holding part of its file must
        // never be saved over it.
        m_IsInit = 1;
        if (!text.empty() && !ParseText(std::wstring_view(text)))
            m_IsInit = 0;
        return m_IsInit;
    } catch (...) {
        const int registryType = m_IsRegistry;
        Clear();
        m_IsRegistry = registryType;
        return 0;
    }
}

int CCfgReader::ParseText(const wchar_t* text)
{
    return ParseText(text != nullptr ? std::wstring_view(text) : std::wstring_view());
}

int CCfgReader::ParseText(std::wstring_view text)
{
    try {
        if (text.empty())
            return 0;
        SplitTextLines(text, m_Data.Items());
        return BuildIndex();
    } catch (...) {
        // Lines that are only part of the text must not pass for it.
        const int registryType = m_IsRegistry;
        Clear();
        m_IsRegistry = registryType;
        return 0;
    }
}

int CCfgReader::Save()
{
    try {
        if (m_IsInit == 0)
            return 0;
        std::wstring text;
        const int n = JoinLines(m_Data, text);
        if (n < 0)
            return 0;
        HKEY root = nullptr;
        std::wstring subkey;
        const bool registry = SplitRegistryPath(m_File.c_str(), root, subkey) == 1;
        const bool hasFolder = m_File.find(L'\\') != std::wstring::npos;
        if (n == 0) {
            // Nothing with content: the file is left empty (a registry store is left alone).
            if (registry)
                return 1;
            text.clear();
            return hasFolder ? WriteFileText(text) : 0;
        }
        if (m_Original.size() == static_cast<std::size_t>(n) && m_Original == text)
            return 1;
        std::wstring previous = std::move(m_Original);
        m_Original = text;
        if (m_IsSavedInDrawing == 1)
            WriteToDrawing();
        if (registry)
            return SaveRegistry();
        // A zero character would not read back as the same lines; the file is kept as it is.
        if (text.find(L'\0') != std::wstring::npos) {
            m_Original = std::move(previous);
            return 0;
        }
        const int result = hasFolder ? WriteFileText(text) : 0;
        // A text that did not reach the file must not count as saved.
        if (!result)
            m_Original = std::move(previous);
        return result;
    } catch (...) {
        return 0;
    }
}

// Writes the whole text to a new file beside the target and puts it in the target's place, so
// that a write failing half way leaves the old file as it was.
int CCfgReader::WriteFileText(const std::wstring& text)
{
    std::wstring temp;
    CKernelHandle file;
    for (unsigned attempt = 0; attempt < 100 && !file; ++attempt) {
        temp = m_File + L".~" + std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(attempt) + L".tmp";
        file.Reset(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file && ::GetLastError() != ERROR_FILE_EXISTS)
            return 0;  // no folder, or no right to write there
    }
    if (!file)
        return 0;

    DWORD bytes = 0;
    bool written =
        text.empty() || WriteTextFile(file.Get(), text.c_str(), static_cast<DWORD>(text.size()), &bytes, m_FileType);
    written = written && ::FlushFileBuffers(file.Get());
    file.Reset();

    int result = 0;
    if (written) {
        const ULONGLONG start = ::GetTickCount64();
        const auto limit = static_cast<ULONGLONG>(m_Timeout < 0 ? 0 : m_Timeout);
        for (;;) {
            // A read-only file is not replaced, as it would not be overwritten.
            const DWORD attributes = ::GetFileAttributesW(m_File.c_str());
            const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
            if (!readOnly &&
                ::MoveFileExW(temp.c_str(), m_File.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                result = 1;
                break;
            }
            if (!FileExists(m_File.c_str()) || ::GetTickCount64() - start >= limit)
                break;
            ::Sleep(kRetryMs);
        }
    }
    if (!result) {
        ::DeleteFileW(temp.c_str());
        return 0;
    }
    m_Original = text;
    m_HasChanged = 0;
    return 1;
}

}  // namespace vek
