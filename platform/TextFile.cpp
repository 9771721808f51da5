// Text files read and written in their encoding, and file existence tests.
#include "platform/TextFile.h"

#include "base/NoThrow.h"
#include "platform/FileCalls.h"
#include "platform/Handle.h"
#include "platform/Path.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <string>

namespace vek {

int FileExists(const wchar_t* path, int* folder)
{
    if (folder != nullptr)
        *folder = 0;
    if (path == nullptr || path[0] == L'\0' || path[1] == L'\0')
        return 0;
    std::wstring p(path);
    const bool qualified = (p[0] == L'\\' && p[1] == L'\\') || p[1] == L':' || p.starts_with(L".\\") ||
                           p.starts_with(L"..\\");
    if (qualified)
        p = WithoutTrailingSeparatorKeepingRoot(p);
    // A plain name (no wildcard, root, share, leading slash, or trailing backslash, slash or dot)
    // is looked up by its attributes, one call to the system where a search takes three; what the
    // attributes do not settle, and every other path, is searched for as before. The attributes
    // answer for a folder named with a trailing slash and for a share root, which the search never
    // finds.
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    if (p[0] != L'\\' && p[0] != L'/' && p.back() != L'\\' && p.back() != L'/' && p.back() != L':' && p.back() != L'.' &&
        p.find_first_of(L"*?<>\"") == std::wstring::npos) {
        attributes = ::GetFileAttributesW(p.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                return 0;
        }
    }
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        WIN32_FIND_DATAW data;
        CFindHandle find(::FindFirstFileW(p.c_str(), &data));
        if (!find)
            return 0;
        attributes = data.dwFileAttributes;
    }
    const bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder == nullptr)
        return isFolder ? 0 : 1;
    *folder = isFolder ? 1 : 0;
    return 1;
}

}  // namespace vek

namespace vek {

namespace {

bool Transcode(UINT codePage, std::wstring_view text, std::string& out)
{
    if (text.empty())
        return true;
    if (text.size() > INT_MAX)
        return false;
    const DWORD flags = 0;  // UTF-7 allows no flags; the others need none
    const int n = ::WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                        nullptr, nullptr);
    if (n <= 0)
        return false;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n));
    return ::WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), out.data() + at, n,
                                 nullptr, nullptr) == n;
}

// The system's ANSI or OEM code page for the portable decoders.
class SystemCodePage final : public codec::CodePage {
public:
    explicit SystemCodePage(UINT codePage) noexcept : m_CodePage(codePage) {}

    bool Decode(std::string_view bytes, std::wstring& out) const override
    {
        if (bytes.empty())
            return true;
        if (bytes.size() > INT_MAX)
            return false;
        const int count = static_cast<int>(bytes.size());
        const int n = ::MultiByteToWideChar(m_CodePage, MB_ERR_INVALID_CHARS, bytes.data(), count, nullptr, 0);
        if (n <= 0)
            return false;
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(n));
        if (::MultiByteToWideChar(m_CodePage, MB_ERR_INVALID_CHARS, bytes.data(), count, out.data() + at, n) != n) {
            out.resize(at);
            return false;
        }
        return true;
    }

    bool Encode(std::wstring_view text, std::string& out) const override { return Transcode(m_CodePage, text, out); }

private:
    UINT m_CodePage;
};

}  // namespace

bool DecodeText(std::string_view bytes, TextFileType::Type type, std::wstring& text)
{
    switch (type) {
    case TextFileType::Ansi: return codec::DecodeCodePage(SystemCodePage(CP_ACP), bytes, text);
    case TextFileType::Oem: return codec::DecodeCodePage(SystemCodePage(CP_OEMCP), bytes, text);
    default: return DecodeUnicodeText(bytes, type, text);
    }
}

int ReadTextFile(HANDLE file, wchar_t* out, DWORD bytesToRead, DWORD* chars, TextFileType::Type* type)
{
    if (type != nullptr)
        *type = TextFileType::None;
    if (chars != nullptr)
        *chars = 0;
    if (bytesToRead == 0) {
        if (out != nullptr)
            *out = L'\0';
        return 0;
    }
    if (out == nullptr)
        return 0;
    std::string bytes;
    const bool sized = NoThrow(false, [&] {
        bytes.resize(bytesToRead);
        return true;
    });
    if (!sized)
        return 0;
    DWORD got = 0;
    const BOOL ok = ::ReadFile(file, bytes.data(), bytesToRead, &got, nullptr);
    if (!ok)
        return ok;
    bytes.resize(got);
    const TextFileType::Type t = DetectTextFileType(reinterpret_cast<const unsigned char*>(bytes.data()), got);
    if (type != nullptr)
        *type = t;
    DWORD n = 0;
    NoThrowOr([&] { n = 0; }, [&] {
        std::wstring text;
        if (DecodeText(bytes, t, text)) {
            // Never more characters than bytes were read, which is what the caller made room for.
            n = static_cast<DWORD>(std::min<std::size_t>(text.size(), bytesToRead));
            std::copy_n(text.data(), n, out);
        }
    });
    if (chars != nullptr)
        *chars = n;
    return ok;
}

namespace {

// The size of an open file, at most maxBytes, with its position set to its start.
DWORD SizeForWholeRead(HANDLE file, std::size_t maxBytes, ULONGLONG& size)
{
    LARGE_INTEGER at{}, zero{};
    if (!::GetFileSizeEx(file, &at))
        return ::GetLastError();
    size = static_cast<ULONGLONG>(at.QuadPart);
    // One ReadFile call takes what a DWORD counts.
    if (size > maxBytes || size > MAXDWORD)
        return ERROR_FILE_TOO_LARGE;
    if (!::SetFilePointerEx(file, zero, nullptr, FILE_BEGIN))
        return ::GetLastError();
    return ERROR_SUCCESS;
}

}  // namespace

