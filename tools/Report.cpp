// vekinfo report: what the library sees on this machine, one section per area, and for a support
// engineer where each part looked and why it found nothing. It only reads: the one thing it changes
// is this process's environment, where the configuration folders put the variables they set.
#include "tools/Commands.h"

#include "acadkeys/AcadKeys.h"
#include "acad/Cuix.h"
#include "acad/Installations.h"
#include "acad/Support.h"
#include "platform/Modules.h"
#include "platform/Path.h"
#include "platform/ProductKeys.h"
#include "platform/Registry.h"
#include "base/Win.h"
#include "product/ConfigDirs.h"
#include "product/Edition.h"
#include "product/Locations.h"
#include "product/PathVariables.h"

#include <cwctype>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace vek::tools {
namespace {

// A section that notes where it looked and what it did not find (with why, one line each), and
// gives both at its end.
class CReportSection {
public:
    // Making m_Section opens the section in the output, so whatever is written through out from
    // here on lands in it until this object is destroyed.
    CReportSection(COutput& out, const wchar_t* name) : m_Out(out), m_Section(out, name) {}

    // A text the library gave; empty, it is missing for why.
    void Text(const wchar_t* name, std::wstring_view value, std::wstring_view why = L"missing")
    {
        // An empty value still gets its line, so the name shows up in the report as well as in the
        // missing list.
        m_Out.Line(name, value);
        if (value.empty())
            Missing(name, why);
    }
    void Looked(std::wstring where) { m_Looked.push_back(std::move(where)); }
    void Missing(std::wstring_view what, std::wstring_view why)
    {
        m_Missing.push_back(std::wstring(what) + L": " + std::wstring(why));
    }
    // Runs one part of the section; a part that throws says why and the rest still runs.
    void Part(const std::function<void()>& part)
    {
        // Lines and notes made before the throw stay, and variables of the section keep what was
        // assigned up to then. A later part must therefore cope with an earlier one that did not
        // finish.
        try {
            part();
        } catch (const std::bad_alloc&) {
            Error(L"out of memory");
        } catch (...) {
            Error(L"the library failed");
        }
    }
    void Error(std::wstring_view why)
    {
        // Several failed parts share one text, such as "out of memory; the library failed".
        if (!m_Error.empty())
            m_Error += L"; ";
        m_Error += why;
    }
    // To be called once, after the last part and before the object is destroyed: the destructor
    // does not write the notes. Each List call comes first so that JSON gets an array even when
    // there is nothing to put in it. The error is a line of this section and does not replace the
    // whole answer, as COutput::Error would in JSON.
    void End()
    {
        m_Out.List(L"looked");
        for (std::size_t i = 0; i < m_Looked.size(); ++i)
            m_Out.Item(L"looked", static_cast<int>(i), m_Looked[i]);
        m_Out.List(L"missing");
        for (std::size_t i = 0; i < m_Missing.size(); ++i)
            m_Out.Item(L"missing", static_cast<int>(i), m_Missing[i]);
        if (!m_Error.empty())
            m_Out.Line(L"error", m_Error);
    }

private:
    COutput& m_Out;
    // Closes the section by its own destructor, together with this object.
    COutput::CSection m_Section;
    std::vector<std::wstring> m_Looked;
    std::vector<std::wstring> m_Missing;
    std::wstring m_Error;
};

// Gives nullopt for an unset variable and for an empty one as well. The first call returns the
// size with the terminator, the second the length without it: for "C:\A" n is 5 and got is 4,
// while for an empty variable n is 1 and got is 0.
std::optional<std::wstring> Environment(const std::wstring& name)
{
    const DWORD n = ::GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (n == 0)
        return std::nullopt;
    std::wstring value(n, L'\0');
    const DWORD got = ::GetEnvironmentVariableW(name.c_str(), value.data(), n);
    // got reaches n when the variable grew between the two calls; the buffer then does not hold
    // its text.
    if (got == 0 || got >= n)
        return std::nullopt;
    // Drops the place kept for the terminator.
    value.resize(got);
    return value;
}

const wchar_t* ViewName(RegView view)
{
    return view == RegView::Bits64 ? L"64-bit view" : view == RegView::Bits32 ? L"32-bit view" : L"process's view";
}

// Names any root but HKEY_CURRENT_USER as HKEY_LOCAL_MACHINE, so pass one of these two. The
// closing backslash lets a subkey follow directly, and the joined text also serves as the key path
// for ListRegSubkeys and ReadRegString.
std::wstring RootName(HKEY root) { return root == HKEY_CURRENT_USER ? L"HKEY_CURRENT_USER\\" : L"HKEY_LOCAL_MACHINE\\"; }

// "<key> (<view>)", as a looked line names a key.
std::wstring KeyText(HKEY root, std::wstring_view subkey, RegView view)
{
    return RootName(root) + std::wstring(subkey) + L" (" + ViewName(view) + L")";
}

// Why a key the library reads in view cannot be had: empty when it can; "wrong view" when the
// other view holds it (a 32-bit installer's key where a 64-bit one is read, or the other way).
std::wstring KeyProblem(HKEY root, const std::wstring& subkey, RegView view)
{
    // Opening the key is the whole test; its values are not looked at, so a key without the wanted
    // value still gives an empty text here.
    if (OpenRegKey(root, subkey.c_str(), view))
        return {};
    // The process's view has no fixed opposite, so for it the answer is just "missing". For a key
    // read in the 32-bit view but present in the 64-bit one, the text starts "wrong view: found in
    // the 64-bit view, read in the 32-bit view". AcadSection tests for the words "wrong view" at
    // the start, so keep them there.
    if (view != RegView::Process) {
        const RegView other = view == RegView::Bits32 ? RegView::Bits64 : RegView::Bits32;
        // On a 32-bit Windows both views are the one registry.
        if (OpenRegKey(root, subkey.c_str(), other))
            return std::wstring(L"wrong view: found in the ") + ViewName(other) + L", read in the " + ViewName(view) +
                   L" (" + RootName(root) + subkey + L")";
    }
    return L"missing (" + KeyText(root, subkey, view) + L")";
}

// True when the path does not depend on the current directory or drive: "C:\Vek" and
// "\\server\share" pass, while "C:Vek", "\Vek" and an empty text do not. It looks at the text
// alone, not at the disk.
bool IsFullPath(std::wstring_view path)
{
    // Each size test stands before the indexing, so short texts are not read past their end.
    const bool drive = path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
    const bool share = path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/');
    // An NT path, as Wine names its own folders (\??\Z:\usr\lib\...).
    const bool nt = path.starts_with(L"\\??\\");
    return drive || share || nt;
}

// Why path is no usable folder (or, with file, no file): empty when it is one.
std::wstring PathProblem(const std::wstring& path, bool file = false)
{
    // Tested before the disk is asked, because Windows would resolve a relative path against the
    // current directory and the answer would change with it. An empty path ends here too.
    if (!IsFullPath(path))
        return L"relative";
    // Any failure to get the attributes counts as missing, including a folder that may not be read
    // or a share that does not answer.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return L"missing";
    // True when the kind is the wrong one: file is true and the path is a folder, or file is false
    // and it is not a folder. PathVariablesSection compares the returned texts word for word, so a
    // changed wording must be changed there as well.
    if (file == ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0))
        return file ? L"not a file" : L"not a folder";
    return {};
}

