// CUIx packages and the XML helpers: reading the workspaces of a 2 MB package through the cache
// against opening, extracting and reading it without, and GetAllNodes over 10,000 elements against
// a plain DOM walk with the same interfaces. Each ratio is the median of several rounds.
#include "acad/Cuix.h"
#include "bench/BenchTable.h"
#include "platform/Handle.h"
#include "tests/support/ZipWriter.h"

#include <objbase.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace vek;
using Clock = std::chrono::steady_clock;

namespace {

// Keeps fractions of a millisecond, since one cached reading may take far less than a whole one.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Counts the elements called `name` in the subtree of `node`, the node itself included, by exact
// and case-sensitive comparison. It recurses once per level, so the stack depth follows the
// nesting of the document. For `<G><Tab/></G>` and the name Tab, G adds 0, its child adds 1, and
// the result is 1.
int Walk(IXMLDOMNode* node, const std::wstring& name)
{
    int n = 0;
    CBstr nodeName;
    node->get_nodeName(nodeName.Put());
    if (nodeName.Text() == name)
        ++n;
    IXMLDOMNode* child = nullptr;
    node->get_firstChild(&child);
    while (child != nullptr) {
        n += Walk(child, name);
        // The next sibling has to be fetched before the child is released, because the child is
        // the only way to reach it. Each pointer the DOM hands out carries a reference, and this
        // loop gives it back exactly once.
        IXMLDOMNode* next = nullptr;
        child->get_nextSibling(&next);
        child->Release();
        child = next;
    }
    return n;
}

}  // namespace

