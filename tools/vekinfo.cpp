// vekinfo: asks the library what it sees on this machine and prints its answers.
#include "config/CfgReader.h"
#include "tools/Output.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using vek::CCfgReader;
using vek::CStringArray;
using vek::tools::COutput;
using vek::tools::ParseInt;

namespace {

constexpr wchar_t kUsage[] =
    L"usage: vekinfo <command> <arguments>\n"
    L"  cfg-dump <path> <regtype>\n"
    L"  cfg-get <path> <regtype> <section> <key> [<default>]\n"
    L"  cfg-section <path> <regtype> <section> [<central flag>]\n"
    L"  cfg-sections <path> <regtype>";

struct Args {
    std::vector<const wchar_t*> items;
    std::size_t size() const { return items.size(); }
    const wchar_t* operator[](std::size_t i) const { return items[i]; }
};

// Opens the store named by the first two arguments; null when they are not a path and a number.
std::unique_ptr<CCfgReader> OpenStore(const Args& a)
{
    int regType = 0;
    if (a.size() < 2 || !ParseInt(a[1], regType))
        return nullptr;
    return std::make_unique<CCfgReader>(a[0], regType);
}

int CfgDump(COutput& out, const Args& a)
{
    if (a.size() != 2)
        return 2;
    auto store = OpenStore(a);
    if (!store)
        return 2;
    out.Line(L"m_IsInit", store->Get_m_IsInit());
    out.Line(L"m_IsRegistry", store->Get_m_IsRegistry());
    out.Line(L"m_FileType", static_cast<int>(store->Get_m_FileType()));
    out.Line(L"m_HasChanged", store->Get_m_HasChanged());
    const CStringArray& data = store->Get_m_Data();
    for (int i = 0; i < data.GetSize(); ++i)
        out.Item(L"m_Data", i, data[i]);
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
    return 0;
}

int CfgSection(COutput& out, const Args& a)
{
    int central = 1;
    if ((a.size() != 3 && a.size() != 4) || (a.size() == 4 && !ParseInt(a[3], central)))
        return 2;
    auto store = OpenStore(a);
    if (!store)
        return 2;
    CStringArray keys, values;
    const int result = store->GetSection(keys, values, a[2], central);
    out.Line(L"result", result);
    for (int i = 0; i < keys.GetSize(); ++i)
        out.Item(L"key", i, keys[i]);
    for (int i = 0; i < values.GetSize(); ++i)
        out.Item(L"value", i, values[i]);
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
    for (int n = 0; store->GetSectionName(name, n); ++n)
        out.Item(L"name", n, name);
    return 0;
}

struct Command {
    const wchar_t* name;
    int (*run)(COutput&, const Args&);
};

constexpr Command kCommands[] = {
    {L"cfg-dump", CfgDump},
    {L"cfg-get", CfgGet},
    {L"cfg-section", CfgSection},
    {L"cfg-sections", CfgSections},
};

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    COutput out;
    try {
        if (argc >= 2) {
            for (const Command& c : kCommands) {
                if (std::wstring_view(argv[1]) != c.name)
                    continue;
                Args args;
                for (int i = 2; i < argc; ++i)
                    args.items.push_back(argv[i]);
                const int rc = c.run(out, args);
                if (rc == 2)
                    out.Error(kUsage);
                return rc;
            }
        }
        out.Error(kUsage);
        return 2;
    } catch (...) {
        out.Error(L"vekinfo: out of memory");
        return 1;
    }
}
