// Programs run for the tests with their output captured, and the build's and SDK's files found.
#include "tests/support/Process.h"

#include "platform/Handle.h"

#include <tlhelp32.h>


namespace vek::test {

namespace {

// Builds command lines, starts processes, captures their output through pipes, and finds files
// relative to the running test program. RunProcess and StartProcess both quote the program and its
// arguments and go through Create; the first waits and collects output, the second hands back the
// process handle at once. Output is gathered as raw bytes and converted to wide text at the end.
// BuildFile and SdkFile share one upward search that begins at ProgramFolder.
std::wstring Quote(const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
        return arg;
    std::wstring q = L"\"";
    // Backslashes are held back until the next character is known, since they need escaping only
    // in front of a quote. So a\b keeps its single backslash, while a\"b is written with three
    // backslashes before the quote: two for the one given and one for the quote.
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            q.append(backslashes * 2 + 1, L'\\');
        else
            q.append(backslashes, L'\\');
        backslashes = 0;
        q += c;
    }
    // Trailing backslashes are doubled, or the last one would escape the closing quote and the
    // next argument would run into this one.
    q.append(backslashes * 2, L'\\');
    q += L'"';
    return q;
}

// CreateProcessW, tried again where Wine failed to start the new process: under many parallel
// starts about 1 in 2,400 fails with ERROR_INTERNAL_ERROR (1359) before any of its code ran.
BOOL Create(const std::wstring& program, std::wstring& cmd, BOOL inherit, DWORD flags, const std::wstring& folder,
            STARTUPINFOW& si, PROCESS_INFORMATION& pi)
{
    // Attempts 0, 1 and 2 make three tries at most, and any other error ends the loop at once.
    // CreateProcessW may write to the command line, which is why cmd is a mutable buffer.
    for (int attempt = 0;; ++attempt) {
        if (::CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, inherit, flags, nullptr,
                             folder.empty() ? nullptr : folder.c_str(), &si, &pi))
            return TRUE;
        if (::GetLastError() != ERROR_INTERNAL_ERROR || attempt == 2)
            return FALSE;
    }
}

// Reads what the pipe holds now, without waiting; false once its writing end is closed.
bool ReadAvailable(HANDLE pipe, std::string& into)
{
    for (;;) {
        DWORD available = 0;
        // The peek comes first because ReadFile on an empty pipe would block while a writer still
        // has it open.
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr))
            return false;
        if (available == 0)
            return true;
        char buf[4096];
        DWORD got = 0;
        if (!::ReadFile(pipe, buf, available < sizeof buf ? available : DWORD{sizeof buf}, &got, nullptr) || got == 0)
            return false;
        into.append(buf, got);
    }
}

}  // namespace

std::wstring Utf8ToWide(const std::string& bytes)
{
    if (bytes.empty())
        return {};
    // The length is passed explicitly, so n counts no terminator and embedded nulls survive.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), w.data(), n);
    return w;
}

std::string WideToUtf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                        nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), s.data(), n, nullptr, nullptr);
    return s;
}

