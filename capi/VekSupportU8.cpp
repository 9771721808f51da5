// The UTF-8 twins of the C interface's text functions: each converts its texts and calls the
// UTF-16 function, so both forms answer alike; sizes count bytes.
#include "vek/VekSupport.h"

#include "capi/Common.h"
#include "capi/ErrorDetail.h"

#include "base/NoThrow.h"
#include "base/Win.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vek::capi {

namespace {

// A UTF-8 argument as UTF-16; nothing for a text without a terminator within VEK_MAX_TEXT bytes or
// that is no valid UTF-8. A null text stays null (the UTF-16 function decides whether it may be).
struct Wide {
    // Kept apart from an empty text, which is a real value: for "" Get() gives a pointer to a lone
    // terminator, for a null argument it gives null.
    bool null = false;
    std::wstring text;
    const wchar_t* Get() const noexcept { return null ? nullptr : text.c_str(); }
};

// The result has three forms: no value for a refused text, a Wide with null set, or a Wide holding
// the converted text. VEK_IN turns the first into the twin's VEK_E_INVALID_ARG.
std::optional<Wide> In(const char* text)
{
    Wide out;
    if (text == nullptr) {
        out.null = true;
        return out;
    }
    // Reads at most VEK_MAX_TEXT bytes, so the longest accepted text is one byte shorter. This
    // bound also comes before the cast of the length to int below.
    const std::size_t bytes = strnlen(text, VEK_MAX_TEXT);
    if (bytes == VEK_MAX_TEXT)
        return std::nullopt;
    // MultiByteToWideChar fails on a length of 0, so without this return an empty text would be
    // refused as invalid.
    if (bytes == 0)
        return out;
    // The first call only counts. The length is given without the terminator, so n leaves it out
    // too: the bytes C3 A9 (é) give n = 1. MB_ERR_INVALID_CHARS makes an ill-formed sequence fail
    // instead of turning into U+FFFD.
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, static_cast<int>(bytes), nullptr, 0);
    if (n <= 0)
        return std::nullopt;
    out.text.resize(static_cast<std::size_t>(n));
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, static_cast<int>(bytes), out.text.data(), n) != n)
        return std::nullopt;
    return out;
}

// A text in UTF-8. strict: false (and out untouched) for a lone surrogate, which UTF-8 cannot hold;
// otherwise it becomes U+FFFD (the failure detail's own texts are given whole).
bool ToUtf8(std::wstring_view text, std::string& out, bool strict)
{
    out.clear();
    // WideCharToMultiByte also fails on a length of 0, and that would end in the throw below.
    if (text.empty())
        return true;
    // With WC_ERR_INVALID_CHARS a lone surrogate makes the call fail; with no flags the system
    // puts U+FFFD in its place.
    const DWORD flags = strict ? WC_ERR_INVALID_CHARS : 0;
    const int n = ::WideCharToMultiByte(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                        nullptr, nullptr);
    if (n <= 0) {
        // GetLastError must be read before any other system call can change it. Only an
        // untranslatable text is an answer for the caller; other failures leave as an exception.
        if (strict && ::GetLastError() == ERROR_NO_UNICODE_TRANSLATION)
            return false;
        throw std::bad_alloc();
    }
    out.assign(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return true;
}

// The lenient form, for texts that must always be given: a lone surrogate costs one character
// (three bytes of U+FFFD), not the whole text.
std::string Utf8(std::wstring_view text)
{
    std::string out;
    ToUtf8(text, out, false);
    return out;
}

// Whole text or nothing, in bytes: see "Text out" in the header.
VEK_RESULT PutBytes(const std::string& text, char* buffer, unsigned int* size) noexcept
{
    // The terminator counts: "abc" needs 4 bytes, and 4 is also what *size holds after success.
    const std::size_t needed = text.size() + 1;
    if (needed > 0xFFFFFFFFu)
        return VEK_E_INTERNAL;
    // With *size 3 and "abc", the buffer becomes an empty string, *size becomes 4 and the caller
    // can ask again. With *size 0 the buffer is not touched at all.
    if (*size < needed) {
        if (*size >= 1)
            buffer[0] = '\0';
        *size = static_cast<unsigned int>(needed);
        return VEK_E_MORE_DATA;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    *size = static_cast<unsigned int>(needed);
    return VEK_OK;
}

// The UTF-16 call's text, given in UTF-8. Results other than success pass on, the buffer emptied
// where the UTF-16 function empties its own.
template <typename Call>
VEK_RESULT Out(CCall& call, char* buffer, unsigned int* size, Call&& wide)
{
    // Comes first because everything below reads *size and may write to buffer; a non-zero result
    // ends the call here.
    if (const VEK_RESULT r = NeedOutput(call, buffer, size))
        return r;
    // A first guess that saves the second call for short texts; longer ones grow it in the loop.
    std::vector<wchar_t> text(260);
    unsigned int n = 0;
    VEK_RESULT r = VEK_E_INTERNAL;
    // A text that grows between two calls (another thread's change) asks again.
    for (int round = 0; round < 4; ++round) {
        // n goes in as the room in characters and comes back as the characters needed. A text of
        // 300 characters gets 260 in round one, answers 301, and fits in round two.
        n = static_cast<unsigned int>(text.size());
        r = wide(text.data(), &n);
        // Ends on success, on any other result, and on a VEK_E_MORE_DATA that asks for no more
        // than it was given, since the same room would only bring the same answer.
        if (r != VEK_E_MORE_DATA || n <= text.size())
            break;
        text.resize(n);
    }
    if (r != VEK_OK) {
        // Only these two results empty the buffer, and only if it has room for the terminator; the
        // others leave it as it was.
        if ((r == VEK_E_NOT_FOUND || r == VEK_E_NO_MORE_ITEMS) && *size >= 1)
            buffer[0] = '\0';
        return call.PassOn(r);
    }
    // A lone surrogate (a registry value may hold one) has no UTF-8 form: refused, the UTF-16
    // function reads it.
    std::string bytes;
    // On success n counts the terminator, so n - 1 is the text alone; PutBytes adds a terminator
    // of its own.
    if (!ToUtf8(std::wstring_view(text.data(), n - 1), bytes, true)) {
        if (*size >= 1)
            buffer[0] = '\0';
        call.Note(L"convert to UTF-8", L"buffer", ERROR_NO_UNICODE_TRANSLATION);
        return ERROR_NO_UNICODE_TRANSLATION;
    }
    // From here the caller's *size is in bytes: "é" takes 2 characters with its terminator in
    // UTF-16 but 3 bytes in UTF-8. The wide call never sees the caller's own size.
    return PutBytes(bytes, buffer, size);
}

}  // namespace

}  // namespace vek::capi

