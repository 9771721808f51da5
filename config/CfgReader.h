// CCfgReader: a configuration store of sections with key=value entries, kept as text lines with
// sorted indices, loaded from a registry key (with all its subkeys) or from a text file.
#pragma once

#include "base/Array.h"
#include "base/Export.h"
#include "platform/TextFile.h"
#include "base/Win.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

struct RegReadBuffers;
class CfgSortKeys;

// The step of a store's work at which a failure happened.
enum class StoreStep : int { None = 0, Open = 1, Read = 2, Lock = 3, Write = 4, Replace = 5 };

// A store's last failure: its step and the system's code (0 where the failure had none).
struct StoreFailure {
    StoreStep step = StoreStep::None;
    unsigned long code = 0;
};
struct CfgChangeSet;

class VEK_API CCfgReader : public CObject {
    VEK_DECLARE_RUNTIME_CLASS()

public:
    // The registry type's bits that ask for the 64-bit and the 32-bit registry view; without them
    // (0 or 1) a key is read in the process's own view, which is the 64-bit one in a 64-bit process.
    // kView64 wins when both are set.
    static constexpr int kView64 = 0x100;
    static constexpr int kView32 = 0x200;
    // The registry types a store is made with. Its path decides whether it reads a key or a file;
    // the type names the view a key is read in. 1 marks the type as a key's (a loaded key's store
    // reports it).
    static constexpr int kProcessViewType = 0;              // a file, or a key in the process's view
    static constexpr int kRegistryBit = 1;
    static constexpr int kRegistry64Type = kRegistryBit | kView64;  // 257: AutoCAD's keys
    static constexpr int kRegistry32Type = kRegistryBit | kView32;  // 513: the product's own keys
    // The default of m_Timeout: milliseconds for which opening and replacing a file held by another
    // process are retried.
    static constexpr int kDefaultTimeout = 5000;

    CCfgReader();
    // Constructs and loads; path may be null. registryType: kProcessViewType, kRegistry64Type for
    // the 64-bit view, kRegistry32Type for the 32-bit view.
    CCfgReader(const wchar_t* path, int registryType);
    // Saves a store marked changed (m_HasChanged) or holding a set of a value as loaded (a failure is
    // ignored), then destroys the central store.
    ~CCfgReader() override;

    CCfgReader(const CCfgReader&) = delete;
    CCfgReader& operator=(const CCfgReader&) = delete;

    // Clears (the registry type stays) and loads path, which m_File keeps whatever the outcome (null or
    // empty: m_File again): the registry key it names, else the file. 1 when loaded (a key: read and indexed whole),
    // also for a path with a folder that names no file or key yet (an empty store); else 0 with the store
    // emptied, or untouched when neither path nor m_File is given.
    int Load(const wchar_t* path = nullptr);
    // Empties lines and index and resets the flags (initialised, read-only, registry type, changed), the
    // timeout and m_Original; keeps the value types, path, encoding, central store and other flags. Gives 0.
    int Clear();
    // Indexes m_Data anew (rewriting headers and simple lists); m_Original takes the lines' text as it
    // was before the rewrites, or after all of them when a simple list was found. Gives m_IsInit, which
    // it does not set; a failure empties the store (registry type kept) and gives 0.
    int BuildIndex();
    // The text of lines as written: CR LF after each, outer empty lines dropped, runs of empty
    // lines folded. Gives its length; 0 (nothing to write) and -1 (failure) leave text unchanged.
    static int JoinLines(const CStringArray& lines, std::wstring& text);

    // 1 with the entry's value in out (trimmed; path variables expanded in the folder list store).
    // Missing here: the central store's answer; without one, a missing section gives 0, out = def or
    // emptied; a missing key 1, out = def (null def: 0, out untouched). A failure gives 0, out untouched.
    int GetValue(std::wstring& out, const wchar_t* section, const wchar_t* key, const wchar_t* def = nullptr);
    // Appends the section's entries in file order (values as GetValue gives them), then, when central == 1,
    // the central chain's, keys this store also has included. 1 when anything was appended; 0 also on
    // failure, which keeps what was appended before (keys and values always of one length).
    int GetSection(CStringArray& keys, CStringArray& values, const wchar_t* section, int central = 1);
    // The n-th section name in file order, read from its header line, then (n past them) the central
    // chain's sections this store lacks. 0 when there is none: out emptied when the central chain ran out,
    // untouched otherwise (n < 0, no central store, failure). Header positions made stale through
    // Get_m_Data are found again from the lines, every header line counting, repeated ones too.
    int GetSectionName(std::wstring& out, int n);