ProcessResult RunProcess(const std::wstring& program, const std::vector<std::wstring>& args, DWORD timeoutMs,
                         const std::wstring& folder)
{
    ProcessResult result;
    // The pipe ends are created inheritable so the child can use the writing ends; the reading
    // ends are taken out of inheritance just below.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    CKernelHandle outRead, outWrite, errRead, errWrite;
    if (!::CreatePipe(outRead.Put(), outWrite.Put(), &sa, 0) || !::CreatePipe(errRead.Put(), errWrite.Put(), &sa, 0))
        return result;
    ::SetHandleInformation(outRead.Get(), HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead.Get(), HANDLE_FLAG_INHERIT, 0);

    std::wstring cmd = Quote(program);
    for (const auto& a : args)
        cmd += L" " + Quote(a);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = outWrite.Get();
    si.hStdError = errWrite.Get();
    PROCESS_INFORMATION pi{};
    // On failure the caller sees the defaults: exit code 0xFFFFFFFF, no output and timedOut false.
    if (!Create(program, cmd, TRUE, CREATE_NO_WINDOW, folder, si, pi))
        return result;
    CKernelHandle process(pi.hProcess), thread(pi.hThread);
    // This process must drop its own copies of the writing ends, or the pipes would still count as
    // open after the child closed its own.
    outWrite.Reset();
    errWrite.Reset();

    // Reading until the pipes close could wait forever: a process the program started (Wine
    // starts its own helpers too) may hold their writing ends. The program's end is what counts.
    std::string out, err;
    const DWORD start = ::GetTickCount();
    bool outOpen = true, errOpen = true;
    for (;;) {
        // The end is sampled before the pipes are read. Whatever the program wrote before ending
        // is then picked up by the reads of this same round; sampling afterwards could lose its
        // last output.
        const bool ended = ::WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
        if (outOpen)
            outOpen = ReadAvailable(outRead.Get(), out);
        if (errOpen)
            errOpen = ReadAvailable(errRead.Get(), err);
        if (ended)
            break;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        if (::GetTickCount() - start > timeoutMs) {
            result.timedOut = true;
            ::TerminateProcess(process.Get(), 1);
            ::WaitForSingleObject(process.Get(), 5000);
            break;
        }
        ::WaitForSingleObject(process.Get(), outOpen || errOpen ? 2 : timeoutMs);
    }
    ::GetExitCodeProcess(process.Get(), &result.exitCode);
    // Decoding waits for the complete bytes, because a read may split a multi-byte character.
    result.out = Utf8ToWide(out);
    result.err = Utf8ToWide(err);
    return result;
}

// The caller owns the returned handle and must close it. No handles are inherited, so the child
// cannot keep this process's pipes open.
HANDLE StartProcess(const std::wstring& program, const std::vector<std::wstring>& args, DWORD creationFlags)
{
    std::wstring cmd = Quote(program);
    for (const auto& a : args)
        cmd += L" " + Quote(a);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!Create(program, cmd, FALSE, creationFlags, std::wstring(), si, pi))
        return nullptr;
    ::CloseHandle(pi.hThread);
    return pi.hProcess;
}

std::wstring ProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A truncated path returns the full buffer size, so n equal to the size means too small,
        // and the buffer doubles from 260 to 520 and on.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.rfind(L'\\'));
}

namespace {

// relative below the program's folder or one of the levels above it, the nearest first; below the
// program's folder when none holds it.
std::wstring FindAbove(const std::wstring& relative, int levels)
{
    std::wstring dir = ProgramFolder();
    for (int up = 0; up < levels; ++up) {
        const std::wstring candidate = dir + L"\\" + relative;
        if (::GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES)
            return candidate;
        // With three levels, C:\b\tests\s is tried first, then C:\b\tests, then C:\b.
        dir = dir.substr(0, dir.rfind(L'\\'));
    }
    return ProgramFolder() + L"\\" + relative;
}

}  // namespace

std::wstring BuildFile(const std::wstring& relative)
{
    // Test programs live in <build>\tests or <build>\tests\<suite>.
    return FindAbove(relative, 3);
}

std::wstring SdkFile(const std::wstring& relative)
{
    // The SDK lies beside the architecture's tree: <build>\sdk beside <build>\<arch>\tests\<suite>.
    return FindAbove(L"sdk\\" + relative, 4);
}

bool Is64BitWindows()
{
    if (sizeof(void*) == 8)
        return true;
    BOOL wow64 = FALSE;
    // The WoW64 flag is set for a 32-bit process on 64-bit Windows, the one case the size test
    // above cannot tell.
    return ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

const wchar_t* ArchName()
{
    return sizeof(void*) == 8 ? L"x64" : L"x86";
}

std::vector<std::wstring> Lines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    // A final newline adds no empty line, but blank lines within are kept: "a\r\n\nb\n" gives "a",
    // "" and "b".
    while (start < text.size()) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::set<DWORD> ThreadIds()
{
    std::set<DWORD> ids;
    const CKernelHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot)
        return ids;
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot.Get(), &entry); more; more = ::Thread32Next(snapshot.Get(), &entry))
        if (entry.th32OwnerProcessID == ::GetCurrentProcessId())
            ids.insert(entry.th32ThreadID);
    return ids;
}

}  // namespace vek::test
