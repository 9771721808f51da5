// Each thread's failure detail of the C interface: recorded by CCall, read back by
// VekLastErrorDetail, dropped when the thread goes.
#include "capi/ErrorDetail.h"

#include "base/NoThrow.h"
#include "base/Win.h"
#include "platform/ScopeExit.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace vek::capi {

namespace {

// Keyed by thread id; a thread's entry goes when the thread ends (or with the module). No
// thread_local: its destructors would run in threads that outlive an unloaded DLL.
struct Details {
    std::mutex lock;
    std::map<DWORD, std::unique_ptr<ErrorDetail>> byThread;
};

Details& AllDetails()
{
    static Details details;
    return details;
}

// Going through unsigned char keeps bytes above 0x7F from being sign-extended: 0xE9 becomes
// 0x00E9, not 0xFFE9. A null gives an empty string.
std::wstring Widen(const char* text)
{
    std::wstring out;
    for (; text != nullptr && *text != '\0'; ++text)
        out += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    return out;
}

}  // namespace

void CCall::Note(const wchar_t* step, std::wstring_view object, unsigned int systemCode) noexcept
{
    m_Step = step;
    m_SystemCode = systemCode;
    // Without memory for the object the step and the code still tell the most.
    NoThrowOr([&] { m_Object.clear(); }, [&] { m_Object.assign(object); });
}

void CCall::Record(VEK_RESULT result) noexcept
{
    // Out of memory: the thread keeps no detail rather than one of an earlier failure.
    NoThrowOr([] { DropThreadDetail(); }, [&] {
        auto detail = std::make_unique<ErrorDetail>();
        detail->result = result;
        detail->systemCode = m_SystemCode;
        detail->function = Widen(m_Function);
        detail->object = m_Object;
        detail->step = m_Step != nullptr ? m_Step : result == VEK_E_INVALID_ARG    ? L"check arguments"
                                                : result == VEK_E_INVALID_HANDLE ? L"find handle"
                                                : result == VEK_E_NO_MEMORY      ? L"allocate"
                                                                                 : L"";
        if (m_SystemCode != 0)
            detail->systemText = SystemText(m_SystemCode);
        Details& all = AllDetails();
        std::lock_guard<std::mutex> guard(all.lock);
        all.byThread[::GetCurrentThreadId()] = std::move(detail);
    });
}

void CCall::Rename() noexcept
{
    ErrorDetail* detail = LastErrorDetail();
    if (detail == nullptr)
        return;
    NoThrow([&] {
        detail->function = Widen(m_Function);
        detail->haveUtf8 = false;
    });
}

ErrorDetail* LastErrorDetail() noexcept
{
    Details& all = AllDetails();
    std::lock_guard<std::mutex> guard(all.lock);
    const auto it = all.byThread.find(::GetCurrentThreadId());
    return it != all.byThread.end() ? it->second.get() : nullptr;
}

void DropThreadDetail() noexcept
{
    // Declared before the guard and so destroyed after it: the detail is freed once the lock is
    // released.
    std::unique_ptr<ErrorDetail> gone;
    Details& all = AllDetails();
    std::lock_guard<std::mutex> guard(all.lock);
    const auto it = all.byThread.find(::GetCurrentThreadId());
    if (it != all.byThread.end()) {
        gone = std::move(it->second);
        all.byThread.erase(it);
    }
}

std::wstring SystemText(unsigned int code)
{
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const CScopeExit release([text] {
        if (text != nullptr)
            ::LocalFree(text);
    });
    std::wstring out;
    if (n > 0 && text != nullptr)
        out.assign(text, n);
    while (!out.empty() && (out.back() == L'\r' || out.back() == L'\n' || out.back() == L' '))
        out.pop_back();
    return out;
}

}  // namespace vek::capi