    // Registry storage: a key and its subkeys are sections named by their paths relative to it ("\" for
    // the key itself), their values "name=text" lines: strings as they are, binary data in hexadecimal,
    // numbers in decimal, a multi-string as name, name_ArMember_1, ..., the default value as RegDefaultValue.

    // Appends m_File's key with all its subkeys to the lines, unindexed (Load clears before and indexes
    // after). 1 once the key was read; 0 when m_File names no key below a root or it cannot be opened
    // (lines untouched), and when the read failed part way (what it appended stays).
    int LoadRegistry();
    // Appends key (path empty) or its subkey path, with every subkey below, and records the value types;
    // values of other types, and subkeys whose path would reach 260 characters, are left out. 1 when a value
    // was kept; 0 also when path cannot be opened (lines untouched) and on failure, which keeps what was
    // appended and may leave path longer.
    int ReadRegistryKey(HKEY key, std::wstring& path, CStringArray& lines);
    // Records name's registry type in section (case ignored), the type SaveRegistry writes it as. 1; 0 for
    // a null text and on failure (nothing recorded).
    int SetValueType(const wchar_t* section, const wchar_t* name, std::uint32_t type);
    // The type recorded for name in section; REG_SZ when none is, for a null text and on failure.
    std::uint32_t GetValueType(const wchar_t* section, const wchar_t* name);

    // Writes every section's own entries (not the central chain's) to m_File's key, created when missing;
    // what the store lacks stays in the registry, and m_HasChanged as it is. 1 when every section with
    // entries was written (and there was one); 0 when the key cannot be had, none was written, or one
    // was not (the others are still written, and stay written). GetSaveError then gives the registry's
    // code of the first failure, 0 when there was none or it had none.
    int SaveRegistry();
    // Writes keys and values (pairs as far as both go) to section's subkey of key, created when missing, or
    // to key itself for a section starting with "\", in the recorded types; an empty number is written as
    // an empty string, binary text of odd length not at all. 1 when the registry took every value; 0 for
    // a null key or section, a subkey that cannot be had, a value it refused (the others are still
    // written), and on failure (values written before stay).
    int WriteRegistrySection(HKEY key, const wchar_t* section, const CStringArray& keys, const CStringArray& values);
    // The bytes of a hexadecimal text, a character that is no digit counting as 0; empty for an empty or
    // odd-length text and on failure.
    static std::vector<BYTE> HexToBytes(std::wstring_view hex);
    // Turns a "REGEDIT4" export into store lines; 1 when converted, 0 (text unchanged) otherwise.
    static int ConvertRegedit4(std::wstring& text);

    // File storage.
    // Reads m_File (a path with a folder; a "REGEDIT4" export is converted) and appends its lines to those
    // there (Load clears first); m_FileType takes the file's encoding. Gives m_IsInit: 1 also for a missing
    // or empty file; 0 when it cannot be read (lines untouched) and when parsing failed (store emptied).
    int LoadFile();
    // Splits text into trimmed lines at carriage returns, appends them and indexes all lines anew. Gives
    // m_IsInit, which it does not set (Load does): 0 from a store not initialised though the text was
    // indexed. 0 for no text (store untouched); a failure empties the store (registry type kept).
    int ParseText(const wchar_t* text);
    // The same for a text of this length, zero characters included.
    int ParseText(std::wstring_view text);
    // Writes the lines to m_File's key or file when they differ from m_Original (the text last loaded or
    // saved), first handing them to the drawing when so marked; with no content it leaves a key alone and
    // writes an empty file. 1 when written or unchanged; 0 for a store not initialised, a path without a
    // folder, a zero character in the text, or a failed write (m_Original stays, so a later Save retries).
    int Save();
    // The first failure of the last load or save, where it happened: opening the file or key, reading
    // it, taking the file's save lock, writing (the file untouched) or putting the written text in the
    // file's place. {None, 0} after a load or a Save that succeeded.
    StoreFailure GetLastStoreError() const noexcept;
    // GetLastStoreError's code: a save's, and for a store whose load failed, the load's.
    unsigned long GetSaveError() const noexcept;

