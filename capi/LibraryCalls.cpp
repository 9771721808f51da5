// The C interface's calls about the library itself: its version (also with the source revision),
// the text of a result code and the calling thread's detail of its last failure.
#include "vek/VekSupport.h"

#include "capi/Common.h"
#include "capi/ErrorDetail.h"
#include "vek/Revision.h"

#include <cstddef>
#include <string>

using namespace vek;
using namespace vek::capi;


extern "C" {

// Needs no CCall: it returns a constant, touches no handle or buffer and leaves the thread's last
// failure detail as it was.
int VEKAPI_CALL VekGetVersion(void)
{
    return VEK_VERSION_NUMBER;
}

VEK_RESULT VEKAPI_CALL VekGetVersionString(wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (const VEK_RESULT r = NeedOutput(call, buffer, size))
            return r;
        return PutText(L"" VEK_VERSION_WITH_REVISION, buffer, size);
    });
}

VEK_RESULT VEKAPI_CALL VekErrorText(VEK_RESULT code, wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (const VEK_RESULT r = NeedOutput(call, buffer, size))
            return r;
        static const struct {
            VEK_RESULT code;
            const wchar_t* text;
        } own[] = {
            {VEK_OK, L"done"},
            {VEK_E_NOT_FOUND, L"no such value, section, folder or file"},
            {VEK_E_ACCESS_DENIED, L"access denied"},
            {VEK_E_INVALID_HANDLE, L"the handle is null, closed, foreign or of another kind"},
            {VEK_E_NO_MEMORY, L"out of memory; nothing changed"},
            {VEK_E_NOT_SUPPORTED, L"the store cannot do this"},
            {VEK_E_INVALID_ARG, L"an argument is null, out of range or an unterminated text"},
            {VEK_E_MORE_DATA, L"the buffer is too small; the size tells what is needed"},
            {VEK_E_NO_MORE_ITEMS, L"the item or field is outside the list"},
            {VEK_E_INTERNAL, L"unexpected failure inside the library"},
            {VEK_E_FAILED, L"the library could not do it (a save that did not write, ...)"},
        };
        for (const auto& row : own)
            if (row.code == code)
                return PutText(row.text, buffer, size);
        std::wstring text = SystemText(static_cast<unsigned int>(code));
        if (text.empty())
            text = L"error " + std::to_wstring(code);
        return PutText(text, buffer, size);
    });
}

VEK_RESULT VEKAPI_CALL VekLastErrorDetail(VekErrorDetail* detail)
{
    // Not through CCall: asking must not replace what it asks for.
    if (detail == nullptr)
        return VEK_E_INVALID_ARG;
    // The pointers put into detail lead into this record's strings and are no copies, so the
    // caller has to read or copy them before a later call on the thread replaces the record.
    const ErrorDetail* last = LastErrorDetail();
    if (last == nullptr)
        return VEK_E_NOT_FOUND;
    *detail = {last->result,          last->systemCode,         last->function.c_str(),
               last->object.c_str(), last->step.c_str(),       last->systemText.c_str()};
    return VEK_OK;
}

VEK_RESULT VEKAPI_CALL VekLastErrorDetailEx(VekErrorDetailEx* detail)
{
    if (detail == nullptr || detail->size < offsetof(VekErrorDetailEx, result) + sizeof detail->result)
        return VEK_E_INVALID_ARG;
    const ErrorDetail* last = LastErrorDetail();
    if (last == nullptr)
        return VEK_E_NOT_FOUND;
    FillFitting(*detail, *last, last->function.c_str(), last->object.c_str(), last->step.c_str(),
                last->systemText.c_str());
    return VEK_OK;
}

VEK_RESULT VEKAPI_CALL VekClearLastError(void)
{
    DropThreadDetail();
    return VEK_OK;
}

}  // extern "C"
