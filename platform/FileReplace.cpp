// A file's content replaced by a sibling renamed over it, or written in place where the file
// cannot be replaced.
#include "platform/FileReplace.h"

#include "platform/FileCalls.h"
#include "platform/Handle.h"
#include "platform/Path.h"
#include "platform/ScopeExit.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace vek {

namespace {

// A program that holds the file without sharing is waited for in steps of this many milliseconds.
constexpr DWORD kRetryMs = 100;
// Names tried for the sibling before giving up, and the step between the numbers of two of them.
constexpr DWORD kSiblingAttempts = 100;
constexpr DWORD kSiblingNameStep = 7919;
// Knuth's multiplicative hash constant: spreads process ids that differ in a few low bits.
constexpr DWORD kSeedSpread = 2654435761u;
// FNV-1a, 32 bits.
constexpr DWORD kFnvBasis = 2166136261u;
constexpr DWORD kFnvPrime = 16777619u;
// The attributes a replacement carries over (a changed file is also marked for archiving).
constexpr DWORD kCarriedAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool TimeIsUp(ULONGLONG start, int timeoutMs)
{
    return ::GetTickCount64() - start >= static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
}

// "~vk<tag>_": the start of every sibling's name of target.
std::wstring SiblingPrefix(const std::wstring& target) { return L"~vk" + SaveNameTag(target) + L"_"; }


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
    return (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && FinalFilePath(path).empty();
}

// Writes a file through a link whose file is missing, making that file; the link stays. A file
// that came in meanwhile is left to the next attempt, and one this made goes again when the write
// fails.
bool WriteThroughLink(const std::wstring& link, const ByteRuns& bytes, DWORD& error)
{
    CKernelHandle file(FsCreateFile(link.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL));
    if (!file) {
        error = ::GetLastError();
        return false;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart != 0) {
        error = ERROR_FILE_EXISTS;
        return false;
    }
    if (WriteWholeFile(file.Get(), bytes))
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
InPlace WriteInPlace(HANDLE file, const ByteRuns& bytes, DWORD& error)
{
    std::string old;
    if (const DWORD rc = ReadWholeFile(file, kMaxTextFileBytes, old); rc != ERROR_SUCCESS) {
        error = rc;
        return InPlace::Kept;
    }
    if (WriteWholeFile(file, bytes))
        return InPlace::Written;
    error = ::GetLastError();
    ByteRuns back;
    back.runs[0] = old;
    if (WriteWholeFile(file, back))
        return InPlace::Kept;
    // A write refused as a whole (a locked range) changed nothing.
    std::string now;
    return ReadWholeFile(file, kMaxTextFileBytes, now) == ERROR_SUCCESS && now == old ? InPlace::Kept : InPlace::Mixed;
}

// A new file beside target under a name no file there has (its path in temp), opened for writing
// without sharing; empty with the system's reason when none could be made.
CKernelHandle CreateSibling(const std::wstring& target, std::wstring& temp, DWORD& error)
{
    CKernelHandle file;
    const std::wstring start = PathFolderWithSeparator(target) + SiblingPrefix(target);
    const DWORD seed = ::GetCurrentProcessId() * kSeedSpread ^ static_cast<DWORD>(::GetTickCount64());
    for (DWORD attempt = 0; attempt < kSiblingAttempts && !file; ++attempt) {
        wchar_t number[16];
        swprintf(number, 16, L"%08lx.tmp", static_cast<unsigned long>(seed + attempt * kSiblingNameStep));
        temp = start + number;
        file.Reset(FsCreateFile(temp.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
        if (!file && ::GetLastError() != ERROR_FILE_EXISTS) {
            error = ::GetLastError();  // no folder, or no right to make a file there
            return file;
        }
    }
    if (!file)
        error = ERROR_FILE_EXISTS;
    return file;
}

// Gives the sibling temp what a rename would otherwise lose of target: its attributes and the
// access rights it was given. A file system that keeps no security has none to carry.
bool CarryOver(const std::wstring& target, const std::wstring& temp, DWORD attributes, DWORD& error)
{
    if (!FsSetFileAttributes(temp.c_str(), (attributes & kCarriedAttributes) | FILE_ATTRIBUTE_ARCHIVE)) {
        error = ::GetLastError();
        return false;
    }
    const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION;
    DWORD needed = 0;
    std::vector<unsigned char> sd;
    while (!FsGetFileSecurity(target.c_str(), what, sd.empty() ? nullptr : sd.data(), static_cast<DWORD>(sd.size()),
                              &needed)) {
        error = ::GetLastError();
        if (error == ERROR_NOT_SUPPORTED || error == ERROR_CALL_NOT_IMPLEMENTED)
            return true;
        if (error != ERROR_INSUFFICIENT_BUFFER || needed <= sd.size())
            return false;
        sd.resize(needed);
    }
    if (!FsSetFileSecurity(temp.c_str(), what, sd.data())) {
        error = ::GetLastError();
        return false;
    }
    return true;
}

// Puts the written sibling temp in the place of target, or writes bytes into target where it cannot
// be replaced. keepSibling tells whether the sibling is to stay: it became the file, or it holds the
// only whole copy of the bytes.
bool TakeTargetPlace(const std::wstring& target, const std::wstring& temp, bool existed, const ByteRuns& bytes,
                     int timeoutMs, bool& keepSibling, ReplaceFailure& failure)
{
    DWORD lastError = 0;
    bool carried = false;
    const auto fail = [&](ReplaceStage stage, DWORD error) {
        failure.stage = stage;
        failure.error = error != 0 ? error : ERROR_WRITE_FAULT;
        return false;
    };
    const auto inPlace = [&](HANDLE open) {
        DWORD error = 0;
        const InPlace r = WriteInPlace(open, bytes, error);
        // The file is neither the old nor the new text: the sibling keeps the new one whole.
        keepSibling = r == InPlace::Mixed;
        return r == InPlace::Written || fail(ReplaceStage::Replace, error);
    };
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        const DWORD attributes = ::GetFileAttributesW(target.c_str());
        if (!existed || attributes == INVALID_FILE_ATTRIBUTES) {
            // A link whose file is missing is written through: moving the sibling there would
            // put a plain file in the link's place.
            if (NamesAMissingFile(target))
                return WriteThroughLink(target, bytes, lastError) || fail(ReplaceStage::Replace, lastError);
            if (FsMoveFile(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                keepSibling = true;  // it is the file now
                return true;
            }
            lastError = ::GetLastError();
        } else if (attributes & FILE_ATTRIBUTE_READONLY) {
            return fail(ReplaceStage::Replace, ERROR_ACCESS_DENIED);  // a read-only file is not written over
        } else {
            // Opening it for deleting tells whether anyone keeps it from being replaced.
            CKernelHandle deletable(FsCreateFile(target.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                 OPEN_EXISTING, 0));
            if (!deletable)
                lastError = ::GetLastError();
            // Only a program that holds the file is a reason to write in place.
            const auto held = [&] { return lastError == ERROR_SHARING_VIOLATION || lastError == ERROR_ACCESS_DENIED; };
            BY_HANDLE_FILE_INFORMATION info{};
            if (deletable && ::GetFileInformationByHandle(deletable.Get(), &info) && info.nNumberOfLinks > 1)
                return inPlace(deletable.Get());  // a rename would split the links
            if (deletable) {
                deletable.Reset();
                if (!carried && !CarryOver(target, temp, attributes, lastError))
                    return fail(ReplaceStage::Write, lastError);
                carried = true;
                // ReplaceFileW would keep attributes and security itself, but Wine's moves the
                // old file away before the new one comes in: a rename is never without a file.
                if (FsMoveFile(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                    keepSibling = true;  // it is the file now
                    // Windows keeps the sibling's attributes through the rename; Wine drops them.
                    const DWORD wanted = (attributes & kCarriedAttributes) | FILE_ATTRIBUTE_ARCHIVE;
                    const DWORD now = ::GetFileAttributesW(target.c_str());
                    if (now != INVALID_FILE_ATTRIBUTES && (now & kCarriedAttributes) != wanted &&
                        !FsSetFileAttributes(target.c_str(), wanted))
                        return fail(ReplaceStage::Replace, ::GetLastError());
                    return true;
                }
                lastError = ::GetLastError();
            }
            // Held by a program that shares writing but not deleting: written in place. The
            // holder may have the file open for deleting too, so deleting is shared here.
            if (held()) {
                CKernelHandle shared(FsCreateFile(target.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                  OPEN_EXISTING, 0));
                if (shared)
                    return inPlace(shared.Get());
                lastError = ::GetLastError();
            }
        }
        if (!FileExists(target.c_str()) || TimeIsUp(start, timeoutMs))
            return fail(ReplaceStage::Replace, lastError);
        ::Sleep(kRetryMs);
    }
}

}  // namespace

std::wstring FinalFilePath(const std::wstring& path, DWORD* error)
{
    if (error != nullptr)
        *error = 0;
    CKernelHandle h(FsCreateFile(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 OPEN_EXISTING, 0));
    if (!h) {
        const DWORD why = ::GetLastError();
        if (error != nullptr && why != ERROR_FILE_NOT_FOUND && why != ERROR_PATH_NOT_FOUND)
            *error = why;
        return {};
    }
    std::wstring out(MAX_PATH, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(h.Get(), out.data(), static_cast<DWORD>(out.size()), FILE_NAME_NORMALIZED);
    if (n >= out.size()) {
        out.assign(n + 1, L'\0');
        n = ::GetFinalPathNameByHandleW(h.Get(), out.data(), static_cast<DWORD>(out.size()), FILE_NAME_NORMALIZED);
    }
    // Wine answers no final path for a name longer than MAX_PATH: the file is there, under path.
    // Wine answers no final path for a name longer than MAX_PATH: the file is there, under path.
    if (n == 0 || n >= out.size())
        return LongPathForm(path);
    out.resize(n);
    return out;
}

std::wstring LongPathForm(const std::wstring& path)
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

std::wstring SaveNameTag(const std::wstring& path)
{
    std::wstring folded = path;
    if (!folded.empty())
        ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.data(), static_cast<int>(path.size()),
                        folded.data(), static_cast<int>(folded.size()), nullptr, nullptr, 0);
    DWORD hash = kFnvBasis;
    for (const wchar_t c : folded) {
        hash = (hash ^ (static_cast<DWORD>(c) & 0xFF)) * kFnvPrime;
        hash = (hash ^ (static_cast<DWORD>(c) >> 8)) * kFnvPrime;
    }
    wchar_t tag[9];
    swprintf(tag, 9, L"%08lx", static_cast<unsigned long>(hash));
    return tag;
}

bool RemoveReplaceLeftovers(const std::wstring& target, DWORD& error)
{
    const std::wstring folder = PathFolderWithSeparator(target), prefix = SiblingPrefix(target);
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    CFindHandle find(::FindFirstFileW((folder + prefix + L"*.tmp").c_str(), &data));
    if (!find)
        return true;
    do {
        const std::wstring_view name(data.cFileName);
        // Short names match a pattern too; only the long name tells a sibling.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name.size() == prefix.size() + 12 &&
            ::CompareStringOrdinal(name.data(), static_cast<int>(prefix.size()), prefix.data(),
                                   static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL)
            names.emplace_back(name);
    } while (::FindNextFileW(find.Get(), &data));
    for (const std::wstring& name : names) {
        if (!FsDeleteFile((folder + name).c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
            error = ::GetLastError();
            return false;
        }
    }
    return true;
}

bool WriteWholeFile(HANDLE file, const ByteRuns& bytes)
{
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(file, zero, nullptr, FILE_BEGIN))
        return false;
    for (const std::string_view run : bytes.runs) {
        for (std::size_t done = 0; done < run.size();) {
            const DWORD part = static_cast<DWORD>(std::min<std::size_t>(run.size() - done, 1u << 30));
            DWORD written = 0;
            if (!FsWriteFile(file, run.data() + done, part, &written) || written == 0)
                return false;
            done += written;
        }
    }
    return FsSetEndOfFile(file) && FsFlushFile(file);
}

bool ReplaceFileBytes(const std::wstring& target, bool existed, const ByteRuns& bytes, int timeoutMs,
                      ReplaceFailure& failure)
{
    failure = ReplaceFailure();
    std::wstring temp;
    DWORD error = 0;
    CKernelHandle file = CreateSibling(target, temp, error);
    if (!file) {
        if (error != ERROR_ACCESS_DENIED || !existed) {
            failure = {ReplaceStage::Write, error};
            return false;
        }
        // A folder that takes no new file: the file alone can take the bytes.
        CKernelHandle shared(FsCreateFile(target.c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, 0));
        if (!shared) {
            failure = {ReplaceStage::Write, ::GetLastError()};
            return false;
        }
        if (WriteInPlace(shared.Get(), bytes, error) == InPlace::Written)
            return true;
        failure = {ReplaceStage::Replace, error != 0 ? error : ERROR_WRITE_FAULT};
        return false;
    }
    // The sibling goes whatever way this ends, unless it holds the only whole copy of the bytes.
    bool keepSibling = false;
    const CScopeExit remover([&temp, &keepSibling] {
        if (!keepSibling)
            FsDeleteFile(temp.c_str());
    });
    if (!WriteWholeFile(file.Get(), bytes)) {
        failure = {ReplaceStage::Write, ::GetLastError()};
        return false;
    }
    file.Reset();
    return TakeTargetPlace(target, temp, existed, bytes, timeoutMs, keepSibling, failure);
}

}  // namespace vek