    // Central chain: GetValue, GetSection and GetSectionName fall through to the central store for what
    // this store lacks. The central store is owned: destroyed with this store, by Delete, and here when
    // another takes its place and destroyPrevious is 1 (the one-argument form), else the caller's. Gives 1.
    int SetCentral(CCfgReader* central);
    int SetCentral(CCfgReader* central, int destroyPrevious);

    // Typed values and writing. flagMode 1 reads and writes "True"/"False".
    // GetValue's answer as a number in out (flagMode 1: "True", "False" or a number, as 1 or 0); def for an
    // empty or missing value or "_Null" (flagMode 1: a def other than 1 counts as 0). 1 also for a key
    // missing in an existing section; 0 for a missing section and on failure. out is always written.
    int GetIntValue(int& out, const wchar_t* section, const wchar_t* key, int def, int flagMode);
    // Sets key's value in section (in the folder list store in portable form), creating the section or
    // entry when missing; a comment key (";;", "//") is first looked for as a line. 1 also, nothing changed,
    // when GetValue (central chain included) already gives the value; when the store's own entry gives
    // it, the next save still writes it. 0 for an empty section or key; in a
    // file store for what the file would not read back (line breaks, "]" or outer blanks in the section and, unless it is
    // a comment key, a key with "=", a leading "[" or outer blanks); and on failure, the store then as it
    // was.
    int SetValue(const wchar_t* section, const wchar_t* key, const wchar_t* value);
    // SetValue with value in decimal, or (flagMode 1) "True" for non-zero and "False" for 0.
    int SetIntValue(const wchar_t* section, const wchar_t* key, int value, int flagMode);
    // The line of key's entry in section, created when missing: right after an existing section's header,
    // else in a new section at the end. -1 for an empty section or key and on failure.
    int AddEntry(const wchar_t* section, const wchar_t* key);
    // Removes every entry of key in section (DeleteValue), or the section's headers with every line under
    // them (DeleteSection), names compared as lookups compare them; the next save takes them out of the
    // file too. 1 when lines were removed, 0 when there were none (store unchanged), -1 for an empty
    // name and on failure (store as it was).
    int DeleteValue(const wchar_t* section, const wchar_t* key);
    int DeleteSection(const wchar_t* section);
    // Moves every stored line position >= first by amount (pending inserts settled first), for callers that
    // inserted or removed lines through Get_m_Data; the lines themselves are not touched.
    void ShiftLineIndices(std::uint32_t first, int amount);

    // Drawing storage: a store marked with SetSaveToDrawing(1) hands its text to the product
    // module's "WriteConfigurationToDrawing" whenever a save finds it changed. Gives the previous mark.
    int SetSaveToDrawing(int value) noexcept;
    // Hands the non-empty lines before the first comment line to the product module, under m_File's
    // configuration name. Gives the module's answer; 0 without its export, without m_File, and on failure.
    int WriteToDrawing();
    // The configuration name of a path: its file name without a configuration extension (.dat, .def, .cfg,
    // .ini, .txt), upper case; empty for no path and on failure.
    static std::wstring MakeDrawingConfigName(const wchar_t* path);

    // Path variables in values of the folder list store (m_File named Ordner.ini, decided at the first call
    // and kept in m_HasVarPath); form 1 = expanded, 0 = portable. value stays as it is in any other store,
    // without a resolver, and when resolving fails. May throw.
    void ResolveValuePath(std::wstring& value, int form);
    // The portable and the expanded form of path: the resolver's answer for a path with "%"; else path is
    // copied to expanded, portable untouched, and 1. 0 (expanded emptied, portable untouched) for no path,
    // and 0 on failure.
    static int GetPathWithoutVars(std::wstring& portable, std::wstring& expanded, const wchar_t* path, int tableChoice);

