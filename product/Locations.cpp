// Central, local and per-user folders of the product family, and names adapted to the edition.
#include "product/Locations.h"

#include "base/NoThrow.h"
#include "config/CfgReader.h"
#include "platform/Buffer.h"
#include "platform/Environment.h"
#include "platform/Handle.h"
#include "platform/Modules.h"
#include "platform/Once.h"
#include "platform/Path.h"
#include "platform/ProductKeys.h"
#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "product/Edition.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace vek {

namespace {

// The forms without a year get theirs from two places: GetCentralAppDir uses kCurrentYear, while
// GetLocalAppDir and GetLocalRAppDir parse the end of the product texts below. A new release year
// has to go into all three, and into the variant and pattern tables further down that spell it
// out.
constexpr int kCurrentYear = kProductYear;
constexpr wchar_t kMainProductText[] = L"Vek Tessary 2020";
constexpr wchar_t kPirkProductText[] = L"Vek Pirk 2020";

// With firstTessaryYear 2017, as both callers pass it, 2016 gives the Olm key and 2017 the main
// product key.
std::wstring MainKey(int year, int firstTessaryYear)
{
    return year >= firstTessaryYear ? MainProductKey(year) : OlmProductKey(year);
}

// A value's text when it fits a path buffer; an empty one, or one of 260 characters or more (which
// would be handed out cut), counts as missing, so that the next value or fallback is asked.
bool ReadPathValue(HKEY key, const wchar_t* name, std::wstring& out)
{
    // The value is read into a local, so out changes only on success and a caller can try the next
    // value name with the same string.
    std::wstring text;
    if (QueryRegString(text, key, name) != ERROR_SUCCESS || text.empty() || text.size() >= kPathChars)
        return false;
    out = std::move(text);
    return true;
}

// A folder value's text as the registry holds it: a string or expandable string unexpanded. Another
// type has no text, and like an empty text or one of 260 characters or more it counts as missing.
bool ReadStoredPathValue(HKEY key, const wchar_t* name, std::wstring& out)
{
    std::wstring text;
    if (!QueryRegPathText(key, name, text, false) || text.empty())
        return false;
    out = std::move(text);
    return true;
}

// Each Id makes a separate static buffer, so a result of one folder function survives calls of
// another. A new function needs an unused Id.
template <int Id>
wchar_t* OwnBuffer()
{
    static wchar_t buffer[kPathChars];
    return buffer;
}

// The value chosen by UsesQuillfernInstallDir comes first, then the key's default value (the null
// name). The text is returned unexpanded, and empty when the key or both values are missing.
std::wstring CentralDir(const std::wstring& keyName)
{
    CRegKey key(OpenRegKey(HKEY_LOCAL_MACHINE, keyName.c_str(), RegView::Bits32));
    if (!key)
        return {};
    std::wstring out;
    if (!ReadStoredPathValue(key.Get(), UsesQuillfernInstallDir() ? L"InstallDir_QF" : L"InstallDir", out))
        ReadStoredPathValue(key.Get(), nullptr, out);
    return out;
}

// The environment fallback applies only when the key cannot be opened. A key that opens but holds
// no usable value gives an empty folder, so relative is never used for it. A null second means
// there is just the one value name to try.
std::wstring LocalDir(const std::wstring& keyName, const wchar_t* second, const std::wstring& relative)
{
    CRegKey key(OpenRegKey(HKEY_LOCAL_MACHINE, keyName.c_str(), RegView::Bits32));
    if (key) {
        std::wstring text;
        if (ReadPathValue(key.Get(), L"AppData", text) || (second != nullptr && ReadPathValue(key.Get(), second, text)))
            return ExpandPath(text);
        return {};
    }
    std::wstring out;
    ReadEnvironmentPath(L"AppData", out);
    return JoinPath(out, relative);
}

// Parses what follows the last blank: in "Vek Tessary 2020" the blank is at 11, so the text from
// 12 on gives 2020. Without a blank, npos + 1 wraps to 0 and the whole text is parsed.
int YearOf(const wchar_t* productText)
{
    const std::wstring_view t(productText);
    return ParseLeadingInt(t.substr(t.rfind(L' ') + 1));
}

}  // namespace