// A folder the library gave: when it is no folder on this machine, the section says so.
void CheckFolder(CReportSection& s, const wchar_t* name, const std::wstring& folder)
{
    // An empty folder is noted by the caller, through Text or its own test, so a second note is
    // avoided here.
    if (folder.empty())
        return;
    const std::wstring problem = PathProblem(folder);
    if (!problem.empty())
        s.Missing(std::wstring(name) + L" " + folder, problem);
}

void EditionSection(COutput& out)
{
    CReportSection s(out, L"edition");
    // Lives outside the parts because the second one names it in its looked line; it stays empty
    // if the first part throws.
    std::wstring folder;
    s.Part([&] {
        folder = vek::GetOwnModuleFolder();
        s.Text(L"module-folder", folder);
    });
    s.Part([&] {
        int code = 0;
        std::wstring name;
        const int result = vek::DetectProductEdition(&code, name);
        out.Line(L"result", result);
        out.Line(L"code", code);
        out.Line(L"name", name);
        s.Looked(folder + L": the marker files Vek Tessary 2020.txt, Vek Quillfern 2020.txt, Vek Tessary_ExtACA 2020.txt, "
                          L"UserDataCache\\AppData\\Vekto\\, setup media");
        // A result other than 1 is taken as no edition found; the three lines above are written
        // either way.
        if (result != 1)
            s.Missing(L"edition", L"missing: no marker file, folder or setup media tells it");
    });
    s.End();
}

