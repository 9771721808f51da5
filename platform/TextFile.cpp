#include "platform/TextFile.h"

#include "platform/Handle.h"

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
    if (qualified) {
        while (p.size() >= 2 && p.back() == L'\\' && p[p.size() - 2] != L'\\' && p[p.size() - 2] != L':')
            p.pop_back();
    }
    WIN32_FIND_DATAW data;
    CFindHandle find(::FindFirstFileW(p.c_str(), &data));
    if (!find)
        return 0;
    const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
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
    out.clear();
    if (text.empty())
        return true;
    if (text.size() > INT_MAX)
        return false;
    const DWORD flags = 0;  // UTF-7 allows no flags; the others need none
    const int n = ::WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                        nullptr, nullptr);
    if (n <= 0)
        return false;
    out.resize(static_cast<std::size_t>(n));
    return ::WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                                 nullptr) == n;
}

// Decodes bytes into out (capacity cap); the number of characters, 0 when decoding failed.
DWORD Decode(UINT codePage, const char* bytes, std::size_t count, wchar_t* out, DWORD cap)
{
    if (count == 0 || count > INT_MAX || cap == 0)
        return 0;
    const int n = ::MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(count), out, static_cast<int>(cap));
    return n > 0 ? static_cast<DWORD>(n) : 0;
}

}  // namespace

TextFileType::Type DetectTextFileType(const unsigned char* b, std::size_t n) noexcept
{
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return TextFileType::Utf16LE;
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return TextFileType::Utf16BE;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return TextFileType::Utf8Bom;
    if (n >= 5) {
        static constexpr char kXml[] = "<?xml";
        bool xml = true;
        for (int i = 0; i < 5 && xml; ++i) {
            unsigned char c = b[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<unsigned char>(c - 'A' + 'a');
            xml = c == static_cast<unsigned char>(kXml[i]);
        }
        if (xml)
            return TextFileType::Utf8Xml;
    }
    return TextFileType::Ansi;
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
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const TextFileType::Type t = DetectTextFileType(b, got);
    if (type != nullptr)
        *type = t;
    DWORD n = 0;
    switch (t) {
    case TextFileType::Utf16LE:
    case TextFileType::Utf16BE: {
        n = got >= 2 ? (got - 2) / 2 : 0;
        const bool swap = t == TextFileType::Utf16BE;
        for (DWORD i = 0; i < n; ++i) {
            const unsigned lo = b[2 + 2 * i], hi = b[3 + 2 * i];
            out[i] = static_cast<wchar_t>(swap ? (lo << 8 | hi) : (hi << 8 | lo));
        }
        break;
    }
    case TextFileType::Utf8Bom: n = Decode(CP_UTF8, bytes.data() + 3, got - 3, out, bytesToRead); break;
    case TextFileType::Utf8Xml: n = Decode(CP_UTF8, bytes.data(), got, out, bytesToRead); break;
    default: n = Decode(CP_ACP, bytes.data(), got, out, bytesToRead); break;
    }
    if (chars != nullptr)
        *chars = n;
    return ok;
}

bool EncodeText(std::wstring_view text, TextFileType::Type type, std::string& bytes)
{
    bytes.clear();
    switch (type) {
    case TextFileType::Ansi: return Transcode(CP_ACP, text, bytes);
    case TextFileType::Oem: return Transcode(CP_OEMCP, text, bytes);
    case TextFileType::Utf8Xml: return Transcode(CP_UTF8, text, bytes);
    case TextFileType::Utf7: return Transcode(CP_UTF7, text, bytes);
    case TextFileType::Utf8Bom: {
        std::string body;
        if (!Transcode(CP_UTF8, text, body))
            return false;
        bytes = "\xEF\xBB\xBF" + body;
        return true;
    }
    case TextFileType::Utf16LE:
    case TextFileType::Utf16BE: {
        const bool big = type == TextFileType::Utf16BE;
        bytes.resize(2 + 2 * text.size());
        bytes[0] = big ? '\xFE' : '\xFF';
        bytes[1] = big ? '\xFF' : '\xFE';
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned>(text[i]);
            bytes[2 + 2 * i] = static_cast<char>(big ? c >> 8 : c & 0xFF);
            bytes[3 + 2 * i] = static_cast<char>(big ? c & 0xFF : c >> 8);
        }
        return true;
    }
    default: return false;
    }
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