wchar_t* GetCentralAppDir(wchar_t* buffer)
{
    return DeliverPath(buffer, OwnBuffer<0>(), [] { return CentralDir(MainKey(kCurrentYear, 2017)); });
}

wchar_t* GetCentralAppDir(wchar_t* buffer, int year)
{
    return DeliverPath(buffer, OwnBuffer<1>(), [year] { return CentralDir(MainKey(year, 2017)); });
}

wchar_t* GetCentralRAppDir(wchar_t* buffer, int year)
{
    return DeliverPath(buffer, OwnBuffer<2>(), [year] { return CentralDir(PirkProductKey(year)); });
}

// Forwards to the form with a year, so with a null buffer both forms hand out the same static
// buffer, unlike the two forms of GetCentralAppDir.
wchar_t* GetLocalAppDir(wchar_t* buffer) { return GetLocalAppDir(buffer, YearOf(kMainProductText)); }

wchar_t* GetLocalAppDir(wchar_t* buffer, int year)
{
    // The main product key is used for every year here; the switch to the Olm key before 2017
    // applies only to callers of MainKey.
    return DeliverPath(buffer, OwnBuffer<3>(), [year] {
        return LocalDir(MainProductKey(year), L"AppData_TS",
                        L"Vekto\\Vek Tessary " + std::to_wstring(year));
    });
}

wchar_t* GetLocalRAppDir(wchar_t* buffer) { return GetLocalRAppDir(buffer, YearOf(kPirkProductText)); }

wchar_t* GetLocalRAppDir(wchar_t* buffer, int year)
{
    return DeliverPath(buffer, OwnBuffer<4>(),
                   [year] { return LocalDir(PirkProductKey(year), nullptr, L"Vekto\\Vek Pirk " + std::to_wstring(year)); });
}

wchar_t* GetUserAppDir(wchar_t* buffer, int year)
{
    return DeliverPath(buffer, OwnBuffer<5>(), [year] {
        const std::wstring keyName = MainKey(year, 2017);
        const std::wstring second = std::wstring(L"AppData_") + EditionSuffix();
        // The user's key is asked before the machine's, and in each "AppData" before the name with
        // the edition suffix, for example "AppData_QF". Unlike in LocalDir, a key without a usable
        // value does not end the search.
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            CRegKey key(OpenRegKey(root, keyName.c_str(), RegView::Bits32));
            std::wstring text;
            if (key && (ReadPathValue(key.Get(), L"AppData", text) || ReadPathValue(key.Get(), second.c_str(), text)))
                return ExpandPath(text);
        }
        // Reached only when neither root had a value: the folder is then built below the shell's
        // AppData folder.
        std::wstring shell;
        if (GetShellFolder(L"AppData", shell) && !shell.empty())
            return shell + L"\\Vekto\\Vek Tessary " + std::to_wstring(year);
        return std::wstring();
    });
}

int UsesQuillfernInstallDir(int* flags)
{
    // These defaults are what callers get when the detection throws before setting a member. Flags
    // 1 lacks bit 2, so a setup without a usable FileInfo.txt goes on to IsQuillfernEdition.
    struct Cached {
        int result = 0;
        int flags = 1;
    };
    static COnceFlag once;
    static Cached cached;
    CallOnce(once, [] {
        NoThrow([] {
            const std::wstring exe = GetModulePath(nullptr);
            const std::wstring file = PathFileName(exe);
            if (file.size() >= 5 && EqualsOrdinalNoCase(std::wstring_view(file).substr(0, 5), L"Setup")) {
                const std::wstring info = PathFolderWithSeparator(exe) + L"FileInfo.txt";
                if (FileExists(info.c_str())) {
                    CCfgReader store(info.c_str(), CCfgReader::kProcessViewType);
                    std::wstring product;
                    if (store.GetValue(product, L"Setup Information", L"Product") && !product.empty())
                        cached.flags = ParseLeadingInt(product);
                }
                // A Product value of 3 has bit 2 set and leads to the registry; 1 does not and
                // falls through to the detected edition.
                if (cached.flags & 2) {
                    // The 32-bit product's key, in the view its installer wrote, from either library.
                    CCfgReader machine(kMainProductMachinePath, CCfgReader::kRegistry32Type);
                    int quillfern = 0;
                    machine.GetIntValue(quillfern, L"\\", L"IsQuillFern", 0, 1);
                    cached.result = quillfern;
                    // Leaves only the inner lambda, so that the detected edition does not
                    // overwrite the registry's answer.
                    return;
                }
            }
            cached.result = IsQuillfernEdition();
        });
    });
    if (flags != nullptr)
        *flags = cached.flags;
    return cached.result;
}