void FoldersSection(COutput& out)
{
    CReportSection s(out, L"folders");
    // The product's own year, as the folder commands use without a year.
    const int year = vek::kProductYear;
    out.Line(L"year", year);
    // One key for all three folders; the parts differ in the root and the values they name.
    const std::wstring key = kMainProductKey;
    // Shared by the parts, which works because each copies its result into a string before the
    // next call writes here.
    wchar_t buffer[260];
    s.Part([&] {
        // The value name depends on the installation, and both the looked line and the reason must
        // name the one that applies.
        const wchar_t* value = vek::UsesQuillfernInstallDir() ? L"InstallDir_QF" : L"InstallDir";
        // Noted before the library is asked, so the place is still listed if the call throws.
        s.Looked(L"central: " + KeyText(HKEY_LOCAL_MACHINE, key, RegView::Bits32) + L": " + value + L", default value");
        const std::wstring folder = vek::GetCentralAppDir(buffer, year);
        // Separates two causes of an empty folder: the key itself cannot be opened in the 32-bit
        // view, or it opens but holds neither value. The second is assumed when KeyProblem has
        // nothing to say.
        const std::wstring problem = KeyProblem(HKEY_LOCAL_MACHINE, key, RegView::Bits32);
        s.Text(L"central", folder, problem.empty() ? L"missing: no " + std::wstring(value) + L" or default value" : problem);
        CheckFolder(s, L"central", folder);
    });
    s.Part([&] {
        s.Looked(L"local: " + KeyText(HKEY_LOCAL_MACHINE, key, RegView::Bits32) +
                 L": AppData, AppData_TS; without the key %AppData%\\Vekto\\Vek Tessary 2020");
        const std::wstring folder = vek::GetLocalAppDir(buffer, year);
        // Without the key the folder comes from %AppData%, so an empty result is put down to the
        // key being there without its values.
        s.Text(L"local", folder, L"missing: the key has no AppData or AppData_TS value");
        CheckFolder(s, L"local", folder);
    });
    s.Part([&] {
        s.Looked(L"user: " + KeyText(HKEY_CURRENT_USER, key, RegView::Bits32) + L", then " +
                 KeyText(HKEY_LOCAL_MACHINE, key, RegView::Bits32) +
                 L": AppData, AppData_<edition>; then the shell's AppData\\Vekto\\Vek Tessary 2020");
        const std::wstring folder = vek::GetUserAppDir(buffer, year);
        s.Text(L"user", folder);
        CheckFolder(s, L"user", folder);
    });
    s.End();
}

