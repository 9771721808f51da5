// What a store changed since it was loaded, worked out from the lines it loaded and the lines it
// holds now, and those changes applied to the text a file holds now. Standard C++ only, like the
// line syntax it reads (CfgText.h).
//
// A line is known by its section and what it is: an entry by its key, any other line by its whole
// text; the n-th line of that kind in its section is its occurrence. Section names and keys are
// compared by the store's own order (CfgTextOrder), so the merge finds the lines its lookups find.
// A save touches only the lines the store itself set, added or removed, and another program's
// changes to other lines of the same file stay as they are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

class CfgTextOrder;

struct CfgLineId {
    std::string section;  // "s" + the section name's sort key; kCfgNoSection before the first header
    std::string item;     // "k" + the key's sort key for an entry, "l" + the line's units for any other
    unsigned occurrence = 0;
    bool operator==(const CfgLineId&) const = default;
};

struct CfgChange {
    // RemoveHeader: the store holds no header of id.section any more; AddHeader: it holds one the
    // text it loaded had not (written also while the section holds no line yet).
    enum Kind { Set, Add, Remove, RemoveHeader, AddHeader } kind = Set;
    CfgLineId id;
    std::wstring sectionName;  // the section as its header writes it
    std::wstring key;          // an entry's key as written; empty for other lines
    std::wstring line;         // the line as the store holds it now (Set, Add)
    // The line the store holds right before this one (Set, Add): the section header when
    // anchorIsHeader, else the line named by anchor.
    bool anchorIsHeader = true;
    CfgLineId anchor;
};

struct CfgChangeSet {
    std::vector<CfgChange> changes;
    bool empty() const noexcept { return changes.empty(); }
};

// The section of lines before the first header.
inline constexpr char kCfgNoSection[] = "n";

// Splits a text made by JoinTextLines (every line ended by CR LF) into views of its lines.
// fileLines, when given, tells whether they are also the lines a file of that text is read as
// (by ApplyCfgChanges): each one trimmed, with no carriage return in it.
std::vector<std::wstring_view> SplitJoinedLines(std::wstring_view text, bool* fileLines = nullptr);

// The changes that turn the lines base into the lines now (both as JoinTextLines makes them).
// Empty lines are not looked at: they neither change nor move.
CfgChangeSet FindCfgChanges(const std::vector<std::wstring_view>& base, const std::vector<std::wstring_view>& now,
                            CfgTextOrder& order);

// The change that writes the entry line (key as the store reads it) of section, which the store
// holds as it loaded it: a caller set it, and the text another program changed meanwhile must take
// it again. Appended to changes unless they change that line already.
void AddCfgSet(CfgChangeSet& changes, std::wstring_view section, std::wstring_view key, std::wstring_view line,
               CfgTextOrder& order);

// Applies changes to a file's text: untouched lines keep every character, their blanks and their
// line ends; a changed line keeps its indentation and line end, and a changed or removed line the
// text after a lone line feed in it (that line feed becoming a line end); a new line goes right
// after the line the store holds before it (found by what it is), or after its section's header;
// a line of a section the text lacks comes in a new section at the end; a section the store
// dropped loses each of its headers under which no line is left. The text's lines are read as the
// store reads them: once a simple list is switched on, a plain line is the entry its counter
// names, and such lines are written as the store holds them ("00001=alpha"; the switch stays), so
// that their keys no longer hang on their places. Gives the new text.
// In a registry export (exportText) a line ending in a backslash goes on in the indented lines
// after it: such a value is found, changed and removed as the one line it is.
// baseLines, when given, are the lines of the text base (SplitJoinedLines), which found them file
// lines: the lines text starts with as base does are taken from them instead of splitting text
// again (unless exportText). The text that comes out is the same.
std::wstring ApplyCfgChanges(std::wstring_view text, const CfgChangeSet& changes, CfgTextOrder& order,
                             bool exportText = false, std::wstring_view base = {},
                             const std::vector<std::wstring_view>* baseLines = nullptr);

// Whether a text is a registry export: "REGEDIT4" or "Windows Registry Editor Version 5.00" first.
bool IsRegistryExportText(std::wstring_view text) noexcept;

}  // namespace vek