namespace {

// One base name and its replacement in each of the two editions. AdaptToEdition compares base with
// the whole text, case ignored, so "InstallDir" is replaced but a path containing it is not.
struct VariantRow {
    const wchar_t* base;
    const wchar_t* quillfern;
    const wchar_t* tessary;
};

constexpr VariantRow kVariants[] = {
    {L"%VekTessary_2020%", L"%VekTessary_QF_2020%", L"%VekTessary_TS_2020%"},
    {L"%VekTessary_2020_U%", L"%VekTessary_QF_2020_U%", L"%VekTessary_TS_2020_U%"},
    {L"%VekTessary_HELP%", L"%VekTessary_QF_HELP%", L"%VekTessary_TS_HELP%"},
    {L"InstallDir", L"InstallDir_QF", L"InstallDir_TS"},
    {L"ConfigCfg", L"ConfigCfg_QF", L"ConfigCfg_TS"},
    {L"Config", L"Config_QF", L"Config_TS"},
    {L"VekTessary_2020_CFG", L"VekTessary_QF_2020_CFG", L"VekTessary_TS_2020_CFG"},
    {L"VekTessary_2020_CFG_C", L"VekTessary_QF_2020_CFG_C", L"VekTessary_TS_2020_CFG_C"},
    {L"VekTessary_2020_CFG_L", L"VekTessary_QF_2020_CFG_L", L"VekTessary_TS_2020_CFG_L"},
    {L"Anwender", L"Anwender_Q", L"Anwender_T"},
    {L"AnwenderMenue", L"AnwenderMenue_Q", L"AnwenderMenue_T"},
    {L"Symbole", L"Symbole_Q", L"Symbole_T"},
    {L"Vek Tessary(M).chm", L"Vek Quillfern(m).chm", L"Vek Tessary(m).chm"},
    {L"Vek Tessary.chm", L"Vek Quillfern.chm", L"Vek Tessary.chm"},
};

// Only the first chars characters of text are compared, and that many are replaced in the input.
// chars must not exceed the length of text.
struct Pattern {
    const wchar_t* text;
    std::size_t chars;
};

constexpr Pattern kCadPatterns[] = {
    {L"Vek Tessary_ExtACA 2020", 15}, {L"Vek Tessary_ExtACA 2020", 13}, {L"Vek Tessary 2020", 16},
    {L"Vek Quillfern 2020", 18},
};
// Longest first, because the first match wins: with "Vek Olm" in front, "Vek Olm(+)" would be
// matched by its 7 characters and keep a stray "(+)".
constexpr Pattern kOlmPatterns[] = {{L"Vek Olm(+)", 10}, {L"Vek Olm+", 8}, {L"Vek Olm", 7}};

bool MatchesAt(const std::wstring& text, std::size_t at, const Pattern& p)
{
    // The length test comes first, so a tail shorter than the pattern never matches and substr
    // stays in range.
    return at + p.chars <= text.size() &&
           EqualsOrdinalNoCase(std::wstring_view(text).substr(at, p.chars), std::wstring_view(p.text, p.chars));
}

// The next position of "V", or of "v" when no "V" follows.
std::size_t NextV(const std::wstring& text, std::size_t from)
{
    const std::size_t upper = text.find(L'V', from);
    return upper != std::wstring::npos ? upper : text.find(L'v', from);
}

bool StartsWithChm(const std::wstring& text, std::size_t dot)
{
    // dot is the direct result of a find, hence the npos test. Only four characters are compared,
    // so text may follow the extension.
    return dot != std::wstring::npos && EqualsOrdinalNoCase(std::wstring_view(text).substr(dot, 4), L".chm");
}

}  // namespace