void ConfigSection(COutput& out)
{
    CReportSection s(out, L"config");
    // Opens the array before its elements, so JSON has it even if the elements fail.
    out.List(L"dir");
    struct Dir {
        const wchar_t* product;
        wchar_t* (*resolve)(wchar_t*);
        std::wstring variable;
        const wchar_t* key;
        const wchar_t* value;  // the user's setting of the folder
    };
    // The main variable's name is left empty because it depends on the edition; it is filled
    // inside the part, where a throw is caught.
    Dir dirs[] = {{L"main", vek::GetLocalConfigDir, {}, kMainProductKey, L"Config"},
                  {L"pirk", vek::GetLocalRConfigDir, L"VekPirk_2020_CFG_L", kPirkProductKey, L"ConfigR"}};
    int n = 0;
    // Taken by reference, since the part stores the variable's name in d.
    for (Dir& d : dirs) {
        // Open for one pass of the loop, so the lines written through out belong to this folder.
        // The notes go to s instead and are written by End, after both elements are closed.
        COutput::CElement element(out, L"dir", n++);
        s.Part([&] {
            if (d.variable.empty())
                d.variable = vek::AdaptToEdition(L"VekTessary_2020_CFG_L");
            // Has to be read before resolve, which may set the variable. Unset before and "D:\Cfg"
            // after gives set=1; the same value both times, or none afterwards, gives set=0.
            const auto before = Environment(d.variable);
            wchar_t buffer[260];
            // Copied out of buffer at once; the calls below work on the string.
            const std::wstring folder = d.resolve(buffer);
            const auto after = Environment(d.variable);
            out.Line(L"product", d.product);
            out.Line(L"folder", folder);
            out.Line(L"variable", d.variable);
            out.Line(L"value", after.value_or(std::wstring()));
            // The library sets the variable when the folder came from the user's settings.
            out.Line(L"set", after && after != before ? 1 : 0);
            const std::wstring product = d.product;
            s.Looked(product + L": %" + d.variable + L"%, then " + KeyText(HKEY_CURRENT_USER, d.key, RegView::Bits32) +
                     L": " + d.value + L", default value; then " + KeyText(HKEY_LOCAL_MACHINE, d.key, RegView::Bits32) +
                     L": AppData; then %AppData%; then the module's Config\\");
            // The user's setting as stored: a relative one gives a folder that moves with the
            // current directory.
            bool relative = false;
            // When the user has no such key the block is skipped and relative stays false, so the
            // folder itself is checked below.
            if (CRegKey user{OpenRegKey(HKEY_CURRENT_USER, d.key, RegView::Bits32)}) {
                std::wstring setting;
                // An absent or empty setting is not called relative; there the library goes on to
                // the next place in the looked line.
                relative = QueryRegPathText(user.Get(), d.value, setting, true) && !setting.empty() && !IsFullPath(setting);
                if (relative)
                    s.Missing(product + L" " + d.value + L" value \"" + setting + L"\" (" + RootName(HKEY_CURRENT_USER) +
                                  d.key + L")",
                              L"relative");
            }
            // A relative setting has been noted already, so the folder it led to is not checked a
            // second time.
            if (folder.empty())
                s.Missing(product + L" folder", L"missing");
            else if (!relative)
                CheckFolder(s, d.product, folder);
        });
    }
    s.End();
}

void PathVariablesSection(COutput& out, bool all)
{
    CReportSection s(out, L"path-variables");
    s.Part([&] {
        CStringArray names, paths;
        vek::BuildPathVariableTable(names, paths, 0);
        s.Looked(L"the process environment and the product's folders, filtered");
        // Counts relative paths along with absent ones, as both are of no use to a reader of the
        // table.
        int missing = 0;
        std::vector<std::wstring> problems;
        // Stops at the end of the shorter list, so a name without its path is not read.
        for (int i = 0; i < names.GetSize() && i < paths.GetSize(); ++i) {
            // A variable may name a file (a help file); only what is not there at all counts.
            const std::wstring problem = PathProblem(paths[i]);
            if (problem == L"missing" || problem == L"relative") {
                ++missing;
                problems.push_back(names[i] + L" " + paths[i] + L": " + problem);
            }
        }
        // Written in every mode, since it is all that plain lines show without --all. The hint
        // about --all is left off when the table follows anyway.
        out.Line(L"counts", std::to_wstring(names.GetSize()) + L" variables, " + std::to_wstring(missing) +
                                L" of their folders missing" + (all || out.IsJson() ? L"" : L"; report --all lists them"));
        // Most of a machine's report is this table: lines show it when asked, JSON always.
        if (all || out.IsJson()) {
            out.List(L"name", names);
            out.List(L"path", paths);
            // Each problem was kept as one text and is cut at its last ": ", because a path may
            // hold that pair too while the reason does not. "HELP C:\Vek\help: missing" gives
            // "HELP C:\Vek\help" and, two characters past the cut, "missing".
            for (const std::wstring& p : problems)
                s.Missing(p.substr(0, p.rfind(L": ")), p.substr(p.rfind(L": ") + 2));
        }
        if (names.IsEmpty())
            s.Missing(L"variables", L"missing");
    });
    s.End();
}

// Why the current product has no key: the list is empty, or its first product is of another release.
std::wstring ProductKeyProblem(const CStringArray& keys)
{
    // Must come first: keys[0] below needs at least one product.
    if (keys.IsEmpty())
        return L"missing: no product listed";
    return L"missing: the first product listed (" + keys[0] + L") is not of the working release " +
           vek::GetWorkingRelease();
}