DWORD ReadWholeFile(HANDLE file, std::size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    ULONGLONG size = 0;
    if (const DWORD rc = SizeForWholeRead(file, maxBytes, size); rc != ERROR_SUCCESS)
        return rc;
    bytes.assign(static_cast<std::size_t>(size), '\0');
    DWORD got = 0;
    if (!bytes.empty() && !FsReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got)) {
        bytes.clear();
        return ::GetLastError();
    }
    if (got != bytes.size()) {
        bytes.resize(got);
        return ERROR_HANDLE_EOF;
    }
    return ERROR_SUCCESS;
}

FileTextRead ReadWholeFileText(HANDLE file, std::size_t maxBytes, std::wstring& text, TextFileType::Type& type,
                               std::string& odd, ULONGLONG& size, DWORD& got, DWORD& error)
{
    text.clear();
    odd.clear();
    type = TextFileType::None;
    size = 0;
    got = 0;
    if (const DWORD rc = SizeForWholeRead(file, maxBytes, size); rc != ERROR_SUCCESS) {
        error = rc;
        return FileTextRead::Failed;
    }
    if (size == 0)
        return FileTextRead::Read;
    const auto count = static_cast<DWORD>(size);
    unsigned char head[5] = {};
    DWORD headGot = 0;
    if (!FsReadFile(file, head, std::min<DWORD>(count, sizeof head), &headGot)) {
        error = ::GetLastError();
        return FileTextRead::Failed;
    }
    type = DetectTextFileType(head, headGot);
    DWORD restGot = 0;
    if (type == TextFileType::Utf16LE && sizeof(wchar_t) == 2 && std::endian::native == std::endian::little) {
        // The mark's two bytes stay out; the bytes after it are the units.
        const std::size_t bytes = count - 2;
        text.resize((bytes + 1) / 2);
        char* units = reinterpret_cast<char*>(text.data());
        std::memcpy(units, head + 2, headGot - 2);
        if (headGot == sizeof head && !FsReadFile(file, units + (headGot - 2), count - headGot, &restGot)) {
            error = ::GetLastError();
            text.clear();
            return FileTextRead::Failed;
        }
        const std::size_t read = headGot - 2 + restGot;
        if (read % 2 != 0)
            odd.assign(1, units[read - 1]);
        text.resize(read / 2);
        got = headGot + restGot;
        return FileTextRead::Read;
    }
    std::string bytes(count, '\0');
    std::memcpy(bytes.data(), head, headGot);
    if (headGot == sizeof head && !FsReadFile(file, bytes.data() + headGot, count - headGot, &restGot)) {
        error = ::GetLastError();
        return FileTextRead::Failed;
    }
    got = headGot + restGot;
    bytes.resize(got);
    if (!DecodeText(bytes, type, text))
        return FileTextRead::Undecodable;
    if ((type == TextFileType::Utf16LE || type == TextFileType::Utf16BE) && bytes.size() % 2 != 0)
        odd = bytes.substr(bytes.size() - 1);
    return FileTextRead::Read;
}

bool EncodeText(std::wstring_view text, TextFileType::Type type, std::string& bytes)
{
    bytes.clear();
    switch (type) {
    case TextFileType::Ansi: return codec::EncodeCodePage(SystemCodePage(CP_ACP), text, bytes);
    case TextFileType::Oem: return codec::EncodeCodePage(SystemCodePage(CP_OEMCP), text, bytes);
    case TextFileType::Utf7: return Transcode(CP_UTF7, text, bytes);
    default: return EncodeUnicodeText(text, type, bytes);
    }
}

bool TextFitsEncoding(std::wstring_view text, TextFileType::Type type)
{
    // UTF-16 holds every unit, UTF-8 every character outside the surrogates (the carried bytes
    // are among them): only what these do not settle is written and read back.
    if (sizeof(wchar_t) == 2 && (type == TextFileType::Utf16LE || type == TextFileType::Utf16BE))
        return true;
    if ((type == TextFileType::Utf8Bom || type == TextFileType::Utf8Xml) &&
        std::none_of(text.begin(), text.end(), [](wchar_t c) { return c >= 0xD800 && c <= 0xDFFF; }))
        return true;
    std::string bytes;
    std::wstring back;
    if (text.empty() || !EncodeText(text, type, bytes) || !DecodeText(bytes, type, back))
        return true;
    return back == text;
}

int WriteTextFile(HANDLE file, const wchar_t* text, DWORD chars, DWORD* bytesWritten, TextFileType::Type type)
{
    if (bytesWritten != nullptr)
        *bytesWritten = 0;
    if (chars == 0 || text == nullptr)
        return 0;
    std::string bytes;
    // The encoded size is asked of the conversion itself, so no text is ever cut short.
    const bool encoded = NoThrow(false, [&] {
        return EncodeText(std::wstring_view(text, chars), type, bytes) && bytes.size() <= MAXDWORD;
    });
    if (!encoded)
        return 0;
    DWORD written = 0;
    const BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    if (bytesWritten != nullptr)
        *bytesWritten = written;
    return ok && written == bytes.size() ? 1 : 0;
}

int WriteAnsiFile(HANDLE file, const wchar_t* text, DWORD chars, DWORD* bytesWritten)
{
    return WriteTextFile(file, text, chars, bytesWritten, TextFileType::Ansi);
}

}  // namespace vek
