// Text files in the encodings the library keeps them in, and file existence tests.
#pragma once

#include "base/Export.h"
#include "platform/TextType.h"
#include "base/Win.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vek {

// Reads bytesToRead bytes from file and decodes them into out, which holds at least bytesToRead
// characters (no terminator is written; a request for 0 bytes only sets out[0] to zero and gives
// 0). chars and type receive what was decoded. Non-zero when the read succeeded; type stays 0
// when it failed.
int ReadTextFile(HANDLE file, wchar_t* out, DWORD bytesToRead, DWORD* chars, TextFileType::Type* type);

// Encodes chars characters of text as type and writes them in one write. Non-zero on success;
// 0 for no characters or a type that is not written.
int WriteTextFile(HANDLE file, const wchar_t* text, DWORD chars, DWORD* bytesWritten, TextFileType::Type type);
int WriteAnsiFile(HANDLE file, const wchar_t* text, DWORD chars, DWORD* bytesWritten);

// The text of a file's bytes (byte order mark included) in the given encoding, appended to text;
// bytes that do not decode are carried (platform/TextCodec.h). False for a type that is not read.
bool DecodeText(std::string_view bytes, TextFileType::Type type, std::wstring& text);

// The bytes of text in the given encoding, byte order mark included; false for a type that is
// not written.
bool EncodeText(std::wstring_view text, TextFileType::Type type, std::string& bytes);

// Whether the encoding holds every character of text, so that it reads back the same. An
// encoding the codecs do not know at all counts as holding it (writing it then fails).
bool TextFitsEncoding(std::wstring_view text, TextFileType::Type type);

// Without folder: 1 when path names an existing file (not a folder). With folder: 1 when it names
// a file or a folder, and *folder tells which. A trailing backslash after a drive or share root is
// kept; other trailing backslashes are dropped for the test.
int FileExists(const wchar_t* path, int* folder = nullptr);

}  // namespace vek