void AcadSection(COutput& out)
{
    CReportSection s(out, L"acad");
    // Outside the parts, because the key part further down explains an empty key from this list.
    CStringArray keys;
    s.Part([&] {
        vek::ListAcadProductKeys(keys, nullptr);
        out.List(L"product", keys);
        // Both families are walked again, apart from the library's own listing, to find out which
        // keys lack what a product needs.
        for (const wchar_t* family : {L"Software\\Autodesk\\AutoCAD", L"Software\\Autodesk\\AutoCAD LT"}) {
            s.Looked(KeyText(HKEY_LOCAL_MACHINE, family, RegView::Bits64) +
                     L": release and product keys with LocaleID and ProductName");
            // Each product key the list passed over, and why.
            CRegKey familyKey(OpenRegKey(HKEY_LOCAL_MACHINE, family, RegView::Bits64));
            // An absent family gets no note, since a machine need not have both; a family found
            // just in the 32-bit view does. When nothing was listed at all, the note after the
            // loop says so.
            if (!familyKey) {
                const std::wstring problem = KeyProblem(HKEY_LOCAL_MACHINE, family, RegView::Bits64);
                // rfind from position 0 tests whether the text starts with these words.
                if (problem.rfind(L"wrong view", 0) == 0)
                    s.Missing(family, problem);
                continue;
            }
            CStringArray releases;
            // ListRegSubkeys takes the root as part of the path, unlike OpenRegKey, hence RootName
            // in front.
            ListRegSubkeys((RootName(HKEY_LOCAL_MACHINE) + family).c_str(), releases, 0, RegView::Bits64);
            for (int r = 0; r < releases.GetSize(); ++r) {
                const std::wstring release = std::wstring(family) + L"\\" + releases[r];
                CStringArray products;
                ListRegSubkeys((RootName(HKEY_LOCAL_MACHINE) + release).c_str(), products, 0, RegView::Bits64);
                for (int p = 0; p < products.GetSize(); ++p) {
                    const std::wstring product = release + L"\\" + products[p];
                    CRegKey key(OpenRegKey(HKEY_LOCAL_MACHINE, product.c_str(), RegView::Bits64));
                    std::wstring text;
                    // The first value that is absent or empty gives the reason and ends the loop,
                    // so a product has at most one note. A key that cannot be opened gives none.
                    for (const wchar_t* value : {L"LocaleID", L"ProductName"}) {
                        if (key && (QueryRegString(text, key.Get(), value) != ERROR_SUCCESS || text.empty())) {
                            s.Missing(product, std::wstring(L"skipped: no ") + value);
                            break;
                        }
                    }
                }
            }
        }
        if (keys.IsEmpty())
            s.Missing(L"products", L"missing: no product key in the 64-bit view");
    });
    s.Part([&] { s.Text(L"working-release", vek::GetWorkingRelease()); });
    std::wstring key;
    s.Part([&] {
        s.Looked(L"key: the first product listed, when it is of the working release");
        vek::GetAcadKey(key);
        // The reason is built whether or not it is needed; Text uses it just when key is empty.
        // The temporary string lives until the call returns, which is as long as the view of it is
        // used.
        s.Text(L"key", key, ProductKeyProblem(keys));
    });
    s.Part([&] {
        // The executable of the user's current product: CurProd, then CurVer twice, then its Location.
        std::wstring path = L"Software\\Autodesk", why;
        // Each value names the next subkey: with the values A, B and C, path grows from
        // Software\Autodesk to Software\Autodesk\A\B\C, the current product's key.
        for (const wchar_t* name : {L"CurProd", L"CurVer", L"CurVer"}) {
            std::wstring value;
            if (ReadRegString(value, (RootName(HKEY_CURRENT_USER) + path).c_str(), name, RegView::Bits64) !=
                    ERROR_SUCCESS ||
                value.empty()) {
                // path is the key reached so far, so the reason tells at which step the chain
                // broke.
                why = L"missing: no " + std::wstring(name) + L" in " + RootName(HKEY_CURRENT_USER) + path;
                break;
            }
            path += L"\\" + value;
        }
        s.Looked(L"exe: " + RootName(HKEY_CURRENT_USER) + L"Software\\Autodesk CurProd, CurVer, CurVer; then the "
                 L"product key's Location in the 64-bit view");
        // Only a complete chain gives a product key, and the same path is then read under
        // HKEY_LOCAL_MACHINE. A broken chain keeps its earlier reason.
        if (why.empty()) {
            std::wstring location;
            if (ReadRegString(location, (RootName(HKEY_LOCAL_MACHINE) + path).c_str(), L"Location", RegView::Bits64) !=
                    ERROR_SUCCESS ||
                location.empty())
                why = L"missing: no Location in " + KeyText(HKEY_LOCAL_MACHINE, path, RegView::Bits64);
        }
        std::wstring exe;
        // Asked even when the chain above is broken: the walk does not decide the answer, it
        // explains an empty one.
        vek::GetAcadExe(exe);
        s.Text(L"exe", exe, why.empty() ? L"missing" : why);
        if (!exe.empty()) {
            // A path the library did give is checked on the disk as a file, because the registry
            // may name a program that is no longer there.
            const std::wstring problem = PathProblem(exe, true);
            if (!problem.empty())
                s.Missing(L"exe " + exe, problem);
        }
        std::wstring folder;
        vek::GetAcadDir(folder);
        // The folder gets the same reason as the executable, as its absence is put down to the
        // same chain.
        s.Text(L"folder", folder, why.empty() ? L"missing" : why);
        CheckFolder(s, L"folder", folder);
    });
    s.End();
}

