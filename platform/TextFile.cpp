#include "platform/TextFile.h"

#include "platform/Handle.h"
#include "platform/Path.h"
#include "platform/TextCodec.h"

#include <algorithm>

#include <climits>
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
    try {
        bytes.resize(bytesToRead);
    } catch (...) {
        return 0;
    }
    DWORD got = 0;
    const BOOL ok = ::ReadFile(file, bytes.data(), bytesToRead, &got, nullptr);
    if (!ok)
        return ok;
    bytes.resize(got);
    const TextFileType::Type t = DetectTextFileType(reinterpret_cast<const unsigned char*>(bytes.data()), got);
    if (type != nullptr)
        *type = t;
    DWORD n = 0;
    try {
        std::wstring text;
        if (DecodeText(bytes, t, text)) {
            // Never more characters than bytes were read, which is what the caller made room for.
            n = static_cast<DWORD>(std::min<std::size_t>(text.size(), bytesToRead));
            std::copy_n(text.data(), n, out);
        }
    } catch (...) {
        n = 0;
    }
    if (chars != nullptr)
        *chars = n;
    return ok;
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
    try {
        // The encoded size is asked of the conversion itself, so no text is ever cut short.
        if (!EncodeText(std::wstring_view(text, chars), type, bytes) || bytes.size() > MAXDWORD)
            return 0;
    } catch (...) {
        return 0;
    }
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
