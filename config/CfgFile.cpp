// File storage of CCfgReader: reading in the file's own encoding, parsing, and saving back.
#include "config/CfgReader.h"

#include "config/CfgChanges.h"
#include "config/CfgIndex.h"
#include "config/CfgText.h"
#include "platform/AsciiCase.h"
#include "platform/Handle.h"
#include "platform/Path.h"
#include "platform/Registry.h"
#include "platform/ScopeExit.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

namespace {

// Opening is retried every this many milliseconds while another process holds the file.
constexpr DWORD kRetryMs = 100;
// A save lock held by another store is tried again this often.
constexpr DWORD kLockRetryMs = 10;
// Larger files are not configuration files; they are refused rather than read into memory.
constexpr ULONGLONG kMaxFileBytes = 256ull * 1024 * 1024;

// Runs open() until it gives a handle, the file is gone, or timeoutMs have passed; without a
// handle the last error is the last open's.
template <typename Open>
CKernelHandle OpenWithRetry(const std::wstring& path, int timeoutMs, Open open)
{
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        CKernelHandle h(open());
        if (h)
            return h;
        // The open's own error is what the caller is told.
        const DWORD error = ::GetLastError();
        if (!FileExists(path.c_str()) || ::GetTickCount64() - start >= static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs)) {
            ::SetLastError(error);
            return CKernelHandle();
        }
        ::Sleep(kRetryMs);
    }
}

std::wstring LongForm(const std::wstring& path);
CKernelHandle TakeSaveLock(const std::wstring& target, int timeoutMs, DWORD& error);

enum class ReadResult { Read, ReadFailed, DecodeFailed };

// Reads up to count bytes of an open file from where it stands and decodes them into text; type
// receives their encoding (known from the first bytes), got how many were read and odd the last
// byte of a UTF-16 text of odd length, which the text leaves out. A UTF-16 LE text, the units in
// the machine's own order, is read straight into text: no buffer of its bytes is made beside it.
ReadResult ReadDecoded(HANDLE file, DWORD count, std::wstring& text, TextFileType::Type& type, DWORD& got,
                       std::string& odd)
{
    text.clear();
    odd.clear();
    got = 0;
    unsigned char head[5] = {};
    DWORD headGot = 0;
    if (!::ReadFile(file, head, std::min<DWORD>(count, sizeof head), &headGot, nullptr))
        return ReadResult::ReadFailed;
    type = DetectTextFileType(head, headGot);
    DWORD restGot = 0;
    if (type == TextFileType::Utf16LE && sizeof(wchar_t) == 2 && std::endian::native == std::endian::little) {
        // The mark's two bytes stay out; the bytes after it are the units.
        const std::size_t bytes = count - 2;
        text.resize((bytes + 1) / 2);
        char* units = reinterpret_cast<char*>(text.data());
        std::memcpy(units, head + 2, headGot - 2);
        if (headGot == sizeof head &&
            !::ReadFile(file, units + (headGot - 2), count - headGot, &restGot, nullptr)) {
            text.clear();
            return ReadResult::ReadFailed;
        }
        const std::size_t read = headGot - 2 + restGot;
        if (read % 2 != 0)
            odd.assign(1, units[read - 1]);
        text.resize(read / 2);
        got = headGot + restGot;
        return ReadResult::Read;
    }
    std::string bytes(count, '\0');
    std::memcpy(bytes.data(), head, headGot);
    if (headGot == sizeof head && !::ReadFile(file, bytes.data() + headGot, count - headGot, &restGot, nullptr))
        return ReadResult::ReadFailed;
    got = headGot + restGot;
    bytes.resize(got);
    if (!DecodeText(bytes, type, text))
        return ReadResult::DecodeFailed;
    if ((type == TextFileType::Utf16LE || type == TextFileType::Utf16BE) && bytes.size() % 2 != 0)
        odd = bytes.substr(bytes.size() - 1);
    return ReadResult::Read;
}