void InstallationsSection(COutput& out)
{
    CReportSection s(out, L"installations");
    s.Part([&] {
        // The CUIx module and the product's own CUIx files lie beside the library's module.
        const std::wstring own = vek::GetOwnModuleFolder();
        // Pairs a file with what the reader has to do without when it is not there.
        struct Beside {
            const wchar_t* file;
            const wchar_t* without;
        };
        for (const Beside& b : {Beside{L"menpack.dll", L"no CUIx file can be read"},
                                Beside{L"_VekTessary.cuix", L"the product's ribbon tabs are not known"},
                                Beside{L"_VekTessary_.cuix", L"installations 2020 1 ... gives 0: no product workspaces"}}) {
            // Joined without a separator, so the module folder has to end with one.
            const std::wstring path = own + b.file;
            s.Looked(path);
            const std::wstring problem = PathProblem(path, true);
            if (!problem.empty())
                s.Missing(path, problem + L": " + b.without);
        }
        // Declared before infos, so it exists while the collection is filled and is destroyed
        // after it.
        CComForCommand com;
        vek::CAutoCADInfos infos;
        s.Looked(L"the product keys of the working release " + vek::GetWorkingRelease() +
                 L" and the user's profiles of each");
        // Fill has to run before WriteInstallations, which writes what it collected.
        out.Line(L"result", infos.Fill(0, 0));
        WriteInstallations(out, infos);
        // The product keys the collection passed over: an installation needs its Acad.exe.
        const std::wstring release = L"Software\\Autodesk\\AutoCAD\\" + vek::GetWorkingRelease();
        CStringArray products;
        ListRegSubkeys((RootName(HKEY_LOCAL_MACHINE) + release).c_str(), products, 0, RegView::Bits64);
        for (int p = 0; p < products.GetSize(); ++p) {
            const std::wstring key = RootName(HKEY_LOCAL_MACHINE) + release + L"\\" + products[p];
            std::wstring name, location;
            // The results of the reads are not tested; a name or location still empty afterwards
            // is taken as a value that is not there.
            ReadRegString(name, key.c_str(), L"ProductName", RegView::Bits64);
            ReadRegString(location, key.c_str(), L"AcadLocation", RegView::Bits64);
            // The tests run in order and the first that applies gives the note, so a key without
            // ProductName is not also reported for its location. A product that passes all three
            // gets no note.
            if (name.empty())
                s.Missing(release + L"\\" + products[p], L"skipped: no ProductName");
            else if (location.empty())
                s.Missing(release + L"\\" + products[p], L"skipped: no AcadLocation");
            else if (!PathProblem(location + L"\\Acad.exe", true).empty())
                s.Missing(release + L"\\" + products[p], L"skipped: no " + location + L"\\Acad.exe");
        }
        for (int i = 0; i < infos.GetSize(); ++i) {
            const CAutoCADInfo& info = infos[i];
            const std::wstring at = L"info[" + std::to_wstring(i) + L"]";
            // An entry with no executable path at all gets no note from this test.
            if (!info.m_AcadExe.empty() && !PathProblem(info.m_AcadExe, true).empty())
                s.Missing(at + L" " + info.m_AcadExe, PathProblem(info.m_AcadExe, true));
            // A profile is kept only when its menu file (MenuFile plus .cuix) could be read.
            CStringArray profiles;
            // Lists every profile the user has under this product, to compare with those the
            // library kept; the difference is what it passed over. m_ProductKey holds no root, so
            // the name of one goes in front.
            const std::wstring user = RootName(HKEY_CURRENT_USER) + info.m_ProductKey + L"\\Profiles";
            ListRegSubkeys(user.c_str(), profiles, 0, RegView::Bits64);
            for (int j = 0; j < profiles.GetSize(); ++j) {
                // The search stops at the first kept profile of the same name, and such a profile
                // needs no explanation.
                bool kept = false;
                for (int k = 0; k < info.m_Profiles.GetSize() && !kept; ++k)
                    kept = info.m_Profiles[k].m_Name == profiles[j];
                if (kept)
                    continue;
                std::wstring menu;
                ReadRegString(menu, (user + L"\\" + profiles[j] + L"\\General Configuration").c_str(), L"MenuFile",
                              RegView::Bits64);
                const std::wstring what = at + L" profile " + profiles[j];
                // Without a menu name there is no file to test, so the reason is complete here.
                if (menu.empty()) {
                    s.Missing(what, L"skipped: no MenuFile");
                    continue;
                }
                // MenuFile is stored without its extension: "C:\Menus\main" is tested as
                // "C:\Menus\main.cuix". If that file is there and the profile was still not kept,
                // the reason left is that no package could be read from it.
                const std::wstring problem = PathProblem(menu + L".cuix", true);
                s.Missing(what + L" menu " + menu + L".cuix",
                          L"skipped: " + (problem.empty() ? std::wstring(L"no CUIx package could be read") : problem));
            }
        }
        if (infos.GetSize() == 0)
            s.Missing(L"installations", L"missing: no AutoCAD product of " + vek::GetWorkingRelease() + L" with its Acad.exe");
    });
    s.End();
}

