// vekinfo's configuration store commands: cfg-dump, cfg-get, cfg-section(s), cfg-set(int), cfg-getint.
#include "tools/Commands.h"

#include "config/CfgReader.h"

#include "base/Win.h"

#include <iterator>
#include <string>

namespace vek::tools {
namespace {

// "<code> <the system's text for it>", the text on one line.
std::wstring ErrorReason(unsigned long code)
{
    std::wstring text = std::to_wstring(code);
    wchar_t buffer[512] = {};
    // Inserts such as %1 are left as they are, because no arguments are supplied for them.
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                                     static_cast<DWORD>(std::size(buffer)), nullptr);
    // A failed call returns 0, which leaves the message empty and the reason just the number.
    std::wstring message(buffer, n < std::size(buffer) ? n : 0);
    // System messages usually end in a line break, which would split the "name=value" line. Breaks
    // become spaces, and those at the end are then cut, so code 5 gives "5 Access is denied." on
    // an English system.
    for (wchar_t& c : message)
        if (c == L'\r' || c == L'\n')
            c = L' ';
    while (!message.empty() && message.back() == L' ')
        message.pop_back();
    if (!message.empty())
        text += L' ' + message;
    return text;
}

// Saves a store that a command changed and tells whether the change reached its file or key:
// 0 when it did or nothing changed, 1 when the save failed.
int SaveChanged(COutput& out, CCfgReader& store)
{
    // Without a change neither Save nor the saved line happens, so a missing saved line means
    // there was nothing to write.
    if (store.Get_m_HasChanged() != 1)
        return 0;
    const int saved = store.Save() == 1 ? 1 : 0;
    // Saved or not, the store must not try again on its way out: the answer is given.
    store.Get_m_HasChanged() = 0;
    out.Line(L"saved", saved);
    if (!saved && store.GetSaveError() != 0)
        out.Line(L"reason", ErrorReason(store.GetSaveError()));
    // Fail keeps the result lines already given, whereas Error would replace them in JSON.
    if (!saved)
        out.Fail(L"vekinfo: the change did not reach the store's file or key");
    return saved ? 0 : 1;
}

}  // namespace

// Returns null when there are fewer than two arguments or the second is not a number; the commands
// turn that into 2.
std::unique_ptr<CCfgReader> OpenStore(const Args& a)
{
    int regType = 0;
    if (a.size() < 2 || !ParseInt(a[1], regType))
        return nullptr;
    auto store = std::make_unique<CCfgReader>(a[0], regType);
    // link is the store that gets the next central one. With central entries A and B, the opened
    // store gets A, and A gets B, so their order in a.central is the order of the chain.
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
    // Written even when the store could not be read, and the lines below follow in that case too.
    out.Line(L"m_IsInit", store->Get_m_IsInit());
    // A store that could not be read says why, as a failed save does.
    if (store->Get_m_IsInit() == 0 && store->GetSaveError() != 0)
        out.Line(L"reason", ErrorReason(store->GetSaveError()));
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
    // An omitted fifth argument is passed as null, which differs from an empty text given on the
    // command line.
    const int result = store->GetValue(value, a[2], a[3], a.size() == 5 ? a[4] : nullptr);
    out.Line(L"result", result);
    out.Line(L"value", value);
    return 0;
}

int CfgSection(COutput& out, const Args& a)
{
    // Stays 1 when the fourth argument is left out.
    int central = 1;
    if ((a.size() != 3 && a.size() != 4) || (a.size() == 4 && !ParseInt(a[3], central)))
        return 2;
    auto store = OpenStore(a);
    if (!store)
        return 2;
    CStringArray keys, values;
    const int result = store->GetSection(keys, values, a[2], central);
    out.Line(L"result", result);
    out.List(L"key", keys);
    out.List(L"value", values);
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
    // Makes sure that a store without sections still gives an empty array in JSON.
    out.List(L"name");
    // There is no count to ask for: the index rises until GetSectionName returns 0.
    for (int n = 0; store->GetSectionName(name, n); ++n)
        out.Item(L"name", n, name);
    return 0;
}

int CfgSet(COutput& out, const Args& a)
{
    // After the two store arguments come one or more groups of three, so 5, 8 and 11 fit and 7
    // does not. The first test also keeps the unsigned size - 2 from wrapping round.
    if (a.size() < 5 || (a.size() - 2) % 3 != 0)
        return 2;
    auto store = OpenStore(a);
    if (!store)
        return 2;
    // i steps through the groups and n numbers them, so a[5] to a[7] give result[1]. A group that
    // fails does not stop the later ones, and all changes are saved together afterwards.
    for (std::size_t i = 2, n = 0; i < a.size(); i += 3, ++n)
        out.Item(L"result", static_cast<int>(n), static_cast<long long>(store->SetValue(a[i], a[i + 1], a[i + 2])));
    // Has to come before SaveChanged, which sets the flag back to 0 after a save attempt.
    out.Line(L"m_HasChanged", store->Get_m_HasChanged());
    return SaveChanged(out, *store);
}

int CfgGetInt(COutput& out, const Args& a)
{
    int def = 0, flag = 0;
    // Both numbers are parsed before the store is opened, so a bad one costs no access to it.
    if (a.size() != 6 || !ParseInt(a[4], def) || !ParseInt(a[5], flag))
        return 2;
    auto store = OpenStore(a);
    if (!store)
        return 2;
    int value = 0;
    const int result = store->GetIntValue(value, a[2], a[3], def, flag);
    out.Line(L"result", result);
    out.Line(L"value", value);
    return 0;
}

int CfgSetInt(COutput& out, const Args& a)
{
    int number = 0, flag = 0;
    if (a.size() != 6 || !ParseInt(a[4], number) || !ParseInt(a[5], flag))
        return 2;
    auto store = OpenStore(a);
    if (!store)
        return 2;
    out.Line(L"result", store->SetIntValue(a[2], a[3], number, flag));
    // The return value tells only about the save; whether the value was accepted is in the result
    // line.
    return SaveChanged(out, *store);
}

}  // namespace vek::tools