// How a store's file came open for its load: Opened (file holds it), Missing (there is none,
// also under the save lock: the store loads empty) or Failed (error says why).
enum class StoreOpen { Opened, Missing, Failed };

StoreOpen OpenStoreFile(const std::wstring& path, int timeoutMs, CKernelHandle& file, DWORD& error)
{
    // Deleting is shared, so that reading never keeps another store's save from replacing
    // the file (it would otherwise write in place, under this read) nor fails on the handles
    // such a replacement holds for a moment.
    const auto open = [&] {
        return OpenWithRetry(path, timeoutMs, [&] {
            return ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        });
    };
    const auto missing = [] {
        const DWORD last = ::GetLastError();
        return last == ERROR_FILE_NOT_FOUND || last == ERROR_PATH_NOT_FOUND;
    };
    bool lookAgain = !FileExists(path.c_str());
    if (!lookAgain) {
        file = open();
        lookAgain = !file && missing();
    }
    if (lookAgain) {
        // A save replaces the file under its lock, and the system may take the old file out of
        // its place before the new one comes in (Wine's ReplaceFileW does). A file missing at
        // the look or at the open is therefore looked for again under the lock, where no save
        // is half way. A folder that takes no lock file has no save replacing a file there.
        DWORD lockError = 0;
        const CKernelHandle lock = TakeSaveLock(LongForm(path), timeoutMs, lockError);
        if (!lock && lockError == ERROR_SHARING_VIOLATION) {
            // Another store kept the lock too long: the file may be there or not.
            error = lockError;
            return StoreOpen::Failed;
        }
        if (!FileExists(path.c_str()))
            return StoreOpen::Missing;
        file = open();
    }
    if (!file) {
        error = ::GetLastError();
        return StoreOpen::Failed;
    }
    return StoreOpen::Opened;
}

// What reading a store's open file gave: Empty (no bytes), Read (text and type hold it), Failed
// (error says why) or Undecodable (type is the encoding its bytes claim).
enum class StoreRead { Empty, Read, Failed, Undecodable };

StoreRead ReadStoreFile(CKernelHandle& file, std::wstring& text, TextFileType::Type& type, DWORD& error)
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size) || static_cast<ULONGLONG>(size.QuadPart) > kMaxFileBytes) {
        error = size.QuadPart != 0 ? ERROR_FILE_TOO_LARGE : ::GetLastError();
        return StoreRead::Failed;
    }
    if (size.QuadPart == 0)
        return StoreRead::Empty;
    DWORD got = 0;
    std::string odd;
    const ReadResult read = ReadDecoded(file.Get(), static_cast<DWORD>(size.QuadPart), text, type, got, odd);
    if (read == ReadResult::ReadFailed) {
        error = ::GetLastError();
        return StoreRead::Failed;
    }
    file.Reset();
    return read == ReadResult::Read ? StoreRead::Read : StoreRead::Undecodable;
}

}  // namespace