// Works in up to three steps: a whole-text match in kVariants ends the work at once; otherwise
// product names inside the text are replaced, and then the plus sign is taken out of "Vek Olm+"
// help file names. The result is the caller's own string.
std::wstring& AdaptToEdition(std::wstring& text)
{
    NoThrow([&] {
        if (text.empty())
            return;
        int code = 0;
        std::wstring display;
        DetectProductEdition(&code, display);
        // A display name from the detection has priority. These fallbacks cover three codes; for
        // any other the name stays empty and the replacement loop is skipped.
        if (display.empty())
            display = code == kEditionQuillfern ? L"Vek Quillfern"
                      : code == kEditionTessary ? L"Vek Tessary"
                      : code == kEditionCad     ? L"Vek CAD"
                                                : L"";
        if (code == kEditionQuillfern || code == kEditionTessary) {
            for (const VariantRow& row : kVariants) {
                if (EqualsOrdinalNoCase(text, row.base)) {
                    text = code == kEditionQuillfern ? row.quillfern : row.tessary;
                    return;
                }
            }
        }
        // Product names inside the text become the edition's name; with no name known they stay.
        if (!display.empty()) {
            for (std::size_t at = NextV(text, 0); at != std::wstring::npos;) {
                const Pattern* hit = nullptr;
                // The CAD patterns apply only to the CAD edition and are tried before the Olm
                // ones; the !hit test keeps the first match.
                if (code == kEditionCad)
                    for (const Pattern& p : kCadPatterns)
                        if (!hit && MatchesAt(text, at, p))
                            hit = &p;
                for (const Pattern& p : kOlmPatterns)
                    if (!hit && MatchesAt(text, at, p))
                        hit = &p;
                if (hit != nullptr) {
                    text.replace(at, hit->chars, display);
                    // The search resumes behind the inserted name. A display name such as "Vek
                    // Olm+" matches a pattern itself, so resuming at its start would replace it
                    // forever.
                    at = NextV(text, at + display.size());
                } else {
                    at = NextV(text, at + 1);
                }
            }
        }
        if (text.find(L'\\') == std::wstring::npos) {
            // Turns "Vek Olm+.chm" into "Vek Olm.chm": the plus sign is at index 7. It must follow
            // the replacement above, which can itself produce the name with the plus. The first
            // dot has to begin ".chm".
            if (text.size() >= 8 && EqualsOrdinalNoCase(std::wstring_view(text).substr(0, 8), L"Vek Olm+") &&
                StartsWithChm(text, text.find(L'.')))
                text.erase(7, 1);
        } else {
            for (std::size_t slash = text.find(L'\\'); slash != std::wstring::npos; slash = text.find(L'\\', slash + 1)) {
                // The comparison needs the 4 characters of "Help" before the backslash and the 8
                // of "Vek Olm+" after it; shorter surroundings are skipped, which also keeps slash
                // - 4 from wrapping.
                if (slash < 4 || slash + 9 > text.size())
                    continue;
                if (EqualsOrdinalNoCase(std::wstring_view(text).substr(slash - 4, 13), L"Help\\Vek Olm+") &&
                    StartsWithChm(text, text.find(L'.', slash)))
                    text.erase(slash + 8, 1);
            }
        }
    });
    return text;
}

// Adapts a copy, so the caller's text is left alone. Null comes back for a null text and also when
// anything throws, so callers must be ready for it.
const wchar_t* AdaptToEdition(const wchar_t* text)
{
    if (text == nullptr)
        return nullptr;
    static COnceFlag once;
    static std::unique_ptr<std::array<std::wstring, 500>> ring;  // freed when the module unloads
    static std::atomic<unsigned> next{0};
    return NoThrow(nullptr, [&] {
        CallOnce(once, [] { ring = std::make_unique<std::array<std::wstring, 500>>(); });
        // The atomic counter gives concurrent calls different slots. Call 0 and call 500 share
        // slot 0, and the later one overwrites the text the earlier one returned; a caller that
        // keeps the result longer must copy it.
        std::wstring& slot = (*ring)[next.fetch_add(1) % 500];
        slot = text;
        AdaptToEdition(slot);
        return slot.c_str();
    });
}

}  // namespace vek
