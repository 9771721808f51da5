/*
 * Runs the path helpers over tables of literal paths and compares the results exactly. The first
 * table puts one path through the splitting, trimming and separator helpers together, so their
 * answers for the same text can be read side by side; the second joins a folder and a name. The
 * rows pin down edge cases such as empty text, bare drives, network shares, doubled separators and
 * forward slashes.
 */
#include "platform/Path.h"

#include <gtest/gtest.h>

#include <string>

namespace vek {
namespace {

// Makes a narrow, quoted copy for failure messages: the quotes keep an empty path visible, and a
// character from 0x80 up becomes a question mark instead of being cut down to one byte.
std::string Shown(std::wstring_view text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return "\"" + out + "\"";
}

TEST(Path, SplitsAndTrimsAtTheBackslashAlone)
{
    struct Case {
        const wchar_t* path;
        bool separated;
        const wchar_t* file;
        const wchar_t* folder;
        const wchar_t* folderWithSeparator;
        const wchar_t* trimmed;
        const wchar_t* trimmedKeepingRoot;
        const wchar_t* withSeparator;
    };
    const Case cases[] = {
        // path                  sep    file          folder              folder with "\"       trimmed             keeping a root        with "\"
        {L"",                    false, L"",          L"",                L"",                  L"",                L"",                  L""},
        {L"a.txt",               false, L"a.txt",     L"",                L"",                  L"a.txt",           L"a.txt",             L"a.txt\\"},
        {L"C:\\a\\b.txt",        true,  L"b.txt",     L"C:\\a",           L"C:\\a\\",           L"C:\\a\\b.txt",    L"C:\\a\\b.txt",      L"C:\\a\\b.txt\\"},
        {L"C:\\a\\",             true,  L"",          L"C:\\a",           L"C:\\a\\",           L"C:\\a",           L"C:\\a",             L"C:\\a\\"},
        // Only one trailing separator goes; after a second one a trim that keeps roots stops.
        {L"C:\\a\\\\",           true,  L"",          L"C:\\a\\",         L"C:\\a\\\\",         L"C:\\a\\",         L"C:\\a\\\\",         L"C:\\a\\\\"},
        {L"\\",                  true,  L"",          L"",                L"\\",                L"",                L"\\",                L"\\"},
        {L"\\\\\\",              true,  L"",          L"\\\\",            L"\\\\\\",            L"\\\\",            L"\\\\\\",            L"\\\\\\"},
        {L"\\x",                 true,  L"x",         L"",                L"\\",                L"\\x",             L"\\x",               L"\\x\\"},
        {L"C:\\",                true,  L"",          L"C:",              L"C:\\",              L"C:",              L"C:\\",              L"C:\\"},
        {L"C:",                  false, L"C:",        L"",                L"",                  L"C:",              L"C:",                L"C:\\"},
        {L"C:a.txt",             false, L"C:a.txt",   L"",                L"",                  L"C:a.txt",         L"C:a.txt",           L"C:a.txt\\"},
        {L"\\\\server\\share\\", true,  L"",          L"\\\\server\\share", L"\\\\server\\share\\", L"\\\\server\\share", L"\\\\server\\share", L"\\\\server\\share\\"},
        {L"\\\\server\\share",   true,  L"share",     L"\\\\server",      L"\\\\server\\",      L"\\\\server\\share", L"\\\\server\\share", L"\\\\server\\share\\"},
        {L"\\\\server",          true,  L"server",    L"\\",              L"\\\\",              L"\\\\server",      L"\\\\server",        L"\\\\server\\"},
        // A forward slash is no separator: registry key names may hold one.
        {L"C:/a/b.txt",          false, L"C:/a/b.txt", L"",               L"",                  L"C:/a/b.txt",      L"C:/a/b.txt",        L"C:/a/b.txt\\"},
        {L"a/",                  false, L"a/",        L"",                L"",                  L"a/",              L"a/",                L"a/\\"},
        {L"C:\\a/b.txt",         true,  L"a/b.txt",   L"C:",              L"C:\\",              L"C:\\a/b.txt",     L"C:\\a/b.txt",       L"C:\\a/b.txt\\"},
        {L"C:/a\\b.txt",         true,  L"b.txt",     L"C:/a",            L"C:/a\\",            L"C:/a\\b.txt",     L"C:/a\\b.txt",       L"C:/a\\b.txt\\"},
        {L"C:/a/\\",             true,  L"",          L"C:/a/",           L"C:/a/\\",           L"C:/a/",           L"C:/a/",             L"C:/a/\\"},
        {L"Software\\Vekto\\Vek Tessary 2020", true, L"Vek Tessary 2020", L"Software\\Vekto", L"Software\\Vekto\\",
         L"Software\\Vekto\\Vek Tessary 2020", L"Software\\Vekto\\Vek Tessary 2020", L"Software\\Vekto\\Vek Tessary 2020\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.path));
        EXPECT_EQ(c.separated, HasPathSeparator(c.path));
        EXPECT_EQ(c.file, PathFileName(c.path));
        EXPECT_EQ(c.folder, PathFolder(c.path));
        EXPECT_EQ(c.folderWithSeparator, PathFolderWithSeparator(c.path));
        EXPECT_EQ(std::wstring(c.path), PathFolderWithSeparator(c.path) + PathFileName(c.path));
        EXPECT_EQ(c.trimmed, WithoutTrailingSeparator(c.path));
        EXPECT_EQ(c.trimmedKeepingRoot, WithoutTrailingSeparatorKeepingRoot(c.path));
        // Appends only where the text does not already end in a backslash. Empty text stays empty,
        // as a lone backslash would name a root.
        EXPECT_EQ(c.withSeparator, WithTrailingSeparator(c.path));
    }
}

// An empty folder gives the name alone, but an empty name still leaves the separator, so C:\a
// becomes C:\a\. A bare C: also gets one, which makes the result start at the drive's root.
TEST(Path, JoinPutsOneSeparatorBetweenAFolderAndAName)
{
    struct Case {
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* joined;
    };
    const Case cases[] = {
        {L"", L"x.txt", L"x.txt"},
        {L"", L"", L""},
        {L"C:\\a", L"x.txt", L"C:\\a\\x.txt"},
        {L"C:\\a\\", L"x.txt", L"C:\\a\\x.txt"},
        {L"C:\\a\\\\", L"x.txt", L"C:\\a\\\\x.txt"},  // a doubled separator is the caller's
        {L"C:\\a", L"", L"C:\\a\\"},
        {L"C:", L"x.txt", L"C:\\x.txt"},
        {L"C:\\", L"x.txt", L"C:\\x.txt"},
        {L"\\\\server\\share", L"x.txt", L"\\\\server\\share\\x.txt"},
        {L"C:/a", L"x.txt", L"C:/a\\x.txt"},
        {L"C:/a/", L"x.txt", L"C:/a/\\x.txt"},
        {L"C:\\a", L"b\\x.txt", L"C:\\a\\b\\x.txt"},
        {L"C:\\a", L"\\x.txt", L"C:\\a\\\\x.txt"},  // the name is appended as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.folder) + " + " + Shown(c.name));
        EXPECT_EQ(c.joined, JoinPath(c.folder, c.name));
    }
}

}  // namespace
}  // namespace vek