void SupportPathSection(COutput& out)
{
    CReportSection s(out, L"support-path");
    s.Part([&] {
        // Read first, because both the looked line and the reason for an empty path depend on
        // whether there is a current profile.
        std::wstring profile;
        vek::GetAcadProfileKey(profile);
        s.Looked(profile.empty() ? std::wstring(L"the current profile's key: none")
                                 : KeyText(HKEY_CURRENT_USER, profile + L"\\General", RegView::Bits64) + L": ACAD");
        CStringArray paths;
        // The call fills paths while the result line is written, so the list has to follow.
        out.Line(L"result", vek::GetAcadSupportPath(paths, 0));
        out.List(L"path", paths);
        // The index in a note is that of the path line it speaks of: a note on path[2] is about
        // the third folder.
        for (int i = 0; i < paths.GetSize(); ++i) {
            const std::wstring problem = PathProblem(paths[i]);
            if (!problem.empty())
                s.Missing(L"path[" + std::to_wstring(i) + L"] " + paths[i], problem);
        }
        // Without a profile there is no key to read; with one, the ACAD value is what is missing.
        if (paths.IsEmpty())
            s.Missing(L"support path", profile.empty() ? L"missing: no current profile" : L"missing: no ACAD value");
    });
    s.End();
}

}  // namespace

int Report(COutput& out, const Args& a)
{
    // --all counts only as the single argument; with anything beside it the call is refused.
    const bool all = a.size() == 1 && std::wstring_view(a[0]) == L"--all";
    // Refused before a section is opened, so a wrong call leaves no partial report.
    if ((a.size() != 0 && !all) || !a.central.empty())
        return 2;
    // Each section opens and closes itself, and a part that throws does not stop the next. The
    // order still matters in one place: ConfigSection may set variables in this process's
    // environment, and PathVariablesSection builds its table from that environment afterwards.
    EditionSection(out);
    FoldersSection(out);
    ConfigSection(out);
    PathVariablesSection(out, all);
    AcadSection(out);
    InstallationsSection(out);
    SupportPathSection(out);
    // Things not found are the content of the report, not a failure of the command, so the return
    // value does not reflect them.
    return 0;
}

}  // namespace vek::tools
