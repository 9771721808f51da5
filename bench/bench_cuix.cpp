// CUIx packages and the XML helpers: reading the workspaces of a 2 MB package 1,000 times through
// the cache against once without it, and GetAllNodes over 10,000 elements against a plain DOM
// walk with the same interfaces. Ratios from one run.
#include "acad/Cuix.h"
#include "platform/Handle.h"
#include "tests/support/ZipWriter.h"

#include <objbase.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

using namespace vek;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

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
        IXMLDOMNode* next = nullptr;
        child->get_nextSibling(&next);
        child->Release();
        child = next;
    }
    return n;
}

}  // namespace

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
    unsigned x = 1;
    while (filler.size() < 2 * 1024 * 1024) {  // incompressible, so the package is 2 MB
        x = x * 1103515245u + 12345u;
        filler += static_cast<char>(x >> 24);
    }
    const std::string zip = test::MakeZip({{"WorkspaceRoot.cui", root}, {"Images.bin", filler, false}});
    std::ofstream(path.c_str(), std::ios::binary).write(zip.data(), static_cast<std::streamsize>(zip.size()));
    // The CUIx module of the build, by its full path.
    wchar_t self[MAX_PATH];
    std::wstring module(self, ::GetModuleFileNameW(nullptr, self, MAX_PATH));
    module = module.substr(0, module.rfind(L'\\'));
    module = module.substr(0, module.rfind(L'\\')) + L"\\companions\\menpack\\menpack.dll";
    CModule menpack(::LoadLibraryW(module.c_str()));
    if (!menpack) {
        std::printf("no CUIx module at %ls\n", module.c_str());
        return 1;
    }

    auto t0 = Clock::now();
    {
        _CCuixFile own(path.c_str());
        own.m_Handle = reinterpret_cast<std::intptr_t (*)(const wchar_t*)>(GetMenpackExports()[1])(path.c_str());
        CStringArray names;
        GetWorkspaceNames(own, names);
    }
    const double once = Ms(Clock::now() - t0);
    t0 = Clock::now();
    std::size_t sink = 0;
    for (int i = 0; i < 1000; ++i) {
        _CReadOnlyCuixFile file(path.c_str());
        CStringArray names;
        sink += static_cast<std::size_t>(GetWorkspaceNames(file, names));
    }
    const double cached = Ms(Clock::now() - t0) / 1000;

    std::wstring text = L"<R>";
    for (int i = 0; i < 10000; ++i)
        text += (i % 2) ? L"<Tab/>" : L"<G><Tab/></G>";
    text += L"</R>";
    CXmlDocument doc;
    CXMLHelpers::GetDocumentFromBuffer(text.c_str(), doc);
    CXmlNode rootNode;
    CXMLHelpers::GetNode(L"R", doc, rootNode);
    t0 = Clock::now();
    for (int i = 0; i < 10; ++i) {
        CXMLHelpers::CNodeResultArray tabs;
        sink += static_cast<std::size_t>(CXMLHelpers::GetAllNodes(tabs, rootNode.Get(), L"Tab")) + tabs.GetSize();
    }
    const double helpers = Ms(Clock::now() - t0) / 10;
    t0 = Clock::now();
    for (int i = 0; i < 10; ++i)
        sink += static_cast<std::size_t>(Walk(rootNode.Get(), L"Tab"));
    const double walk = Ms(Clock::now() - t0) / 10;

    ::DeleteFileW(path.c_str());
    std::printf("(checksum %zu, package %zu bytes)\n", sink, zip.size());
    std::printf("workspaces through the cache: %.3f ms a read   without it (open, extract, read): %.2f ms   ratio %.3fx\n",
                cached, once, cached / once);
    std::printf("GetAllNodes over 10,000 elements: %.1f ms   plain DOM walk: %.1f ms   ratio %.2fx\n", helpers, walk,
                helpers / walk);
    return 0;
}