    // Destroys the central store and clears, dropping unsaved changes (the destructor will not save them);
    // m_File stays.
    void Delete();
    // The text's characters, or null for an empty text.
    static const wchar_t* Str(const std::wstring& text) noexcept;

    // Points keys at the sorted section names (as Get_m_KeyStrings does); 0, keys untouched, for a store
    // not initialised.
    int GetSortedKeyArray(CStringArray*& keys);
    // References to the members, for callers that work on them directly. Those handing out the lines or
    // the index settle pending inserts first; once the section names or key lists were handed out, searches
    // check each text they reach, as callers may rename. Lines changed here leave the index as it was
    // (BuildIndex, or ShiftLineIndices for inserted or removed lines). GetDataArray is Get_m_Data.
    CStringArray& GetDataArray() noexcept;
    CStringArray& Get_m_Data() noexcept;
    CCfgReader* Get_m_Central() const noexcept;
    std::wstring& Get_m_File() noexcept;
    TextFileType::Type& Get_m_FileType() noexcept;
    int& Get_m_HasChanged() noexcept;
    int& Get_m_HasVarPath() noexcept;
    int& Get_m_IsInit() noexcept;
    int& Get_m_IsLocked() noexcept;
    int& Get_m_IsRegistry() noexcept;
    int& Get_m_IsSavedInDrawing() noexcept;
    CDWordArray& Get_m_KeyIndex() noexcept;
    CDWordArray& Get_m_KeySortedIndex() noexcept;
    CStringArray& Get_m_KeyStrings() noexcept;
    std::wstring& Get_m_Original() noexcept;
    int& Get_m_ReadOnly() noexcept;
    int& Get_m_Timeout() noexcept;
    CDWordArray& Get_m_Types() noexcept;
    CStringArray& Get_m_TypesIndex() noexcept;
    COwnedArray<CDWordArray>& Get_m_VariablesIndexArrays() noexcept;
    COwnedArray<CDWordArray>& Get_m_VariablesSortedIndexArrays() noexcept;
    COwnedArray<CStringArray>& Get_m_VariablesStringArrays() noexcept;
    // IsInit: set by a load that succeeded; Save writes only an initialised store. The locked and read-only
    // flags are kept for callers; the store itself never acts on them (Save writes a read-only store too).
    int IsInit() const noexcept;
    int IsLocked() const noexcept;
    // Set the member and give its previous value. Load resets read-only and timeout (Clear), not the
    // registry type (0 or 1, with kView64 or kView32 for a view); the timeout is in milliseconds.
    int SetReadOnly(int value) noexcept;
    int SetRegistryType(int value) noexcept;
    int SetTimeout(int value) noexcept;

private:
    // Clear with the registry type kept, as every failed load leaves the store. Gives 0.
    int ClearKeepingType();
    // Empties the key and variable index lists (the lines and sort keys stay).
    void ClearIndexLists();
    // Marks a stored position that names a line inserted since the last Settle (its number there).
    static constexpr std::uint32_t kPendingLine = 0x80000000u;
    struct PendingLine {
        std::uint32_t anchor;  // the settled line it goes before
        std::wstring text;
    };