// Builds a package in the temp folder and times two ways of reading its workspace names, then
// times two ways of finding elements in a document held in memory, and last measures one large
// FillFromCuix. The CUIx module must be loaded before the timing starts, because the uncached side
// calls straight into its export table.
int main()
{
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"vek_bench.cuix";
    std::string root = "<WorkspaceRoot>";
    for (int i = 0; i < 40; ++i)
        root += "<Workspace><Name>Workspace " + std::to_string(i) + "</Name><WSRibbonRoot/></Workspace>";
    root += "</WorkspaceRoot>";
    std::string filler;
    // A fixed start value makes the filler the same in each run. The top byte is taken because the
    // low bits of such a generator repeat after very short periods and would compress well.
    unsigned x = 1;
    while (filler.size() < 2 * 1024 * 1024) {  // incompressible, so the package is 2 MB
        x = x * 1103515245u + 12345u;
        filler += static_cast<char>(x >> 24);
    }
    const std::string zip = test::MakeZip({{"WorkspaceRoot.cui", root}, {"Images.bin", filler, false}});
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything below opens it.
    std::ofstream(path.c_str(), std::ios::binary).write(zip.data(), static_cast<std::streamsize>(zip.size()));
    // The CUIx module of the build, by its full path.
    wchar_t self[MAX_PATH];
    // The call fills `self` and returns its length before the string is constructed from both. The
    // two cuts then remove the file name and its folder: C:\\b\\bin\\x.exe becomes C:\\b\\bin,
    // then C:\\b, and the module is looked for below C:\\b\\companions.
    std::wstring module(self, ::GetModuleFileNameW(nullptr, self, MAX_PATH));
    module = module.substr(0, module.rfind(L'\\'));
    module = module.substr(0, module.rfind(L'\\')) + L"\\companions\\menpack\\menpack.dll";
    CModule menpack(::LoadLibraryW(module.c_str()));
    if (!menpack) {
        std::printf("no CUIx module at %ls\n", module.c_str());
        return 1;
    }

    constexpr int kRounds = 9;
    // Collects results from both sides of each comparison and is printed at the end, so the
    // compiler can't drop the measured calls as unused.
    std::size_t sink = 0;
    std::vector<double> onceRounds, cachedRounds;
    for (int round = 0; round < kRounds; ++round) {
        auto t0 = Clock::now();
        for (int i = 0; i < 3; ++i) {
            _CCuixFile own(path.c_str());
            // The handle comes directly from entry 1 of the export table, called with the path, so
            // the package is opened anew in each pass instead of being taken from the cache. The
            // cast must match the real signature of that entry, as the compiler can't check it.
            own.m_Handle = reinterpret_cast<std::intptr_t (*)(const wchar_t*)>(GetMenpackExports()[1])(path.c_str());
            CStringArray names;
            sink += static_cast<std::size_t>(GetWorkspaceNames(own, names));
        }
        onceRounds.push_back(Ms(Clock::now() - t0) / 3);
        t0 = Clock::now();
        // One cached reading is too short to time alone, so 1,000 share one pair of clock
        // readings. A first-time cost lands in the first of the nine rounds, where the median
        // keeps it from deciding the figure.
        for (int i = 0; i < 1000; ++i) {
            _CReadOnlyCuixFile file(path.c_str());
            CStringArray names;
            sink += static_cast<std::size_t>(GetWorkspaceNames(file, names));
        }
        cachedRounds.push_back(Ms(Clock::now() - t0) / 1000);
    }
    const double once = bench::Median(onceRounds);
    const double cached = bench::Median(cachedRounds);

    std::wstring text = L"<R>";
    // Odd steps add one element and even steps add two, which makes 5,000 + 2 x 5,000 = 15,000
    // elements below R, 10,000 of them Tab. Half of these sit one level deeper, so a search of the
    // direct children alone would miss them.
    for (int i = 0; i < 10000; ++i)
        text += (i % 2) ? L"<Tab/>" : L"<G><Tab/></G>";
    text += L"</R>";
    CXmlDocument doc;
    CXMLHelpers::GetDocumentFromBuffer(text.c_str(), doc);
    CXmlNode rootNode;
    CXMLHelpers::GetNode(L"R", doc, rootNode);
    std::vector<double> helperRounds, walkRounds;
    for (int round = 0; round < kRounds; ++round) {
        auto t0 = Clock::now();
        for (int i = 0; i < 5; ++i) {
            // A new array for each pass puts the collecting and freeing of the nodes into the
            // helper's time, while Walk only counts.
            CXMLHelpers::CNodeResultArray tabs;
            sink += static_cast<std::size_t>(CXMLHelpers::GetAllNodes(tabs, rootNode.Get(), L"Tab")) + tabs.GetSize();
        }
        helperRounds.push_back(Ms(Clock::now() - t0) / 5);
        t0 = Clock::now();
        for (int i = 0; i < 5; ++i)
            sink += static_cast<std::size_t>(Walk(rootNode.Get(), L"Tab"));
        walkRounds.push_back(Ms(Clock::now() - t0) / 5);
    }
    const double helpers = bench::Median(helperRounds);
    const double walk = bench::Median(walkRounds);

    // FillFromCuix on a package of 2,000 workspaces: one reading of the part answers them all.
    std::string many = "<WorkspaceRoot>";
    for (int i = 0; i < 2000; ++i)
        many += "<Workspace><Name>Vek " + std::to_string(i) + "</Name><WSRibbonRoot><R MenuGroup=\"_VekTessary\" TabId=\"T" +
                std::to_string(i) + "\"/></WSRibbonRoot></Workspace>";
    many += "</WorkspaceRoot>";
    const std::wstring manyPath = std::wstring(temp) + L"vek_bench_many.cuix";
    const std::string manyZip = test::MakeZip({{"WorkspaceRoot.cui", many}});
    std::ofstream(manyPath.c_str(), std::ios::binary).write(manyZip.data(), static_cast<std::streamsize>(manyZip.size()));
    double fillMs = 0, parseMs = 0;
    {
        // The block ends the life of the package object and the document before the file is
        // deleted below.
        _CCuixFile own(manyPath.c_str());
        own.m_Handle = reinterpret_cast<std::intptr_t (*)(const wchar_t*)>(GetMenpackExports()[1])(manyPath.c_str());
        CXmlDocument manyDoc;
        // The clock starts after the package is opened, so neither figure includes the opening.
        // Each of the two is a single measurement, not a median.
        auto t0 = Clock::now();
        sink += static_cast<std::size_t>(LoadCuixPart(own, L"WorkspaceRoot.cui", manyDoc));
        parseMs = Ms(Clock::now() - t0);
        t0 = Clock::now();
        CWorkSpaces ws;
        sink += static_cast<std::size_t>(ws.FillFromCuix(own)) + static_cast<std::size_t>(ws.GetSize());
        fillMs = Ms(Clock::now() - t0);
    }
    ::DeleteFileW(manyPath.c_str());
    std::printf("FillFromCuix over 2,000 workspaces (%zu-byte package): %.1f ms; extracting and parsing the part alone: %.1f ms\n",
                manyZip.size(), fillMs, parseMs);

    ::DeleteFileW(path.c_str());
    std::printf("(checksum %zu, package %zu bytes)\n", sink, zip.size());
    // Both times are in milliseconds, and only the displayed cached figure is turned into
    // microseconds. With 0.01 ms against 4 ms the row shows 10 us and a ratio of 0.0025, below the
    // 0.005 given here.
    bench::ReportRow("cuix-cached", "workspace names of a 2 MB package through the cache",
                     bench::Figure(cached * 1000, "us"), bench::Figure(once, "ms") + " (open, extract, read)",
                     cached / once, 0.005);
    bench::ReportRow("get-all-nodes", "GetAllNodes over 15,000 elements", bench::Figure(helpers, "ms"),
                     bench::Figure(walk, "ms") + " (plain DOM walk)", helpers / walk, 1.1);
    return 0;
}
