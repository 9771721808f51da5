// vekinfo's configuration store commands: cfg-dump, cfg-get, cfg-section(s), cfg-set(int), cfg-getint.
#include "tools/Commands.h"

#include "config/CfgReader.h"
#include "platform/Registry.h"

#include "base/Win.h"

#include <iterator>
#include <string>

namespace vek::tools {
namespace {

// The store's last failure: reason=<code> <text> (where the system gave a code) and the step it
// failed at (open, read, lock, write, replace).
void Failure(COutput& out, const CCfgReader& store)
{
    const StoreFailure failure = store.GetLastStoreError();
    static constexpr const wchar_t* kSteps[] = {L"", L"open", L"read", L"lock", L"write", L"replace"};
    const int step = static_cast<int>(failure.step);
    if (step <= 0 || step >= static_cast<int>(std::size(kSteps)))
        return;
    if (failure.code != 0)
        out.Line(L"reason", SystemReason(failure.code));
    out.Line(L"step", kSteps[step]);
}

// Saves a store that a command changed and tells whether the change reached its file or key:
// 0 when it did or nothing changed, 1 when the save failed.
int SaveChanged(COutput& out, CCfgReader& store)
{
    if (store.Get_m_HasChanged() != 1)
        return 0;
    const int saved = store.Save() == 1 ? 1 : 0;
    // Saved or not, the store must not try again on its way out: the answer is given.
    store.Get_m_HasChanged() = 0;
    out.Line(L"saved", saved);
    if (!saved)
        Failure(out, store);
    if (!saved)
        out.Fail(L"vekinfo: the change did not reach the store's file or key");
    return saved ? 0 : 1;
}

// What a command opened: whether the store's file or key exists (a missing one loads as an empty
// store, which the user should still see) and, when the store could not be read, why.
void Opened(COutput& out, const Args& a, CCfgReader& store)
{
    int exists = 0;
    if (store.Get_m_IsRegistry()) {
        int type = 0;
        ParseInt(a[1], type);
        const RegView view = (type & CCfgReader::kView64)   ? RegView::Bits64
                             : (type & CCfgReader::kView32) ? RegView::Bits32
                                                            : RegView::Process;
        exists = OpenRegKeyByPath(a[0], view) ? 1 : 0;
    } else {
        const DWORD attributes = ::GetFileAttributesW(a[0]);
        exists = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
    }
    out.Line(L"exists", exists);
    Failure(out, store);
}

}  // namespace

std::unique_ptr<CCfgReader> OpenStore(const Args& a)
{
    int regType = 0;
    if (a.size() < 2 || !TakeRegType(a, a[1], L"<regtype>", regType))
        return nullptr;
    auto store = std::make_unique<CCfgReader>(a[0], regType);
    CCfgReader* link = store.get();
    for (const auto& [path, type] : a.central) {
        auto* central = new CCfgReader(path, type);
        link->SetCentral(central);
        link = central;
    }
    return store;
}

int CfgDump(COutput& out, const Args& a)
{
    if (a.size() != 2)
        return 2;
    auto store = OpenStore(a);
    if (!store)
        return 2;
    out.Line(L"m_IsInit", store->Get_m_IsInit());
    // A store that could not be read says why, as a failed save does.
    Opened(out, a, *store);
    out.Line(L"m_IsRegistry", store->Get_m_IsRegistry());
    out.Line(L"m_FileType", static_cast<int>(store->Get_m_FileType()));
    out.Line(L"m_HasChanged", store->Get_m_HasChanged());
    out.List(L"m_Data", store->Get_m_Data());
    return 0;
}

int CfgGet(COutput& out, const Args& a)
{
    if (a.size() != 4 && a.size() != 5)
        return 2;
    auto store = OpenStore(a);
    if (!store)
        return 2;
    std::wstring value;
    const int result = store->GetValue(value, a[2], a[3], a.size() == 5 ? a[4] : nullptr);
    out.Line(L"result", result);
    out.Line(L"value", value);
    Opened(out, a, *store);
    return 0;
}

int CfgSection(COutput& out, const Args& a)
{
    int central = 1;
    if ((a.size() != 3 && a.size() != 4) || (a.size() == 4 && !TakeNumber(a, 3, L"<central flag>", central)))
        return 2;
    auto store = OpenStore(a);
    if (!store)
        return 2;
    CStringArray keys, values;
    const int result = store->GetSection(keys, values, a[2], central);
    out.Line(L"result", result);
    out.List(L"key", keys);
    out.List(L"value", values);
    Opened(out, a, *store);
    return 0;
}

int CfgSections(COutput& out, const Args& a)
{
    if (a.size() != 2)
        return 2;
    auto store = OpenStore(a);
    if (!store)
        return 2;
    std::wstring name;
    out.List(L"name");
    for (int n = 0; store->GetSectionName(name, n); ++n)
        out.Item(L"name", n, name);
    Opened(out, a, *store);
    return 0;
}

int CfgSet(COutput& out, const Args& a)
{
    if (a.size() < 5 || (a.size() - 2) % 3 != 0)
        return 2;
    auto store = OpenStore(a);
    if (!store)
        return 2;
    for (std::size_t i = 2, n = 0; i < a.size(); i += 3, ++n)
        out.Item(L"result", static_cast<int>(n), static_cast<long long>(store->SetValue(a[i], a[i + 1], a[i + 2])));
    out.Line(L"m_HasChanged", store->Get_m_HasChanged());
    Opened(out, a, *store);
    return SaveChanged(out, *store);
}

int CfgGetInt(COutput& out, const Args& a)
{
    int def = 0, flag = 0;
    if (a.size() != 6 || !TakeNumber(a, 4, L"<default>", def) || !TakeNumber(a, 5, L"<flag mode>", flag))
        return 2;
    auto store = OpenStore(a);
    if (!store)
        return 2;
    int value = 0;
    const int result = store->GetIntValue(value, a[2], a[3], def, flag);
    out.Line(L"result", result);
    out.Line(L"value", value);
    Opened(out, a, *store);
    return 0;
}

int CfgSetInt(COutput& out, const Args& a)
{
    int number = 0, flag = 0;
    if (a.size() != 6 || !TakeNumber(a, 4, L"<number>", number) || !TakeNumber(a, 5, L"<flag mode>", flag))
        return 2;
    auto store = OpenStore(a);
    if (!store)
        return 2;
    out.Line(L"result", store->SetIntValue(a[2], a[3], number, flag));
    Opened(out, a, *store);
    return SaveChanged(out, *store);
}

}  // namespace vek::tools
