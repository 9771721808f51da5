// What a failed call of the C interface was working on, kept per thread until that thread's next
// failure (VekLastErrorDetail). A call collects it in a CCall and records it when it fails.
#pragma once

#include "capi/Unload.h"
#include "vek/VekSupport.h"

#include <cstddef>
#include <string>

namespace vek::capi {

struct ErrorDetail {
    VEK_RESULT result = 0;
    unsigned int systemCode = 0;
    std::wstring function, object, step, systemText;
    // The UTF-8 forms, made when first asked for.
    bool haveUtf8 = false;
    std::string function8, object8, step8, systemText8;
};

// One call of the interface: runs its body, turns exceptions into result codes, when the result is
// a failure records the detail for the calling thread, and gives back the thread's runtime record.
class CCall {
public:
    explicit CCall(const char* function) noexcept : m_Function(function) {}

    // What the call is working on; the last note before a failure is recorded.
    void Note(const wchar_t* step, std::wstring_view object = {}, unsigned int systemCode = 0) noexcept;
    // A refused argument, named as the failure's object: VEK_E_INVALID_ARG.
    VEK_RESULT Invalid(const wchar_t* argument) noexcept
    {
        Note(L"check arguments", argument);
        return VEK_E_INVALID_ARG;
    }
    // A handle argument that names no live object of its kind: VEK_E_INVALID_HANDLE.
    VEK_RESULT NoHandle(const wchar_t* argument) noexcept
    {
        Note(L"find handle", argument);
        return VEK_E_INVALID_HANDLE;
    }

    template <typename F>
    VEK_RESULT Run(F&& body) noexcept
    {
        VEK_RESULT result = VEK_E_INTERNAL;
        try {
            result = body();
        } catch (const std::bad_alloc&) {
            result = VEK_E_NO_MEMORY;
        } catch (...) {
            result = VEK_E_INTERNAL;
        }
        if (result != VEK_OK)
            m_PassedOn ? Rename() : Record(result);
        else if (m_RecordSuccess)
            Record(result);
        // The calling thread leaves with nothing of the module's runtimes (ReleaseCallingThread).
        ReleaseCallingThread();
        return result;
    }

    // Records the last note although the call succeeds (a store opened on what it could not read).
    void RecordEvenOnSuccess() noexcept { m_RecordSuccess = true; }

    // A result of another interface function this one called, whose own detail stays (renamed
    // to this function).
    VEK_RESULT PassOn(VEK_RESULT result) noexcept
    {
        m_PassedOn = true;
        return result;
    }

private:
    void Record(VEK_RESULT result) noexcept;
    void Rename() noexcept;

    const char* m_Function;
    const wchar_t* m_Step = nullptr;
    std::wstring m_Object;
    unsigned int m_SystemCode = 0;
    bool m_PassedOn = false;
    bool m_RecordSuccess = false;
};

// The calling thread's detail, or null when none of its calls failed yet. Valid until the thread's
// next call.
ErrorDetail* LastErrorDetail() noexcept;
// Forgets the calling thread's detail (its end, DLL_THREAD_DETACH).
void DropThreadDetail() noexcept;

// The fields of a size-first detail struct that end within its size, in order.
template <typename Ex, typename Char>
void FillFitting(Ex& detail, const ErrorDetail& last, const Char* function, const Char* object, const Char* step,
                 const Char* systemText) noexcept
{
    const std::size_t size = detail.size;
    const auto fits = [size](std::size_t offset, std::size_t bytes) { return offset + bytes <= size; };
    if (fits(offsetof(Ex, result), sizeof detail.result))
        detail.result = last.result;
    if (fits(offsetof(Ex, systemCode), sizeof detail.systemCode))
        detail.systemCode = last.systemCode;
    if (fits(offsetof(Ex, function), sizeof detail.function))
        detail.function = function;
    if (fits(offsetof(Ex, object), sizeof detail.object))
        detail.object = object;
    if (fits(offsetof(Ex, step), sizeof detail.step))
        detail.step = step;
    if (fits(offsetof(Ex, systemText), sizeof detail.systemText))
        detail.systemText = systemText;
}

// The system's text of a code, without the line break at its end; empty when it has none.
std::wstring SystemText(unsigned int code);

}  // namespace vek::capi