int CCfgReader::LoadFile()
{
    try {
        if (m_File.empty() || m_File.find(L'\\') == std::wstring::npos) {
            m_IsInit = 0;
            return 0;
        }
        CKernelHandle file;
        DWORD error = 0;
        const StoreOpen opened = OpenStoreFile(m_File, m_Timeout, file, error);
        if (opened == StoreOpen::Missing) {
            m_IsInit = 1;
            return 1;
        }
        if (opened == StoreOpen::Failed) {
            // Why the file could not be read is also why this store cannot be saved.
            m_SaveError = error;
            m_IsInit = 0;
            return 0;
        }
        std::wstring text;
        TextFileType::Type type = TextFileType::None;
        const StoreRead read = ReadStoreFile(file, text, type, error);
        if (read == StoreRead::Empty) {
            m_IsInit = 1;
            return 1;
        }
        if (read == StoreRead::Failed) {
            m_SaveError = error;
            m_IsInit = 0;
            return 0;
        }
        m_FileType = type;
        if (read == StoreRead::Undecodable) {
            m_IsInit = 0;
            return 0;
        }
        // As the conversion itself tells an export: by the ASCII letters, case ignored.
        const bool regedit = text.size() >= 8 && EqualsAsciiNoCase(std::wstring_view(text).substr(0, 8), L"REGEDIT4");
        if (regedit && !ConvertRegedit4(text)) {
            m_IsInit = 0;
            return 0;
        }
        // Initialised only once the whole text is lines: a store holding part of its file must
        // never be saved over it.
        m_IsInit = 1;
        if (!text.empty()) {
            // As ParseText, but the index joins the lines into the room of the text they came
            // from, where m_Original is empty: no second buffer of the file's size (a failure
            // clears the store below).
            SplitTextLines(text, m_Data.Items());
            if (m_Original.empty()) {
                text.clear();
                m_Original.swap(text);
            }
            if (!BuildIndex())
                m_IsInit = 0;
        }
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
        Settle();
        // A store that was never loaded keeps the reason its load gave (see LoadFile).
        if (m_IsInit == 0)
            return 0;
        m_SaveError = 0;
        std::wstring text;
        const int n = JoinLines(m_Data, text);
        if (n < 0)
            return 0;
        HKEY root = nullptr;
        std::wstring subkey;
        const bool registry = SplitRegistryPath(m_File.c_str(), root, subkey) == 1;
        const bool hasFolder = m_File.find(L'\\') != std::wstring::npos;
        if (n == 0) {
            // Nothing with content: a store that never held any writes nothing; one emptied
            // removes its own lines from the file, another program's stay. A registry store is
            // left alone.
            if (registry || (m_Original.empty() && m_SetAsLoaded.empty()))
                return 1;
            text.clear();
        }
        if (m_Original.size() == static_cast<std::size_t>(n) && m_Original == text && m_SetAsLoaded.empty())
            return 1;
        if (m_IsSavedInDrawing == 1)
            WriteToDrawing();
        // Only the changes since m_Original are written; m_Original takes the text once they are,
        // so that a failed save is tried again by the next one.
        if (registry)
            return SaveRegistryChanges(text);
        // A zero character would not read back as the same lines; such a file is kept as it is.
        return hasFolder && text.find(L'\0') == std::wstring::npos ? WriteFileText(text, false) : 0;
    } catch (...) {
        return 0;
    }
}

unsigned long CCfgReader::GetSaveError() const noexcept { return m_SaveError; }

void CCfgReader::AddSetsAsLoaded(CfgChangeSet& changes)
{
    for (const auto& [section, key] : m_SetAsLoaded) {
        int i = 0, j = 0;
        if (!FindSection(section, i) || !FindKey(i, key, j))
            continue;
        const std::wstring* line = LineAt((*m_VariablesSortedIndexArrays[i])[j]);
        if (line != nullptr)
            AddCfgSet(changes, m_KeyStrings[i], (*m_VariablesStringArrays[i])[j], *line, StoreTextOrder());
    }
}

