// Runs programs for the tests and captures what they print.
#pragma once

#include "base/Win.h"

#include <set>
#include <string>
#include <vector>

namespace vek::test {

struct ProcessResult {
    DWORD exitCode = 0xFFFFFFFF;
    std::wstring out;   // standard output, decoded from UTF-8
    std::wstring err;   // standard error, decoded from UTF-8
    bool timedOut = false;
};

// Runs program with arguments (each quoted as needed) and waits up to timeoutMs; in folder as its
// current folder when one is given, else in this process's.
ProcessResult RunProcess(const std::wstring& program, const std::vector<std::wstring>& args, DWORD timeoutMs = 60000,
                         const std::wstring& folder = {});

// Starts program with arguments and gives its process handle (invalid when it did not start).
// creationFlags DETACHED_PROCESS starts it without a console: Wine then makes no console host
// for it, which may outlive a program that is killed and hold the test's output open.
HANDLE StartProcess(const std::wstring& program, const std::vector<std::wstring>& args,
                    DWORD creationFlags = CREATE_NO_WINDOW);

// The folder of this test program, without trailing backslash.
std::wstring ProgramFolder();
// A file of the build: path relative to the build folder (this program sits one or two levels below).
std::wstring BuildFile(const std::wstring& relative);
// A file of the installed SDK, which holds both architectures beside the two build trees
// (<build>\sdk beside <build>\x86 and <build>\x64).
std::wstring SdkFile(const std::wstring& relative);
// True on a 64-bit Windows (a 64-bit process, or a 32-bit one under WoW64): there the registry has
// a 32-bit and a 64-bit view of HKLM\SOFTWARE; a 32-bit Windows has one.
bool Is64BitWindows();
// The architecture of this test program as the SDK's folders name it: "x86" or "x64".
const wchar_t* ArchName();

// The ids of this process's threads.
std::set<DWORD> ThreadIds();

// The lines of text, split at "\n" (a "\r" before it dropped).
std::vector<std::wstring> Lines(const std::wstring& text);

std::wstring Utf8ToWide(const std::string& bytes);
std::string WideToUtf8(const std::wstring& text);

}  // namespace vek::test