    // Puts the lines inserted since the last call into m_Data and every stored position in one
    // pass. Room for it was reserved when they were inserted, so it cannot fail.
    void Settle() noexcept;
    // The line at a stored position, settled or not; null for a position outside the lines.
    std::wstring* LineAt(std::uint32_t p) noexcept;
    // AddEntry without settling: position receives a stored position (possibly kPendingLine | n). A
    // new entry's line is "key=", or with a value SetValue's line for it. 1 when added, 0 when the
    // entry exists (nothing changed), -1 for an empty section or key, a header position past the lines
    // or no room for another waiting line; an exception leaves the store as it was.
    int AddLine(std::wstring_view section, std::wstring_view key, std::uint32_t& position,
                std::optional<std::wstring_view> value = std::nullopt);
    // Reserves what Settle needs for extraPending more inserted lines and extraLines appended ones.
    void ReserveSettle(std::size_t extraPending, std::size_t extraLines);
    // LoadRegistry's work, letting a failure out: 1 read, 0 when m_File names no key or it cannot be opened.
    int AppendRegistryKey();
    int ReadOpenKey(HKEY key, std::wstring& path, CStringArray& lines, RegReadBuffers& buffers);
    // Changes every index list or, on an exception, none; true when the sort keys took the name too.
    bool AddSection(std::wstring_view name, std::uint32_t line, int sortedPos);
    // Takes the section AddSection just put at sortedPos out again, with its index lists (and its
    // sort key when AddSection said it added one).
    void RemoveSectionAt(int sortedPos, bool withSortKeys) noexcept;
    int RebuildKeyIndex(int n, std::wstring& out);
    // The sort keys with one key list per section; null when they could not be had (lookups then
    // compare texts directly).
    CfgSortKeys* SortKeys() noexcept;
    int FindSection(std::wstring_view name, int& pos);
    // sortKey receives the key's sort key when the section's sort keys are in use.
    int FindKey(int section, std::wstring_view key, int& pos, std::string* sortKey = nullptr);
    // Changes every list of the section or, on an exception, none.
    void InsertKey(int section, int pos, std::wstring_view key, std::uint32_t line, bool front,
                   std::string sortKey = {});
    int SetCommentValue(std::wstring_view section, std::wstring_view key, std::wstring_view value);
    // DeleteValue (key given) and DeleteSection (no key).
    int RemoveLines(std::wstring_view section, const std::wstring_view* key);
    // Appends to changes a set of each entry a caller set to the value the store held already
    // (m_SetAsLoaded), with the line the store holds for it now; entries gone since are left out.
    void AddSetsAsLoaded(CfgChangeSet& changes);
    // Writes text to m_File: whole when it is to replace everything, else the changes since
    // m_Original applied to what the file holds now, under the file's save lock. Once the file holds
    // it, text becomes m_Original (taken over, not copied); after a failure text is as it was.
    int WriteFileText(std::wstring& text, bool whole);
    // The registry part of Save: writes the values whose entries changed or came since m_Original,
    // leaving every other value as it is (also those whose entries went).
    int SaveRegistryChanges(const std::wstring& text);

    TextFileType::Type m_FileType;
    CStringArray m_Data;
    CDWordArray m_KeySortedIndex;
    CDWordArray m_KeyIndex;
    CStringArray m_KeyStrings;
    COwnedArray<CDWordArray> m_VariablesSortedIndexArrays;
    COwnedArray<CDWordArray> m_VariablesIndexArrays;
    COwnedArray<CStringArray> m_VariablesStringArrays;
    CStringArray m_TypesIndex;
    CDWordArray m_Types;
    int m_IsInit;
    int m_ReadOnly;
    int m_IsRegistry;
    int m_HasChanged;
    int m_IsSavedInDrawing;
    std::wstring m_File;
    int m_Timeout;
    std::wstring m_Original;
    CCfgReader* m_Central;
    int m_IsLocked;
    int m_HasVarPath;

    // Sort keys of the section names and of each section's keys, parallel to m_KeyStrings and
    // m_VariablesStringArrays; a key whose text a caller changed through the exported arrays is
    // made again when a search reaches it.
    std::unique_ptr<CfgSortKeys> m_SortKeys;
    // New keys of existing sections wait here, so that a run of inserts does not move every later
    // line each time; every operation that hands out or reads the arrays settles them first.
    std::vector<PendingLine> m_Pending;
    std::vector<std::uint32_t> m_SettleOrder;
    StoreFailure m_LastFailure;
    // Keeps the first failure of a load or save; gives 0.
    int NoteFailure(StoreStep step, unsigned long code) noexcept;
    // Entries (section, key) a caller set to the value they held: the next save writes them.
    std::vector<std::pair<std::wstring, std::wstring>> m_SetAsLoaded;
};

}  // namespace vek