using namespace vek::capi;

// A twin's texts in, or VEK_E_INVALID_ARG; the names are the twin's arguments.
#define VEK_IN(name)                                                                                                   \
    const std::optional<Wide> name##W = In(name);                                                                      \
    if (!name##W)                                                                                                      \
        return call.Invalid(L## #name);

extern "C" {

// The simplest pattern of a twin: no text goes in, so the lambda only hands Out's wide buffer to
// the UTF-16 function. Out may run that lambda up to four times.
VEK_RESULT VEKAPI_CALL VekGetVersionStringU8(char* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&] { return Out(call, buffer, size, [&](wchar_t* b, unsigned int* s) { return VekGetVersionString(b, s); }); });
}

// The code is passed unchanged, so it selects the same text as in the UTF-16 function; only the
// answer is converted.
VEK_RESULT VEKAPI_CALL VekErrorTextU8(VEK_RESULT code, char* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&] { return Out(call, buffer, size, [&](wchar_t* b, unsigned int* s) { return VekErrorText(code, b, s); }); });
}

// Hands out pointers into the record that LastErrorDetail returns, not copies, so they are good
// only while that record's UTF-8 strings stay unchanged. It makes no CCall, unlike the twins that
// convert through Out or In.
VEK_RESULT VEKAPI_CALL VekLastErrorDetailU8(VekErrorDetailU8* detail)
{
    if (detail == nullptr)
        return VEK_E_INVALID_ARG;
    ErrorDetail* last = LastErrorDetail();
    if (last == nullptr)
        return VEK_E_NOT_FOUND;
    // The conversion is done once for a record and reused by later calls.
    if (!last->haveUtf8) {
        const bool converted = vek::NoThrow(false, [&] {
            last->function8 = Utf8(last->function);
            last->object8 = Utf8(last->object);
            last->step8 = Utf8(last->step);
            last->systemText8 = Utf8(last->systemText);
            // Set last: if one of the four conversions throws, the flag stays false and the next
            // call converts all of them again.
            last->haveUtf8 = true;
            return true;
        });
        if (!converted)
            return VEK_E_NO_MEMORY;
    }
    *detail = {last->result,           last->systemCode,    last->function8.c_str(),
               last->object8.c_str(), last->step8.c_str(), last->systemText8.c_str()};
    return VEK_OK;
}

