// File storage of CCfgReader: reading in the file's own encoding, parsing, and saving back.
#include "config/CfgReader.h"

#include "base/NoThrow.h"
#include "config/CfgChanges.h"
#include "config/CfgIndex.h"
#include "config/CfgText.h"
#include "platform/AsciiCase.h"
#include "platform/FileCalls.h"
#include "platform/FileReplace.h"
#include "platform/Handle.h"
#include "platform/Lock.h"
#include "platform/Path.h"
#include "platform/Registry.h"
#include "platform/ScopeExit.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

namespace {

// Opening is retried every this many milliseconds while another process holds the file.
constexpr DWORD kRetryMs = 100;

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

// How a store's file came open for its load: Opened (file holds it), Missing (there is none,
// also under the save lock: the store loads empty) or Failed (error says why, step where).
enum class StoreOpen { Opened, Missing, Failed };

StoreOpen OpenStoreFile(const std::wstring& path, int timeoutMs, CKernelHandle& file, DWORD& error, StoreStep& step)
{
    step = StoreStep::Open;
    // Deleting is shared, so that reading never keeps another store's save from replacing
    // the file (it would otherwise write in place, under this read) nor fails on the handles
    // such a replacement holds for a moment.
    const auto open = [&] {
        return OpenWithRetry(path, timeoutMs, [&] {
            return FsCreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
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
        // A save replaces the file under its lock, and another program's save may take the old
        // file out of its place before the new one comes in (Wine's ReplaceFileW does). A file
        // missing at the look or at the open is therefore looked for again under the lock, where
        // no save is half way. A folder that takes no lock file has no save replacing a file there.
        DWORD lockError = 0;
        const CFileLock lock = CFileLock::Take(LongPathForm(path), timeoutMs, lockError);
        if (!lock && lockError == ERROR_SHARING_VIOLATION) {
            // Another store kept the lock too long: the file may be there or not.
            error = lockError;
            step = StoreStep::Lock;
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
    ULONGLONG size = 0;
    DWORD got = 0;
    std::string odd;
    const FileTextRead read = ReadWholeFileText(file.Get(), kMaxTextFileBytes, text, type, odd, size, got, error);
    if (read == FileTextRead::Failed)
        return StoreRead::Failed;
    if (size == 0)
        return StoreRead::Empty;
    file.Reset();
    return read == FileTextRead::Read ? StoreRead::Read : StoreRead::Undecodable;
}

}  // namespace

int CCfgReader::LoadFile()
{
    const auto emptied = [this] { return ClearKeepingType(); };
    return NoThrowOr(emptied, [&] {
        if (m_File.empty() || m_File.find(L'\\') == std::wstring::npos) {
            m_IsInit = 0;
            return 0;
        }
        CKernelHandle file;
        DWORD error = 0;
        StoreStep step = StoreStep::None;
        const StoreOpen opened = OpenStoreFile(m_File, m_Timeout, file, error, step);
        if (opened == StoreOpen::Missing) {
            m_LastFailure = StoreFailure();  // a registry path's key may have been missing
            m_IsInit = 1;
            return 1;
        }
        if (opened == StoreOpen::Failed) {
            // Why the file could not be read is also why this store cannot be saved.
            NoteFailure(step, error);
            m_IsInit = 0;
            return 0;
        }
        std::wstring text;
        TextFileType::Type type = TextFileType::None;
        const StoreRead read = ReadStoreFile(file, text, type, error);
        if (read == StoreRead::Empty) {
            m_LastFailure = StoreFailure();
            m_IsInit = 1;
            return 1;
        }
        if (read == StoreRead::Failed) {
            NoteFailure(StoreStep::Read, error);
            m_IsInit = 0;
            return 0;
        }
        m_FileType = type;
        if (read == StoreRead::Undecodable) {
            NoteFailure(StoreStep::Read, ERROR_NO_UNICODE_TRANSLATION);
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
    });
}

int CCfgReader::ParseText(const wchar_t* text)
{
    return ParseText(text != nullptr ? std::wstring_view(text) : std::wstring_view());
}

int CCfgReader::ParseText(std::wstring_view text)
{
    // Lines that are only part of the text must not pass for it.
    const auto emptied = [this] { return ClearKeepingType(); };
    return NoThrowOr(emptied, [&] {
        if (text.empty())
            return 0;
        SplitTextLines(text, m_Data.Items());
        return BuildIndex();
    });
}

int CCfgReader::Save()
{
    return NoThrow(0, [&] {
        Settle();
        // A store that was never loaded keeps the reason its load gave (see LoadFile).
        if (m_IsInit == 0)
            return 0;
        m_LastFailure = StoreFailure();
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
    });
}

unsigned long CCfgReader::GetSaveError() const noexcept { return m_LastFailure.code; }

StoreFailure CCfgReader::GetLastStoreError() const noexcept { return m_LastFailure; }

int CCfgReader::NoteFailure(StoreStep step, unsigned long code) noexcept
{
    if (m_LastFailure.step == StoreStep::None)
        m_LastFailure = StoreFailure{step, code};
    return 0;
}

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
        h.Reset(FsCreateFile(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             OPEN_EXISTING, 0));
        if (h)
            break;
        error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return true;
        if (::GetTickCount64() - start >= static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs))
            return false;
        ::Sleep(kRetryMs);
    }
    ULONGLONG size = 0;
    DWORD got = 0;
    const FileTextRead read = ReadWholeFileText(h.Get(), kMaxTextFileBytes, text, type, rest, size, got, error);
    if (read == FileTextRead::Failed || got != size) {
        if (read != FileTextRead::Failed)
            error = ::GetLastError();
        text.clear();
        rest.clear();
        type = TextFileType::None;
        return false;
    }
    if (size == 0)
        return true;
    if (read == FileTextRead::Undecodable) {
        error = ERROR_INVALID_DATA;
        return false;
    }
    return true;
}

// Whether a line feed in text follows no carriage return.
bool HasLoneLineFeed(std::wstring_view text) noexcept
{
    for (std::size_t at = text.find(L'\n'); at != std::wstring_view::npos; at = text.find(L'\n', at + 1))
        if (at == 0 || text[at - 1] != L'\r')
            return true;
    return false;
}

// Whether the file holds exactly base as a UTF-16 LE file (mark, then the units in the machine's
// order): compared a part at a time, so that no copy of an unchanged file is made.
bool FileHoldsUtf16(const std::wstring& target, const std::wstring& base)
{
    if (sizeof(wchar_t) != 2 || std::endian::native != std::endian::little || base.empty())
        return false;
    CKernelHandle h(::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size{};
    const ULONGLONG bytes = 2 + 2ull * base.size();
    if (!h || !::GetFileSizeEx(h.Get(), &size) || static_cast<ULONGLONG>(size.QuadPart) != bytes || bytes > kMaxTextFileBytes)
        return false;
    constexpr DWORD kPart = 1u << 20;
    std::string part(std::min<ULONGLONG>(kPart, bytes), '\0');
    const char* expected = reinterpret_cast<const char*>(base.data());
    for (ULONGLONG done = 0; done < bytes;) {
        const DWORD want = static_cast<DWORD>(std::min<ULONGLONG>(kPart, bytes - done));
        DWORD got = 0;
        if (!::ReadFile(h.Get(), part.data(), want, &got, nullptr) || got != want)
            return false;
        std::size_t from = 0;
        if (done == 0) {
            if (got < 2 || part[0] != '\xFF' || part[1] != '\xFE')
                return false;
            from = 2;
        }
        if (std::memcmp(part.data() + from, expected + (done + from - 2), got - from) != 0)
            return false;
        done += got;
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
// None for a missing or empty file) and the bytes after its text (rest). A file that still holds
// base in baseType takes text itself (asText; merged, and current when the bytes alone told it,
// left empty): nobody changed it since. False with the system's reason when the file could not be
// read, and with ERROR_NO_UNICODE_TRANSLATION when a line to write holds a character that
// encoding cannot hold.
template <typename Extra>
bool MergeIntoCurrent(const std::wstring& target, const std::wstring& base, TextFileType::Type baseType,
                      const std::wstring& text, Extra extra, int timeoutMs, std::wstring& current, std::wstring& merged,
                      bool& asText, TextFileType::Type& currentType, std::string& rest, DWORD& error)
{
    currentType = TextFileType::None;
    asText = false;
    rest.clear();
    current.clear();
    // An export's lines go back in its own forms (ToRegedit4Line), and the text after a lone line
    // feed in a line was never the store's to change (ApplyCfgChanges keeps it): such texts are
    // always merged.
    const bool mergeAlways = IsRegistryExportText(base) || HasLoneLineFeed(base);
    if (!mergeAlways && baseType == TextFileType::Utf16LE && FileHoldsUtf16(target, base)) {
        currentType = baseType;
        asText = true;
        return true;
    }
    if (!ReadCurrentText(target, current, currentType, rest, timeoutMs, error))
        return false;
    // The text the store loaded or saved last, in its encoding, at most with empty lines after it
    // (which the store's text leaves out): the store's text is the file's.
    if (!mergeAlways && !base.empty() && currentType == baseType && current.size() >= base.size() &&
        std::wmemcmp(current.data(), base.data(), base.size()) == 0 &&
        current.find_first_not_of(L" \t\r\n", base.size()) == std::wstring::npos) {
        asText = true;
        return true;
    }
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

// The bytes of a file holding text in its encoding: runs written one after the other.
struct FileBytes {
    std::string encoded;  // the bytes of a text in any encoding but the machine's own UTF-16 LE
    ByteRuns runs;
};

// The bytes of a file holding text in type's encoding, rest after them (none for an empty text).
// A UTF-16 LE text, the units in the machine's own order, is its own bytes after the mark: they
// are written from the text's memory, which must outlive bytes.
bool EncodeFileText(const std::wstring& text, TextFileType::Type type, const std::string& rest, FileBytes& bytes)
{
    bytes = FileBytes();
    if (text.empty())
        return true;
    if (type == TextFileType::Utf16LE && sizeof(wchar_t) == 2 && std::endian::native == std::endian::little) {
        bytes.runs.runs[0] = std::string_view("\xFF\xFE", 2);
        bytes.runs.runs[1] = std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
        bytes.runs.runs[2] = rest;
        return true;
    }
    if (!EncodeText(text, type, bytes.encoded))
        return false;
    bytes.encoded += rest;
    bytes.runs.runs[0] = bytes.encoded;
    return true;
}

}  // namespace

// Writes text through a sibling renamed over the file (platform/FileReplace.h), so that the file's
// name holds the old text or the new one at every instant, under the file's save lock. The leftovers
// of saves stopped part way go first. A file found missing or empty where the store loaded text
// gets all of it: what the store holds must not shrink to its latest changes.
int CCfgReader::WriteFileText(std::wstring& text, bool whole)
{
    const auto fail = [&](StoreStep step, DWORD error) { return NoteFailure(step, error); };
    DWORD openError = 0;
    std::wstring target = FinalFilePath(m_File, &openError);
    if (openError != 0)
        return fail(StoreStep::Open, openError);
    if (target.empty())
        target = LongPathForm(m_File);
    DWORD lockError = 0;
    const CFileLock lock = CFileLock::Take(target, m_Timeout, lockError);
    if (!lock)
        return fail(StoreStep::Lock, lockError != 0 ? lockError : ERROR_LOCK_VIOLATION);  // never a save without the lock
    // Under the lock the file is what the last save left.
    target = FinalFilePath(m_File, &openError);
    if (openError != 0)
        return fail(StoreStep::Open, openError);
    const bool existed = !target.empty();
    if (!existed)
        target = LongPathForm(m_File);
    DWORD leftError = 0;
    if (!lock.OnTheFile() && !RemoveReplaceLeftovers(target, leftError))
        return fail(StoreStep::Write, leftError);  // each stopped save would leave one more

    std::wstring merged;
    std::string rest;  // bytes of the file after its text, written back after the new one
    // A file is written in the encoding it has now, which another program may have changed.
    TextFileType::Type type = m_FileType;
    if (!whole) {
        std::wstring current;
        TextFileType::Type currentType = TextFileType::None;
        DWORD readError = 0;
        const auto extra = [this](CfgChangeSet& changes) { AddSetsAsLoaded(changes); };
        bool asText = false;
        if (!MergeIntoCurrent(target, m_Original, m_FileType, text, extra, m_Timeout, current, merged, asText,
                              currentType, rest, readError))
            return fail(readError == ERROR_NO_UNICODE_TRANSLATION ? StoreStep::Write : StoreStep::Read, readError);
        whole = asText;
        if (!asText && current.empty() && !m_Original.empty() && !text.empty()) {
            whole = true;  // the file went or was emptied since the store loaded it
            rest.clear();
        } else if (asText ? text == m_Original : merged == current && (existed || current.empty())) {
            m_Original.swap(text);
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
        return fail(StoreStep::Write, ERROR_NO_UNICODE_TRANSLATION);
    if (PathFolderWithSeparator(target).empty())
        return 0;
    ReplaceFailure failure;
    if (!ReplaceFileBytes(target, existed, bytes.runs, m_Timeout, failure))
        return fail(failure.stage == ReplaceStage::Write ? StoreStep::Write : StoreStep::Replace, failure.error);
    m_Original.swap(text);
    m_HasChanged = 0;
    m_FileType = type;
    m_SetAsLoaded.clear();
    return 1;
}

}  // namespace vek
