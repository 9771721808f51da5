// vekinfo report: what the library sees on this machine, one section per area. It only reads:
// the one thing it changes is this process's environment, where the configuration folders
// put the variables they set.
#include "tools/Commands.h"

#include "acadkeys/AcadKeys.h"
#include "acad/Installations.h"
#include "acad/Support.h"
#include "platform/Modules.h"
#include "base/Win.h"
#include "product/ConfigDirs.h"
#include "product/Edition.h"
#include "product/Locations.h"
#include "product/PathVariables.h"

#include <functional>
#include <new>
#include <optional>
#include <string>

namespace vek::tools {
namespace {

// A section that notes what it could not find and says so at its end.
class CReportSection {
public:
    // Opens the section at once; it closes when this object is destroyed, so whatever is written
    // in between belongs to it.
    CReportSection(COutput& out, const wchar_t* name) : m_Out(out), m_Section(out, name) {}

    // An empty value is still written, so the line is there for a reader, and its name is also
    // kept for the summary that End writes.
    void Text(const wchar_t* name, std::wstring_view value)
    {
        m_Out.Line(name, value);
        if (value.empty())
            Missing(name);
    }
    void Missing(std::wstring_view what)
    {
        if (!m_Missing.empty())
            m_Missing += L", ";
        m_Missing += what;
    }
    // Runs one part of the section; a part that throws says why and the rest still runs.
    void Part(const std::function<void()>& part)
    {
        // Lines that the part wrote before it threw stay in the answer. The exception goes no
        // further, so the later parts and sections still run.
        try {
            part();
        } catch (const std::bad_alloc&) {
            Error(L"out of memory");
        } catch (...) {
            Error(L"the library failed");
        }
    }
    // Only collects the reason, so several failed parts share one line, as in "out of memory; the
    // library failed". COutput::Error would instead replace the whole JSON answer.
    void Error(std::wstring_view why)
    {
        if (!m_Error.empty())
            m_Error += L"; ";
        m_Error += why;
    }
    // Has to be called last in a section, while it is still open, because the destructor does not
    // write these lines. A section with nothing to note gets neither line; otherwise one reads,
    // for example, "missing=not found: central, user".
    void End()
    {
        if (!m_Missing.empty())
            m_Out.Line(L"missing", L"not found: " + m_Missing);
        if (!m_Error.empty())
            m_Out.Line(L"error", m_Error);
    }

private:
    COutput& m_Out;
    COutput::CSection m_Section;
    std::wstring m_Missing;
    std::wstring m_Error;
};

std::optional<std::wstring> Environment(const std::wstring& name)
{
    // Asked without a buffer, the system returns the size including the terminator, or 0 when
    // there is no such variable. For "abc" n is 4 and got below is 3.
    const DWORD n = ::GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (n == 0)
        return std::nullopt;
    std::wstring value(n, L'\0');
    const DWORD got = ::GetEnvironmentVariableW(name.c_str(), value.data(), n);
    // An empty variable gives n = 1 and got = 0 and so counts as absent. got reaches n or more
    // when the value grew between the two calls.
    if (got == 0 || got >= n)
        return std::nullopt;
    value.resize(got);
    return value;
}

void EditionSection(COutput& out)
{
    CReportSection s(out, L"edition");
    s.Part([&] {
        int code = 0;
        std::wstring name;
        const int result = vek::DetectProductEdition(&code, name);
        out.Line(L"result", result);
        out.Line(L"code", code);
        out.Line(L"name", name);
        // Only 1 counts as a found edition; the three lines above are written either way.
        if (result != 1)
            s.Missing(L"edition");
    });
    // A part of its own, so the module folder is still reported when the detection throws.
    s.Part([&] { s.Text(L"module-folder", vek::GetOwnModuleFolder()); });
    s.End();
}

void FoldersSection(COutput& out)
{
    CReportSection s(out, L"folders");
    // The product's own year, as the folder commands use without a year.
    const int year = vek::kProductYear;
    out.Line(L"year", year);
    // The three parts share this buffer, which works because each writes its text out before the
    // next one fills it.
    wchar_t buffer[260];
    s.Part([&] { s.Text(L"central", vek::GetCentralAppDir(buffer, year)); });
    s.Part([&] { s.Text(L"local", vek::GetLocalAppDir(buffer, year)); });
    s.Part([&] { s.Text(L"user", vek::GetUserAppDir(buffer, year)); });
    s.End();
}

void ConfigSection(COutput& out)
{
    CReportSection s(out, L"config");
    out.List(L"dir");
    struct Dir {
        const wchar_t* product;
        wchar_t* (*resolve)(wchar_t*);
        std::wstring variable;
    };
    // The variable of the main entry is left empty here and filled inside the part below, where an
    // exception from AdaptToEdition is caught and noted.
    Dir dirs[] = {{L"main", vek::GetLocalConfigDir, {}}, {L"pirk", vek::GetLocalRConfigDir, L"VekPirk_2020_CFG_L"}};
    int n = 0;
    for (Dir& d : dirs) {
        // Opened outside the part, so the element is closed properly and n moves on even when the
        // part throws.
        COutput::CElement element(out, L"dir", n++);
        s.Part([&] {
            if (d.variable.empty())
                d.variable = vek::AdaptToEdition(L"VekTessary_2020_CFG_L");
            // Must be read before resolve runs, as resolve may change it. If the variable was
            // absent and is there afterwards, set is 1; if it already held the same text, set is
            // 0.
            const auto before = Environment(d.variable);
            wchar_t buffer[260];
            const std::wstring folder = d.resolve(buffer);
            const auto after = Environment(d.variable);
            out.Line(L"product", d.product);
            out.Line(L"folder", folder);
            out.Line(L"variable", d.variable);
            out.Line(L"value", after.value_or(std::wstring()));
            // The library sets the variable when the folder came from the user's settings.
            out.Line(L"set", after && after != before ? 1 : 0);
            if (folder.empty())
                s.Missing(std::wstring(d.product) + L" folder");
        });
    }
    s.End();
}

void PathVariablesSection(COutput& out)
{
    CReportSection s(out, L"path-variables");
    s.Part([&] {
        CStringArray names, paths;
        vek::BuildPathVariableTable(names, paths, 0);
        out.List(L"variable");
        for (int i = 0; i < names.GetSize(); ++i) {
            COutput::CElement element(out, L"variable", i);
            out.Line(L"name", names[i]);
            // The two lists are paired by index; a name without a path gets an empty value instead
            // of a read past the end of paths.
            out.Line(L"value", i < paths.GetSize() ? paths[i] : std::wstring());
        }
        if (names.IsEmpty())
            s.Missing(L"variables");
    });
    s.End();
}

void AcadSection(COutput& out)
{
    CReportSection s(out, L"acad");
    s.Part([&] {
        CStringArray keys;
        vek::ListAcadProductKeys(keys, nullptr);
        out.List(L"product", keys);
        if (keys.IsEmpty())
            s.Missing(L"products");
    });
    // Text notes an empty answer as missing, so these single values need no test of their own,
    // unlike the product list above.
    s.Part([&] { s.Text(L"working-release", vek::GetWorkingRelease()); });
    s.Part([&] {
        std::wstring value;
        s.Text(L"key", vek::GetAcadKey(value));
    });
    s.Part([&] {
        std::wstring value;
        s.Text(L"exe", vek::GetAcadExe(value));
    });
    s.Part([&] {
        std::wstring value;
        s.Text(L"folder", vek::GetAcadDir(value));
    });
    s.End();
}

void InstallationsSection(COutput& out)
{
    CReportSection s(out, L"installations");
    s.Part([&] {
        // Declared before infos and therefore destroyed after it, so it is in place for the whole
        // life of infos.
        CComForCommand com;
        vek::CAutoCADInfos infos;
        out.Line(L"result", infos.Fill(0, 0));
        WriteInstallations(out, infos);
        if (infos.GetSize() == 0)
            s.Missing(L"installations");
    });
    s.End();
}

void SupportPathSection(COutput& out)
{
    CReportSection s(out, L"support-path");
    s.Part([&] {
        CStringArray paths;
        // The result code is only reported; what counts as missing is an empty list.
        out.Line(L"result", vek::GetAcadSupportPath(paths, 0));
        out.List(L"path", paths);
        if (paths.IsEmpty())
            s.Missing(L"support path");
    });
    s.End();
}

}  // namespace

int Report(COutput& out, const Args& a)
{
    // Refuses arguments and central stores before the first section is written. After that the
    // command returns 0 even if sections note missing items or errors.
    if (a.size() != 0 || !a.central.empty())
        return 2;
    EditionSection(out);
    FoldersSection(out);
    ConfigSection(out);
    PathVariablesSection(out);
    AcadSection(out);
    InstallationsSection(out);
    SupportPathSection(out);
    return 0;
}

}  // namespace vek::tools