VEK_RESULT VEKAPI_CALL VekLastErrorDetailExU8(VekErrorDetailExU8* detail)
{
    // detail->size is filled in by the caller and must reach at least to the end of the result
    // field; a smaller structure has no room for even that.
    if (detail == nullptr || detail->size < offsetof(VekErrorDetailExU8, result) + sizeof detail->result)
        return VEK_E_INVALID_ARG;
    VekErrorDetailU8 d{};
    // Goes through the plain function so that the record's UTF-8 strings exist before their
    // pointers are used below.
    const VEK_RESULT r = VekLastErrorDetailU8(&d);
    if (r != VEK_OK)
        return r;
    ErrorDetail* last = LastErrorDetail();
    if (last == nullptr)
        return VEK_E_NOT_FOUND;
    // The texts come from d as UTF-8 pointers; the record is passed for the rest.
    FillFitting(*detail, *last, d.function, d.object, d.step, d.systemText);
    return VEK_OK;
}

VEK_RESULT VEKAPI_CALL VekListGetItemU8(VekList list, int index, char* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&] {
        return Out(call, buffer, size, [&](wchar_t* b, unsigned int* s) { return VekListGetItem(list, index, b, s); });
    });
}

// Index and field go to the UTF-16 function as they are, so their ranges are judged there.
VEK_RESULT VEKAPI_CALL VekListGetFieldU8(VekList list, int index, int field, char* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&] {
        return Out(call, buffer, size,
                   [&](wchar_t* b, unsigned int* s) { return VekListGetField(list, index, field, b, s); });
    });
}

// The handle is cleared before the path is converted, so a path that is no valid UTF-8 leaves the
// caller with null, not with an old value.
VEK_RESULT VEKAPI_CALL VekCfgOpenU8(const char* path, int registryType, VekStore* store)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (const VEK_RESULT r = NeedPointer(call, store, L"store"))
            return r;
        *store = nullptr;
        // Declares pathW, or returns from the lambda with the argument's name noted; that is why
        // the lambda states its return type.
        VEK_IN(path);
        return call.PassOn(VekCfgOpen(pathW->Get(), registryType, store));
    });
}

VEK_RESULT VEKAPI_CALL VekCfgOpenExU8(const char* path, int registryType, int options, VekStore* store)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (const VEK_RESULT r = NeedPointer(call, store, L"store"))
            return r;
        *store = nullptr;
        VEK_IN(path);
        return call.PassOn(VekCfgOpenEx(pathW->Get(), registryType, options, store));
    });
}

// The three texts are converted once, outside the inner lambda, because Out may call that lambda
// again with a larger buffer. They must outlive it, as Get() points into them.
VEK_RESULT VEKAPI_CALL VekCfgGetU8(VekStore store, const char* section, const char* key, const char* defaultValue,
                                   char* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        VEK_IN(section);
        VEK_IN(key);
        // A null default stays null and an empty one stays empty, so the UTF-16 function can still
        // tell them apart.
        VEK_IN(defaultValue);
        return Out(call, buffer, size, [&](wchar_t* b, unsigned int* s) {
            return VekCfgGet(store, sectionW->Get(), keyW->Get(), defaultValueW->Get(), b, s);
        });
    });
}

// The value pointer is not checked here but handed on; only section and key need converting.
VEK_RESULT VEKAPI_CALL VekCfgGetIntU8(VekStore store, const char* section, const char* key, int defaultValue,
                                      int flagMode, int* value)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        VEK_IN(section);
        VEK_IN(key);
        return call.PassOn(VekCfgGetInt(store, sectionW->Get(), keyW->Get(), defaultValue, flagMode, value));
    });
}

// The texts are converted in argument order, so if both section and value are ill-formed, the
// section is the one reported.
VEK_RESULT VEKAPI_CALL VekCfgSetU8(VekStore store, const char* section, const char* key, const char* value)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        VEK_IN(section);
        VEK_IN(key);
        VEK_IN(value);
        return call.PassOn(VekCfgSet(store, sectionW->Get(), keyW->Get(), valueW->Get()));
    });
}

VEK_RESULT VEKAPI_CALL VekCfgSetIntU8(VekStore store, const char* section, const char* key, int value, int flagMode)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        VEK_IN(section);
        VEK_IN(key);
        return call.PassOn(VekCfgSetInt(store, sectionW->Get(), keyW->Get(), value, flagMode));
    });
}

VEK_RESULT VEKAPI_CALL VekCfgDeleteValueU8(VekStore store, const char* section, const char* key)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        VEK_IN(section);
        VEK_IN(key);
        return call.PassOn(VekCfgDeleteValue(store, sectionW->Get(), keyW->Get()));
    });
}

