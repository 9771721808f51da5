// The C interface's calls on the product: its edition, its folders and the path variables.
#include "vek/VekSupport.h"

#include "capi/Common.h"
#include "capi/ErrorDetail.h"

#include "platform/Buffer.h"
#include "product/Edition.h"
#include "product/Locations.h"
#include "product/PathVariables.h"

#include <mutex>
#include <string>

using namespace vek;
using namespace vek::capi;

extern "C" {

VEK_RESULT VEKAPI_CALL VekGetEdition(int* code, wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (const VEK_RESULT r = NeedPointer(call, code, L"code"))
            return r;
        if (const VEK_RESULT r = NeedOutput(call, buffer, size))
            return r;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        int c = 0;
        std::wstring name;
        DetectProductEdition(&c, name);
        *code = c;
        return PutText(name, buffer, size);
    });
}

VEK_RESULT VEKAPI_CALL VekGetProductFolder(int kind, int year, wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (const VEK_RESULT r = NeedOutput(call, buffer, size))
            return r;
        if (const VEK_RESULT r = Need(call, kind >= VEK_FOLDER_CENTRAL && kind <= VEK_FOLDER_USER, L"kind"))
            return r;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        wchar_t folder[kPathChars] = {};
        switch (kind) {
        case VEK_FOLDER_CENTRAL: GetCentralAppDir(folder, year); break;
        case VEK_FOLDER_CENTRAL_R: GetCentralRAppDir(folder, year); break;
        case VEK_FOLDER_LOCAL: GetLocalAppDir(folder, year); break;
        case VEK_FOLDER_LOCAL_R: GetLocalRAppDir(folder, year); break;
        default: GetUserAppDir(folder, year); break;
        }
        folder[kPathChars - 1] = L'\0';
        if (folder[0] == L'\0') {
            call.Note(L"find folder", L"kind " + std::to_wstring(kind) + L" year " + std::to_wstring(year));
            return PutNothing(VEK_E_NOT_FOUND, buffer, size);
        }
        return PutText(folder, buffer, size);
    });
}

VEK_RESULT VEKAPI_CALL VekExpandPath(const wchar_t* text, wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (const VEK_RESULT r = NeedText(call, text, L"text"))
            return r;
        if (const VEK_RESULT r = NeedOutput(call, buffer, size))
            return r;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        std::wstring out;
        ExpandPathVariables(text, out);
        return PutText(out, buffer, size);
    });
}

VEK_RESULT VEKAPI_CALL VekPortablePath(const wchar_t* path, int tableChoice, wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (const VEK_RESULT r = NeedText(call, path, L"path"))
            return r;
        if (const VEK_RESULT r = NeedOutput(call, buffer, size))
            return r;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        std::wstring portable, expanded;
        ResolvePathVariables(portable, expanded, path, tableChoice);
        return PutText(portable, buffer, size);
    });
}

}  // extern "C"
