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

// The limit of the library's whole-file reads: far beyond any configuration or XML file it reads.
constexpr std::size_t kMaxTextFileBytes = 256u * 1024 * 1024;

// The one whole-file read: the size of an open file, then its bytes from its start, when it holds
// at most maxBytes. Its reads go through FsReadFile (platform/FileCalls.h), so that a test can make
// them fail. ERROR_SUCCESS with every byte in bytes; ERROR_FILE_TOO_LARGE beyond maxBytes;
// ERROR_HANDLE_EOF when fewer came than it held; else the system's code.
DWORD ReadWholeFile(HANDLE file, std::size_t maxBytes, std::string& bytes);

// How ReadWholeFileText ended: Read (text, type and odd hold the file), Failed (error says why) or
// Undecodable (type is the encoding the bytes claim).
enum class FileTextRead { Read, Failed, Undecodable };

// The same read, decoded in the encoding its first bytes show; an empty file reads as no text of
// type None. odd takes the last byte of a UTF-16 text of odd length, which the text leaves out.
// size is the file's size, got the bytes read: fewer when the file shrank after it was sized. A
// UTF-16 LE text is read straight into text: no buffer of its bytes is made beside it. error:
// ERROR_FILE_TOO_LARGE beyond maxBytes, else the system's code of the failed size or read.
FileTextRead ReadWholeFileText(HANDLE file, std::size_t maxBytes, std::wstring& text, TextFileType::Type& type,
                               std::string& odd, ULONGLONG& size, DWORD& got, DWORD& error);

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