namespace {

// The path of the file a path finally names, links followed; empty when there is no such file.
std::wstring FinalPath(const std::wstring& path)
{
    CKernelHandle h(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (!h)
        return {};
    std::wstring out(MAX_PATH, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(h.Get(), out.data(), static_cast<DWORD>(out.size()), FILE_NAME_NORMALIZED);
    if (n >= out.size()) {
        out.assign(n + 1, L'\0');
        n = ::GetFinalPathNameByHandleW(h.Get(), out.data(), static_cast<DWORD>(out.size()), FILE_NAME_NORMALIZED);
    }
    if (n == 0 || n >= out.size())
        return {};
    out.resize(n);
    return out;
}

// The long-path form of a path, so that a name beside it fits whatever the folder's length.
std::wstring LongForm(const std::wstring& path)
{
    if (path.starts_with(L"\\\\?\\"))
        return path;
    std::wstring full(MAX_PATH, L'\0');
    DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n >= full.size()) {
        full.assign(n + 1, L'\0');
        n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (n == 0 || n >= full.size())
        return path;
    full.resize(n);
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// The bytes a save writes, as runs written one after the other: a UTF-16 LE text goes out from
// its own memory, its mark and the bytes after it as runs of their own.
struct FileBytes {
    std::string encoded;  // the bytes of a text in any other encoding
    std::string_view runs[3];
};

// Writes all runs at the start of an open file and cuts it there; flushed before it gives true.
bool WriteWhole(HANDLE file, const FileBytes& bytes)
{
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(file, zero, nullptr, FILE_BEGIN))
        return false;
    for (const std::string_view run : bytes.runs) {
        for (std::size_t done = 0; done < run.size();) {
            const DWORD part = static_cast<DWORD>(std::min<std::size_t>(run.size() - done, 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(file, run.data() + done, part, &written, nullptr) || written == 0)
                return false;
            done += written;
        }
    }
    return ::SetEndOfFile(file) && ::FlushFileBuffers(file);
}

// The whole content of an open file, from its start.
bool ReadWhole(HANDLE file, std::string& bytes)
{
    LARGE_INTEGER size{}, zero{};
    if (!::GetFileSizeEx(file, &size) || static_cast<ULONGLONG>(size.QuadPart) > kMaxFileBytes ||
        !::SetFilePointerEx(file, zero, nullptr, FILE_BEGIN))
        return false;
    bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    return bytes.empty() || (::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                             got == bytes.size());
}

// The files a failed ReplaceFileW may leave in a folder.
std::vector<std::wstring> ReplaceLeftovers(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    CFindHandle find(::FindFirstFileW((folder + L"rf*.tmp").c_str(), &data));
    if (!find)
        return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && data.nFileSizeHigh == 0 && data.nFileSizeLow == 0)
            names.emplace_back(data.cFileName);
    } while (::FindNextFileW(find.Get(), &data));
    return names;
}

void RemoveNewLeftovers(const std::wstring& folder, const std::vector<std::wstring>& before)
{
    for (const std::wstring& name : ReplaceLeftovers(folder))
        if (std::find(before.begin(), before.end(), name) == before.end())
            ::DeleteFileW((folder + name).c_str());
}

// Whether a path is taken by something that opens as no file: a symbolic link to a file that is
// not there (yet). Wine shows such a link neither to a look nor to a listing, so a file is made
// there and goes again at once: where nothing was, it can be.
bool NamesAMissingFile(const std::wstring& path)
{
    const CKernelHandle probe(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (probe)
        return false;
    const DWORD error = ::GetLastError();
    return (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && FinalPath(path).empty();
}

// Writes a file through a link whose file is missing, making that file; the link stays. A file
// that came in meanwhile is left to the next attempt, and one this made goes again when the write
// fails.
bool WriteThroughLink(const std::wstring& link, const FileBytes& bytes, DWORD& error)
{
    CKernelHandle file(::CreateFileW(link.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        error = ::GetLastError();
        return false;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart != 0) {
        error = ERROR_FILE_EXISTS;
        return false;
    }
    if (WriteWhole(file.Get(), bytes))
        return true;
    error = ::GetLastError();
    // The made file goes by its handle: a delete through the link's name would remove the link.
    FILE_DISPOSITION_INFO gone{};
    gone.DeleteFile = TRUE;
    ::SetFileInformationByHandle(file.Get(), FileDispositionInfo, &gone, sizeof gone);
    return false;
}

enum class InPlace { Written, Kept, Mixed };

// Writes over an existing file in place, keeping its identity (links, attributes, security,
// streams). The old content is put back when the write fails; Mixed when that failed as well.
InPlace WriteInPlace(HANDLE file, const FileBytes& bytes)
{
    FileBytes old;
    if (!ReadWhole(file, old.encoded))
        return InPlace::Kept;
    old.runs[0] = old.encoded;
    if (WriteWhole(file, bytes))
        return InPlace::Written;
    if (WriteWhole(file, old))
        return InPlace::Kept;
    // A write refused as a whole (a locked range) changed nothing.
    std::string now;
    return ReadWhole(file, now) && now == old.encoded ? InPlace::Kept : InPlace::Mixed;
}

// The save lock of a file: a file beside it ("<name>.lock"), opened without sharing and gone
// when closed. Every store holds it from reading what the file holds now to the file's
// replacement, so that saves of several programs follow one another and each one applies its
// changes to what the one before wrote. An invalid handle, and the error in error, when it
// could not be had within timeoutMs (error 32) or the folder takes no file (the save then
// fails there anyway).
CKernelHandle TakeSaveLock(const std::wstring& target, int timeoutMs, DWORD& error)
{
    const std::wstring lock = target + L".lock";
    const ULONGLONG start = ::GetTickCount64();
    int denied = 0;
    for (;;) {
        CKernelHandle h(::CreateFileW(lock.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (h) {
            error = 0;
            return h;
        }
        error = ::GetLastError();
        // Held by another save, or being removed by the one that held it last. A denial with no
        // lock file there is the folder's own, once it holds on: such a folder takes no lock.
        if (error == ERROR_ACCESS_DENIED && !FileExists(lock.c_str())) {
            if (++denied >= 3)
                return CKernelHandle();
            continue;
        }
        denied = 0;
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
            return CKernelHandle();
        if (::GetTickCount64() - start >= static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs)) {
            error = ERROR_SHARING_VIOLATION;
            return CKernelHandle();
        }
        ::Sleep(kLockRetryMs);
    }
}

// What a file holds now, decoded; empty for a missing file. type receives its encoding and rest
// the bytes the text leaves out, which a save writes back after it: the odd last byte of a UTF-16
// file. False when it cannot be read, also when another program holds it without sharing for
// longer than timeoutMs.
bool ReadCurrentText(const std::wstring& target, std::wstring& text, TextFileType::Type& type, std::string& rest,
                     int timeoutMs, DWORD& error)
{
    text.clear();
    type = TextFileType::None;
    rest.clear();
    const ULONGLONG start = ::GetTickCount64();
    CKernelHandle h;
    for (;;) {
        h.Reset(::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
        if (h)
            break;
        error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return true;
        if (::GetTickCount64() - start >= static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs))
            return false;
        ::Sleep(kRetryMs);
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(h.Get(), &size) || static_cast<ULONGLONG>(size.QuadPart) > kMaxFileBytes) {
        error = ::GetLastError();
        return false;
    }
    if (size.QuadPart == 0)
        return true;
    DWORD got = 0;
    const ReadResult read = ReadDecoded(h.Get(), static_cast<DWORD>(size.QuadPart), text, type, got, rest);
    if (read == ReadResult::ReadFailed || got != static_cast<ULONGLONG>(size.QuadPart)) {
        error = ::GetLastError();
        text.clear();
        rest.clear();
        type = TextFileType::None;
        return false;
    }
    if (read == ReadResult::DecodeFailed) {
        error = ERROR_INVALID_DATA;
        return false;
    }
    return true;
}

// An expandable string as the store reads it from a "REGEDIT4" export ("name"=SZ_EX:"text") goes
// back in the export's own form, hex(2): and the text's ANSI bytes, so that the export still
// imports with the value's type.
void ToRegedit4Line(std::wstring& line)
{
    static constexpr std::wstring_view kMark = L"=SZ_EX:\"";
    const std::size_t at = line.find(kMark);
    if (line.empty() || line[0] != L'"' || at == std::wstring::npos || line.back() != L'"' ||
        line.size() < at + kMark.size() + 1)
        return;
    std::wstring value = line.substr(at + kMark.size(), line.size() - at - kMark.size() - 1);
    std::wstring plain;
    for (std::size_t i = 0; i < value.size(); ++i) {
        plain += value[i];
        if (value[i] == L'\\' && i + 1 < value.size() && value[i + 1] == L'\\')
            ++i;
    }
    std::string bytes;
    if (!plain.empty()) {
        const int n = ::WideCharToMultiByte(CP_ACP, 0, plain.data(), static_cast<int>(plain.size()), nullptr, 0,
                                            nullptr, nullptr);
        if (n <= 0)
            return;
        bytes.resize(static_cast<std::size_t>(n));
        ::WideCharToMultiByte(CP_ACP, 0, plain.data(), static_cast<int>(plain.size()), bytes.data(), n, nullptr,
                              nullptr);
    }
    bytes += '\0';
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring hex = line.substr(0, at + 1) + L"hex(2):";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (i != 0)
            hex += L',';
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0F];
    }
    line = std::move(hex);
}

// What the file holds now (current) with the changes from base to text applied to it (merged),
// those that extra adds as well, the file's encoding as a read of it detects it now (currentType;
// None for a missing or empty file) and the bytes after its text (rest). False with the system's
// reason when the file could not be read, and with ERROR_NO_UNICODE_TRANSLATION when a line to
// write holds a character that encoding cannot hold.
template <typename Extra>
bool MergeIntoCurrent(const std::wstring& target, const std::wstring& base, const std::wstring& text, Extra extra,
                      int timeoutMs, std::wstring& current, std::wstring& merged, TextFileType::Type& currentType,
                      std::string& rest, DWORD& error)
{
    currentType = TextFileType::None;
    if (!ReadCurrentText(target, current, currentType, rest, timeoutMs, error))
        return false;
    CfgTextOrder& order = StoreTextOrder();
    bool baseFileLines = false;
    const std::vector<std::wstring_view> before = SplitJoinedLines(base, &baseFileLines), now = SplitJoinedLines(text);
    CfgChangeSet changes = FindCfgChanges(before, now, order);
    extra(changes);
    const bool exportText = IsRegistryExportText(current);
    if (exportText && EqualsAsciiNoCase(std::wstring_view(current).substr(0, 8), L"REGEDIT4"))
        for (CfgChange& c : changes.changes)
            ToRegedit4Line(c.line);
    if (currentType != TextFileType::None) {
        // The rest of the file is its own text in its own encoding; what the store puts in must
        // fit there too.
        for (const CfgChange& c : changes.changes) {
            if (!TextFitsEncoding(c.line, currentType) || !TextFitsEncoding(c.sectionName, currentType)) {
                error = ERROR_NO_UNICODE_TRANSLATION;
                return false;
            }
        }
    }
    // The part of the file that still holds what the store loaded is not split again where the
    // store's lines are what a read of the file finds.
    merged = ApplyCfgChanges(current, changes, order, exportText, base, baseFileLines ? &before : nullptr);
    return true;
}

// The bytes of a file holding text in type's encoding, rest after them (none for an empty text).
// A UTF-16 LE text, the units in the machine's own order, is its own bytes after the mark: they
// are written from the text's memory, which must outlive bytes.
bool EncodeFileText(const std::wstring& text, TextFileType::Type type, const std::string& rest, FileBytes& bytes)
{
    bytes = FileBytes();
    if (text.empty())
        return true;
    if (type == TextFileType::Utf16LE && sizeof(wchar_t) == 2 && std::endian::native == std::endian::little) {
        bytes.runs[0] = std::string_view("\xFF\xFE", 2);
        bytes.runs[1] = std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
        bytes.runs[2] = rest;
        return true;
    }
    if (!EncodeText(text, type, bytes.encoded))
        return false;
    bytes.encoded += rest;
    bytes.runs[0] = bytes.encoded;
    return true;
}

// Names tried for the sibling before giving up, and the step between the numbers of two of them.
constexpr DWORD kSiblingAttempts = 100;
constexpr DWORD kSiblingNameStep = 7919;
// Knuth's multiplicative hash constant: spreads process ids that differ in a few low bits.
constexpr DWORD kSeedSpread = 2654435761u;

// A new file in folder under a name no file there has (its path in temp), opened for writing
// without sharing; empty with the system's reason when none could be made.
CKernelHandle CreateSibling(const std::wstring& folder, std::wstring& temp, DWORD& error)
{
    CKernelHandle file;
    const DWORD seed = ::GetCurrentProcessId() * kSeedSpread ^ static_cast<DWORD>(::GetTickCount64());
    for (DWORD attempt = 0; attempt < kSiblingAttempts && !file; ++attempt) {
        wchar_t name[16];
        swprintf(name, 16, L"~vk%08lx.tmp", static_cast<unsigned long>(seed + attempt * kSiblingNameStep));
        temp = folder + name;
        file.Reset(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file && ::GetLastError() != ERROR_FILE_EXISTS) {
            error = ::GetLastError();  // no folder, or no right to write there
            return file;
        }
    }
    if (!file)
        error = ERROR_FILE_EXISTS;
    return file;
}

// Puts the sibling temp, which holds bytes, in the place of target (in folder), or writes bytes into
// target where the file cannot be replaced: a file with further hard links, or one another program
// holds sharing writing but not deleting. Tries again for up to timeoutMs while the store's file
// (storePath) is there. 1 when target holds the bytes; 0 with the first failure's reason in
// saveError (unless one is there). keepSibling tells whether the sibling holds the only whole copy.
int TakeTargetPlace(const std::wstring& storePath, const std::wstring& target, const std::wstring& temp,
                    const std::wstring& folder, bool existed, const FileBytes& bytes, int timeoutMs, bool& keepSibling,
                    unsigned long& saveError)
{
    int result = 0;
    const auto fail = [&](DWORD error) {
        if (saveError == 0)
            saveError = error;
    };
    const auto inPlace = [&](HANDLE open) {
        const InPlace r = WriteInPlace(open, bytes);
        if (r != InPlace::Written)
            fail(::GetLastError());
        // The file is neither the old nor the new text: the sibling keeps the new one whole.
        keepSibling = r == InPlace::Mixed;
        return r == InPlace::Written ? 1 : 0;
    };
    const ULONGLONG start = ::GetTickCount64();
    const auto limit = static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
    DWORD lastError = 0;
    for (;;) {
        const DWORD attributes = ::GetFileAttributesW(target.c_str());
        if (!existed || attributes == INVALID_FILE_ATTRIBUTES) {
            // A link whose file is missing is written through: moving the sibling there would
            // put a plain file in the link's place.
            if (NamesAMissingFile(target)) {
                result = WriteThroughLink(target, bytes, lastError) ? 1 : 0;
                break;
            }
            if (::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                result = 1;
                break;
            }
            lastError = ::GetLastError();
        } else if (attributes & FILE_ATTRIBUTE_READONLY) {
            lastError = ERROR_ACCESS_DENIED;
            break;  // a read-only file is not written over
        } else {
            // Opening it for deleting tells whether anyone keeps it from being replaced.
            CKernelHandle deletable(::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
            if (!deletable)
                lastError = ::GetLastError();
            BY_HANDLE_FILE_INFORMATION info{};
            if (deletable && ::GetFileInformationByHandle(deletable.Get(), &info) && info.nNumberOfLinks > 1) {
                result = inPlace(deletable.Get());
                break;
            }
            if (deletable) {
                deletable.Reset();
                const std::vector<std::wstring> before = ReplaceLeftovers(folder);
                if (::ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                   nullptr)) {
                    // Some systems do not carry the attributes over.
                    if (::GetFileAttributesW(target.c_str()) != attributes)
                        ::SetFileAttributesW(target.c_str(), attributes);
                    result = 1;
                    break;
                }
                lastError = ::GetLastError();
                RemoveNewLeftovers(folder, before);
            }
            // Held by a program that shares writing but not deleting: written in place. The
            // holder may have the file open for deleting too, so deleting is shared here.
            CKernelHandle shared(::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
            if (shared) {
                result = inPlace(shared.Get());
                break;
            }
            lastError = ::GetLastError();
        }
        if (!FileExists(storePath.c_str()) || ::GetTickCount64() - start >= limit)
            break;
        ::Sleep(kRetryMs);
    }
    if (!result)
        fail(lastError != 0 ? lastError : ERROR_WRITE_FAULT);
    return result;
}

}  // namespace

// Writes the text to a sibling file first, so that a write failing half way leaves the file as
// it was. The sibling then takes the file's place (ReplaceFileW keeps the file's attributes,
// security and streams); a file with further hard links, or held open by another program that
// shares writing but not deleting, is written in place instead, the sibling keeping the new text
// until that write is flushed. A link is followed to the file it names, also to one not there yet.
int CCfgReader::WriteFileText(const std::wstring& text, bool whole)
{
    const auto fail = [&](DWORD error) {
        if (m_SaveError == 0)
            m_SaveError = error;
        return 0;
    };
    std::wstring target = FinalPath(m_File);
    if (target.empty())
        target = LongForm(m_File);
    DWORD lockError = 0;
    const CKernelHandle lock = TakeSaveLock(target, m_Timeout, lockError);
    if (!lock && lockError == ERROR_SHARING_VIOLATION)
        return fail(lockError);
    // Under the lock the file is what the last save left.
    target = FinalPath(m_File);
    const bool existed = !target.empty();
    if (!existed)
        target = LongForm(m_File);

    std::wstring merged;
    std::string rest;  // bytes of the file after its text, written back after the new one
    // A file is written in the encoding it has now, which another program may have changed.
    TextFileType::Type type = m_FileType;
    if (!whole) {
        std::wstring current;
        TextFileType::Type currentType = TextFileType::None;
        DWORD readError = 0;
        const auto extra = [this](CfgChangeSet& changes) { AddSetsAsLoaded(changes); };
        if (!MergeIntoCurrent(target, m_Original, text, extra, m_Timeout, current, merged, currentType, rest,
                              readError))
            return fail(readError);
        if (merged == current && (existed || merged.empty())) {
            m_Original = text;
            m_HasChanged = 0;
            m_SetAsLoaded.clear();
            return 1;
        }
        if (currentType != TextFileType::None)
            type = currentType;
    }
    const std::wstring& out = whole ? text : merged;
    FileBytes bytes;
    if (!EncodeFileText(out, type, rest, bytes))
        return fail(ERROR_NO_UNICODE_TRANSLATION);

    const std::wstring folder = PathFolderWithSeparator(target);
    if (folder.empty())
        return 0;

    std::wstring temp;
    DWORD siblingError = 0;
    CKernelHandle file = CreateSibling(folder, temp, siblingError);
    if (!file)
        return fail(siblingError);
    // The sibling goes whatever way this ends, unless it holds the only whole copy of the text.
    bool keepSibling = false;
    const CScopeExit remover([&temp, &keepSibling] {
        if (!keepSibling)
            ::DeleteFileW(temp.c_str());
    });
    const bool written = WriteWhole(file.Get(), bytes);
    if (!written)
        fail(::GetLastError());
    file.Reset();

    const int result =
        written ? TakeTargetPlace(m_File, target, temp, folder, existed, bytes, m_Timeout, keepSibling, m_SaveError) : 0;
    if (!result)
        return 0;
    m_Original = text;
    m_HasChanged = 0;
    m_FileType = type;
    m_SetAsLoaded.clear();
    return 1;
}

}  // namespace vek