// A null section is passed on as null and not as an empty name, which matters in a call that
// deletes.
VEK_RESULT VEKAPI_CALL VekCfgDeleteSectionU8(VekStore store, const char* section)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        VEK_IN(section);
        return call.PassOn(VekCfgDeleteSection(store, sectionW->Get()));
    });
}

// A null list is not refused here; it goes on to the UTF-16 function. A given one is cleared
// first, so an ill-formed section leaves it null.
VEK_RESULT VEKAPI_CALL VekCfgListEntriesU8(VekStore store, const char* section, int central, VekList* list)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (list != nullptr)
            *list = nullptr;
        VEK_IN(section);
        return call.PassOn(VekCfgListEntries(store, sectionW->Get(), central, list));
    });
}

VEK_RESULT VEKAPI_CALL VekGetEditionU8(int* code, char* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        // Checked before Out runs, so a missing code is reported ahead of a missing buffer. The
        // wide call writes to code itself, again on each round.
        if (const VEK_RESULT r = NeedPointer(call, code, L"code"))
            return r;
        return Out(call, buffer, size, [&](wchar_t* b, unsigned int* s) { return VekGetEdition(code, b, s); });
    });
}

VEK_RESULT VEKAPI_CALL VekGetProductFolderU8(int kind, int year, char* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&] {
        return Out(call, buffer, size, [&](wchar_t* b, unsigned int* s) { return VekGetProductFolder(kind, year, b, s); });
    });
}

VEK_RESULT VEKAPI_CALL VekExpandPathU8(const char* text, char* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        VEK_IN(text);
        return Out(call, buffer, size, [&](wchar_t* b, unsigned int* s) { return VekExpandPath(textW->Get(), b, s); });
    });
}

// Text goes both ways here: the path is converted once by VEK_IN, the result by Out.
VEK_RESULT VEKAPI_CALL VekPortablePathU8(const char* path, int tableChoice, char* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        VEK_IN(path);
        return Out(call, buffer, size,
                   [&](wchar_t* b, unsigned int* s) { return VekPortablePath(pathW->Get(), tableChoice, b, s); });
    });
}

VEK_RESULT VEKAPI_CALL VekAcadListProductsU8(const char* release, VekList* list)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (list != nullptr)
            *list = nullptr;
        VEK_IN(release);
        return call.PassOn(VekAcadListProducts(releaseW->Get(), list));
    });
}

VEK_RESULT VEKAPI_CALL VekAcadGetWorkingReleaseU8(char* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&] {
        return Out(call, buffer, size, [&](wchar_t* b, unsigned int* s) { return VekAcadGetWorkingRelease(b, s); });
    });
}

VEK_RESULT VEKAPI_CALL VekAcadReleaseOfYearU8(int year, char* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&] {
        return Out(call, buffer, size, [&](wchar_t* b, unsigned int* s) { return VekAcadReleaseOfYear(year, b, s); });
    });
}

// productKey may be null as far as this twin goes; what that means is left to the UTF-16 function.
VEK_RESULT VEKAPI_CALL VekAcadGetU8(int what, const char* productKey, char* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        VEK_IN(productKey);
        return Out(call, buffer, size,
                   [&](wchar_t* b, unsigned int* s) { return VekAcadGet(what, productKeyW->Get(), b, s); });
    });
}

VEK_RESULT VEKAPI_CALL VekAcadFindFileU8(const char* name, char* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        VEK_IN(name);
        return Out(call, buffer, size, [&](wchar_t* b, unsigned int* s) { return VekAcadFindFile(nameW->Get(), b, s); });
    });
}

VEK_RESULT VEKAPI_CALL VekCuixWorkspacesU8(const char* file, VekList* list)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (list != nullptr)
            *list = nullptr;
        VEK_IN(file);
        return call.PassOn(VekCuixWorkspaces(fileW->Get(), list));
    });
}

// Both names must convert before the file is looked at, so an ill-formed workspace is refused even
// if the file does not exist.
VEK_RESULT VEKAPI_CALL VekCuixRibbonTabsU8(const char* file, const char* workspace, VekList* list)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (list != nullptr)
            *list = nullptr;
        VEK_IN(file);
        VEK_IN(workspace);
        return call.PassOn(VekCuixRibbonTabs(fileW->Get(), workspaceW->Get(), list));
    });
}

VEK_RESULT VEKAPI_CALL VekCuixPartialMenusU8(const char* file, VekList* list)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (list != nullptr)
            *list = nullptr;
        VEK_IN(file);
        return call.PassOn(VekCuixPartialMenus(fileW->Get(), list));
    });
}

}  // extern "C"
