// Replacing a file's whole content so that its name holds the old bytes or the new ones at every
// instant, whatever stops the program part way: the bytes go to a sibling in the same folder, are
// flushed, take over the file's attributes and security, and the sibling is renamed over the file.
#pragma once

#include "base/Win.h"

#include <string>
#include <string_view>

namespace vek {

// Bytes written one run after another.
struct ByteRuns {
    std::string_view runs[3];
};

// The path of the file path finally names, links followed, in long form; empty when no file is
// there, and when it cannot be opened (error, when given, then receives why; 0 for no file).
std::wstring FinalFilePath(const std::wstring& path, DWORD* error = nullptr);
// The long-path form of a path ("\\?\C:\..."), so that a name beside it fits whatever the folder's
// length.
std::wstring LongPathForm(const std::wstring& path);

// Eight hexadecimal digits that every program derives alike from a file's full path (its case
// folded as the file system compares names): they name the file's siblings and, where its own name
// leaves no room, its lock.
std::wstring SaveNameTag(const std::wstring& path);

// Removes the siblings that replacements of target (a full path) stopped part way left beside it;
// only siblings named after target, so the caller holds target's save lock. False with the
// system's reason when one could not be removed.
bool RemoveReplaceLeftovers(const std::wstring& target, DWORD& error);

// Where a replacement failed: while writing the new bytes (the file untouched) or putting them in
// the file's place.
enum class ReplaceStage { None, Write, Replace };
struct ReplaceFailure {
    ReplaceStage stage = ReplaceStage::None;
    DWORD error = 0;
};

// Makes target (a full path, links followed; existed tells whether a file is there) hold bytes, by
// a sibling renamed over it. Written in place instead, flushed, only where the file cannot be
// replaced by another one: it has further hard links, its folder takes no new file, or a program
// holds it sharing writing but not deleting (a program that shares nothing is waited for up to
// timeoutMs). A link to a missing file is written through. True when target holds bytes; false with
// the first failure.
bool ReplaceFileBytes(const std::wstring& target, bool existed, const ByteRuns& bytes, int timeoutMs,
                      ReplaceFailure& failure);

// Writes all runs at the start of an open file and cuts it there; flushed before it gives true.
bool WriteWholeFile(HANDLE file, const ByteRuns& bytes);

}  // namespace vek
