// Configuration texts as lines: splitting, trimming and joining, and the conversion of registry
// export texts. Standard C++ only, so that these run (and are fuzzed) outside Windows as well.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

// Blanks, tabs and line feeds; carriage returns are line ends and never part of a line.
std::wstring_view TrimLine(std::wstring_view s) noexcept;

// Splits text (all of its characters, zero characters included) into trimmed lines at carriage
// returns and appends them. A line feed right after a carriage return belongs to that line end.
// Nothing is appended for an empty text; a text ending in a line end gives a last, empty line.
void SplitTextLines(std::wstring_view text, std::vector<std::wstring>& lines);

// The lines as a file holds them: CR LF after each, outer empty lines dropped, runs of empty lines
// folded into one. Gives the text's length and sets text; 0 when there is nothing to write and -1
// when the text could not be made (text unchanged in both cases).
std::ptrdiff_t JoinTextLines(const std::vector<std::wstring>& lines, std::wstring& text) noexcept;

// Turns bytes into text in the system's ANSI code page (for "hex(2):" data).
using AnsiDecoder = std::function<std::wstring(const std::string& bytes)>;

// Turns a "REGEDIT4" export text into store lines. False (text unchanged) when the text is no such
// export. Every line of the result is one line of the export after continuations were joined.
bool ConvertRegedit4Text(std::wstring& text, const AnsiDecoder& ansi);

}  // namespace vek
