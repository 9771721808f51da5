// The C interface's calls on AutoCAD: releases and products, keys and folders, the support path,
// CUIx files and the installations with their profiles.
#include "vek/VekSupport.h"

#include "capi/Common.h"
#include "capi/ErrorDetail.h"

#include "acad/AcadDirs.h"
#include "acadkeys/AcadKeys.h"
#include "acad/Cuix.h"
#include "acad/Installations.h"
#include "acad/Releases.h"
#include "acad/Support.h"
#include "platform/Buffer.h"
#include "platform/ComPtr.h"
#include "platform/Modules.h"
#include "platform/TextFile.h"
#include "base/Win.h"

#include <objbase.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace vek::capi {

namespace {

// COM for the DOM documents of CUIx reads, on this thread for the call; a thread the host already
// set up in another model keeps its own.
using ComScope = vek::CComScope;

}  // namespace

}  // namespace vek::capi

using namespace vek;
using namespace vek::capi;

extern "C" {

VEK_RESULT VEKAPI_CALL VekAcadListProducts(const wchar_t* release, VekList* list)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (const VEK_RESULT r = NeedPointer(call, list, L"list"))
            return r;
        *list = nullptr;
        if (const VEK_RESULT r = NeedOptionalText(call, release, L"release"))
            return r;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        CStringArray keys;
        ListAcadProductKeys(keys, release);
        return GiveList(TextList(keys), list);
    });
}

VEK_RESULT VEKAPI_CALL VekAcadGetWorkingRelease(wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (const VEK_RESULT r = NeedOutput(call, buffer, size))
            return r;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        const std::wstring release = GetWorkingRelease();
        return PutText(release, buffer, size);
    });
}

// The choice holds for the whole process, not for the calling thread. The lock covers one call
// only, so between this call and a later query another thread may select a different year.
VEK_RESULT VEKAPI_CALL VekAcadSetWorkingYear(int year)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        SelectReleaseByYear(year);
        return VEK_OK;
    });
}

VEK_RESULT VEKAPI_CALL VekAcadReleaseOfYear(int year, wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (const VEK_RESULT r = NeedOutput(call, buffer, size))
            return r;
        const wchar_t* release = ReleaseOfYear(year);
        return PutText(release != nullptr ? release : L"", buffer, size);
    });
}

VEK_RESULT VEKAPI_CALL VekAcadGet(int what, const wchar_t* productKey, wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (const VEK_RESULT r = NeedOutput(call, buffer, size))
            return r;
        if (const VEK_RESULT r = Need(call, what >= VEK_ACAD_KEY && what <= VEK_ACAD_DIR, L"what"))
            return r;
        if (const VEK_RESULT r = NeedOptionalText(call, productKey, L"productKey"))
            return r;
        // The key queries answer for the current product only.
        if (productKey != nullptr && (what == VEK_ACAD_KEY || what == VEK_ACAD_PROFILE_KEY))
            return call.Invalid(L"productKey");
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        std::wstring value;
        switch (what) {
        case VEK_ACAD_KEY: GetAcadKey(value); break;
        case VEK_ACAD_PROFILE_KEY: GetAcadProfileKey(value); break;
        case VEK_ACAD_EXE: GetAcadExe(value, productKey); break;
        default: GetAcadDir(value, productKey); break;
        }
        if (value.empty()) {
            static const wchar_t* const steps[] = {L"find key", L"find profile key", L"find executable", L"find folder"};
            call.Note(steps[what], productKey != nullptr ? productKey : L"current product");
            return PutNothing(VEK_E_NOT_FOUND, buffer, size);
        }
        return PutText(value, buffer, size);
    });
}

VEK_RESULT VEKAPI_CALL VekAcadIsLT(int* isLT)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (const VEK_RESULT r = NeedPointer(call, isLT, L"isLT"))
            return r;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        *isLT = IsAutoCADLT() != 0 ? 1 : 0;
        return VEK_OK;
    });
}

VEK_RESULT VEKAPI_CALL VekAcadDirsOfYear(int year, int roamable, VekList* list)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (const VEK_RESULT r = NeedPointer(call, list, L"list"))
            return r;
        *list = nullptr;
        if (roamable != 0 && roamable != 1)
            return call.Invalid(L"roamable");
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        ComScope com;
        wchar_t dirs[5][kPathChars] = {};
        const int found = roamable ? GetAcadRoamableDirs(year, dirs[0], dirs[1], dirs[2], dirs[3], dirs[4])
                                   : GetAcadDirs(year, dirs[0], dirs[1], dirs[2], dirs[3], dirs[4]);
        if (!found) {
            call.Note(L"find folders", L"year " + std::to_wstring(year));
            return VEK_E_NOT_FOUND;
        }
        CStringArray items;
        for (auto& dir : dirs) {
            dir[kPathChars - 1] = L'\0';
            items.Add(dir);
        }
        return GiveList(TextList(items), list);
    });
}

