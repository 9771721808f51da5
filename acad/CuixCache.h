// The process-wide cache of opened CUIx packages and of the parts read from them, shared by the
// package access (Cuix.cpp), the part reads (CuixParts.cpp) and the workspaces (Workspaces.cpp).
#pragma once

#include "acad/Cuix.h"
#include "platform/Lock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vek::cuix {

using CloseFn = void (*)(std::intptr_t*);

// What the reads take from a "WorkspaceRoot.cui" part: GetWorkspaceList's answer, and the
// children of "WorkspaceRoot" that show at least one tab of the menu group (the only ones a tab
// query can answer with), in document order.
struct WorkspacePart {
    struct Shown {
        std::wstring name;
        std::vector<std::wstring> tabs;
    };
    bool loaded = false;
    bool hasRoot = false;
    int namesResult = 0;
    std::vector<std::wstring> names;
    std::vector<Shown> shown;
    std::unordered_map<std::wstring, std::size_t> firstShown;  // ordinal key: first in shown

    // The tabs GetWorkspaceTabIds gives for that workspace name (null: the first "Vek " one).
    const Shown* TabsOf(const wchar_t* workspace) const;
};

// What GetPartialMenuFiles takes from a "Header.cui" part.
struct HeaderPart {
    bool loaded = false;
    int result = 0;
    std::vector<std::wstring> names;
};

// A cache entry's parts, each parsed at most once while the package stays open.
struct PartCache {
    CLock lock;
    bool workspacesDone = false;
    WorkspacePart workspaces;
    bool headerDone = false;
    HeaderPart header;
};

struct CacheEntry {
    std::wstring path;
    std::unique_ptr<_CCuixFile> file;
    std::atomic<int> ready{0};
    CloseFn close = nullptr;  // the module's close, taken when the package was opened
    PartCache parts;
};

// The cache entry whose package has that handle, or null (also for files outside the cache).
CacheEntry* EntryOf(const _CCuixFile& file);

// The workspace part of the file, read once for its cache entry (into local for a file outside the
// cache); null when it could not be read now.
const WorkspacePart* WorkspacesOf(_CCuixFile& file, WorkspacePart& local);

}  // namespace vek::cuix