VEK_RESULT VEKAPI_CALL VekAcadSupportPath(int allProfiles, VekList* list)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (const VEK_RESULT r = NeedPointer(call, list, L"list"))
            return r;
        *list = nullptr;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        CStringArray paths;
        GetAcadSupportPath(paths, allProfiles);
        return GiveList(TextList(paths), list);
    });
}

VEK_RESULT VEKAPI_CALL VekAcadFindFile(const wchar_t* name, wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (const VEK_RESULT r = NeedName(call, name, L"name"))
            return r;
        if (const VEK_RESULT r = NeedOutput(call, buffer, size))
            return r;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        std::wstring path;
        if (!AcadFindFile(name, path) || path.empty()) {
            call.Note(L"find file", name, ERROR_FILE_NOT_FOUND);
            return PutNothing(VEK_E_NOT_FOUND, buffer, size);
        }
        return PutText(path, buffer, size);
    });
}

namespace {

// Selects the reader in CuixList. The exported calls differ only in this value and in the
// workspace, which the tabs query alone uses.
enum class CuixQuery { Workspaces, Tabs, Partials };

VEK_RESULT CuixList(CCall& call, CuixQuery query, const wchar_t* file, const wchar_t* workspace, VekList* list)
{
    if (const VEK_RESULT r = NeedPointer(call, list, L"list"))
        return r;
    *list = nullptr;
    if (const VEK_RESULT r = NeedName(call, file, L"file"))
        return r;
    if (const VEK_RESULT r = NeedOptionalText(call, workspace, L"workspace"))
        return r;
    std::lock_guard<std::recursive_mutex> guard(LibraryLock());
    ComScope com;
    _CReadOnlyCuixFile cuix(file);
    CStringArray items;
    int found = 0;
    switch (query) {
    case CuixQuery::Workspaces: found = GetWorkspaceNames(cuix, items); break;
    case CuixQuery::Tabs: found = GetWorkspaceTabIds(cuix, items, workspace); break;
    case CuixQuery::Partials: found = GetPartialMenuFiles(cuix, items); break;
    }
    if (!found && items.GetSize() == 0) {
        // Which of the three it was: no file, no companion to read packages, or no package.
        if (!FileExists(file))
            call.Note(L"open file", file, ERROR_FILE_NOT_FOUND);
        else if (::GetModuleHandleW(L"MENPACK.dll") == nullptr)
            call.Note(L"load companion", GetOwnModuleFolder() + L"menpack.dll", ERROR_MOD_NOT_FOUND);
        else
            call.Note(L"read package", file);
        return VEK_E_NOT_FOUND;
    }
    return GiveList(TextList(items), list);
}

}  // namespace

VEK_RESULT VEKAPI_CALL VekCuixWorkspaces(const wchar_t* file, VekList* list)
{
    CCall call(__func__);
    return call.Run([&] { return CuixList(call, CuixQuery::Workspaces, file, nullptr, list); });
}

// A null workspace passes the argument check and goes to the reader as null.
VEK_RESULT VEKAPI_CALL VekCuixRibbonTabs(const wchar_t* file, const wchar_t* workspace, VekList* list)
{
    CCall call(__func__);
    return call.Run([&] { return CuixList(call, CuixQuery::Tabs, file, workspace, list); });
}

VEK_RESULT VEKAPI_CALL VekCuixPartialMenus(const wchar_t* file, VekList* list)
{
    CCall call(__func__);
    return call.Run([&] { return CuixList(call, CuixQuery::Partials, file, nullptr, list); });
}

VEK_RESULT VEKAPI_CALL VekAcadInstallations(int year, int productOption, int withoutCuix, VekList* list)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (const VEK_RESULT r = NeedPointer(call, list, L"list"))
            return r;
        *list = nullptr;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        ComScope com;
        auto records = std::make_shared<Records>();
        {
            WorkingReleaseScope scope(year);
            CAutoCADInfos infos;
            infos.Fill(productOption, withoutCuix);
            for (int i = 0; i < infos.GetSize(); ++i) {
                const CAutoCADInfo& info = infos[i];
                Record r{{info.m_KeyName, info.m_Name, info.m_AcadExe, info.m_ProductKey, info.m_ProductCode,
                          info.m_SerialNumber},
                         {info.m_State},
                         std::make_shared<Records>()};
                for (int j = 0; j < info.m_Profiles.GetSize(); ++j) {
                    const CAutoCADProfile& p = info.m_Profiles[j];
                    Record pr{{p.m_Name, p.m_MenuFile, p.m_CreatedFrom},
                              {p.m_State, p.m_IsPureAcadProfile},
                              std::make_shared<Records>()};
                    for (int k = 0; k < p.m_WorkSpaces.GetSize(); ++k)
                        pr.children->push_back(Record{{p.m_WorkSpaces[k].m_Name}, {p.m_WorkSpaces[k].m_State}, nullptr});
                    r.children->push_back(std::move(pr));
                }
                records->push_back(std::move(r));
            }
        }
        return GiveList(std::move(records), list);
    });
}

}  // extern "C"
