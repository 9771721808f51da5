// CCfgReader: a configuration store of sections with key=value entries, kept as text lines with
// sorted indices, loaded from a registry key (with all its subkeys) or from a text file.
#pragma once

#include "framework/Array.h"
#include "platform/Export.h"
#include "platform/TextFile.h"
#include "platform/Win.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

struct RegReadBuffers;
class CfgSortKeys;

class VEK_API CCfgReader : public CObject {
    VEK_DECLARE_RUNTIME_CLASS()

public:
    // The registry type's bit that asks for the 64-bit registry view.
    static constexpr int kView64 = 0x100;
    static constexpr int kDefaultTimeout = 5000;

    CCfgReader();
    // Constructs and loads; path may be null. registryType: 0, or 257 for the 64-bit view.
    CCfgReader(const wchar_t* path, int registryType);
    ~CCfgReader() override;

    CCfgReader(const CCfgReader&) = delete;
    CCfgReader& operator=(const CCfgReader&) = delete;

    // Loads from path (null or empty: reload from m_File); gives m_IsInit.
    int Load(const wchar_t* path = nullptr);
    // Empties lines and index; keeps the value types, path, encoding and central store. Gives 0.
    int Clear();
    // Indexes m_Data anew (rewriting headers and simple lists); gives m_IsInit.
    int BuildIndex();
    // The text of lines as written: CR LF after each, outer empty lines dropped, runs of empty
    // lines folded. Gives its length; 0 (nothing to write) and -1 (failure) leave text unchanged.
    static int JoinLines(const CStringArray& lines, std::wstring& text);

    // 1 when found (or when the section exists and def is given); see the contract in the source.
    int GetValue(std::wstring& out, const wchar_t* section, const wchar_t* key, const wchar_t* def = nullptr);
    // Appends the section's entries in file order (and the central chain's when central == 1).
    int GetSection(CStringArray& keys, CStringArray& values, const wchar_t* section, int central = 1);
    // The n-th section in file order, then the central chain's sections this store lacks.
    int GetSectionName(std::wstring& out, int n);

    // Registry storage.
    int LoadRegistry();
    int ReadRegistryKey(HKEY key, std::wstring& path, CStringArray& lines);
    int SetValueType(const wchar_t* section, const wchar_t* name, std::uint32_t type);
    std::uint32_t GetValueType(const wchar_t* section, const wchar_t* name);

    int SaveRegistry();
    int WriteRegistrySection(HKEY key, const wchar_t* section, const CStringArray& keys, const CStringArray& values);
    // The bytes of a hexadecimal text; empty for an empty or odd-length text.
    static std::vector<BYTE> HexToBytes(std::wstring_view hex);
    // Turns a "REGEDIT4" export into store lines; 1 when converted, 0 (text unchanged) otherwise.
    static int ConvertRegedit4(std::wstring& text);

    // File storage.
    int LoadFile();
    // Splits text into trimmed lines at carriage returns, appends them and indexes; 0 for no text.
    int ParseText(const wchar_t* text);
    // The same for a text of this length, zero characters included.
    int ParseText(std::wstring_view text);
    // Writes a changed store back (file or registry); 1 also when nothing needed writing.
    int Save();

    // Central chain. The central store is owned: destroyed with this store, by Delete, and here.
    int SetCentral(CCfgReader* central);
    int SetCentral(CCfgReader* central, int destroyPrevious);

    // Typed values and writing. flagMode 1 reads and writes "True"/"False".
    int GetIntValue(int& out, const wchar_t* section, const wchar_t* key, int def, int flagMode);
    int SetValue(const wchar_t* section, const wchar_t* key, const wchar_t* value);
    int SetIntValue(const wchar_t* section, const wchar_t* key, int value, int flagMode);
    // The line of key's entry in section, created when missing; -1 for an empty section name.
    int AddEntry(const wchar_t* section, const wchar_t* key);
    // Moves every stored line position >= first by amount.
    void ShiftLineIndices(std::uint32_t first, int amount);

    // Drawing storage: a store marked with SetSaveToDrawing(1) hands its text to the product
    // module's "WriteConfigurationToDrawing" whenever a save finds it changed.
    int SetSaveToDrawing(int value) noexcept;
    int WriteToDrawing();
    // The configuration name of a path: its file name without a configuration extension, upper case.
    static std::wstring MakeDrawingConfigName(const wchar_t* path);

    // Path variables in values of the folder list store; form 1 = expanded, 0 = portable.
    void ResolveValuePath(std::wstring& value, int form);
    // The portable and the expanded form of path; 0 (expanded emptied, portable untouched) for no path.
    static int GetPathWithoutVars(std::wstring& portable, std::wstring& expanded, const wchar_t* path, int tableChoice);

    // Destroys the central store and clears; m_File stays.
    void Delete();
    // The text's characters, or null for an empty text.
    static const wchar_t* Str(const std::wstring& text) noexcept;

    int GetSortedKeyArray(CStringArray*& keys);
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
    int IsInit() const noexcept;
    int IsLocked() const noexcept;
    int SetReadOnly(int value) noexcept;
    int SetRegistryType(int value) noexcept;
    int SetTimeout(int value) noexcept;

private:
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
    // AddEntry without settling: position receives a stored position (possibly kPendingLine | n).
    int AddLine(std::wstring_view section, std::wstring_view key, std::uint32_t& position);
    // Reserves what Settle needs for extraPending more inserted lines and extraLines appended ones.
    void ReserveSettle(std::size_t extraPending, std::size_t extraLines);
    int ReadOpenKey(HKEY key, std::wstring& path, CStringArray& lines, RegReadBuffers& buffers);
    void AddSection(std::wstring_view name, std::uint32_t line, int sortedPos);
    int RebuildKeyIndex(int n, std::wstring& out);
    // The sort keys with one key list per section; null when they could not be had (lookups then
    // compare texts directly).
    CfgSortKeys* SortKeys() noexcept;
    int FindSection(std::wstring_view name, int& pos);
    // sortKey receives the key's sort key when the section's sort keys are in use.
    int FindKey(int section, std::wstring_view key, int& pos, std::string* sortKey = nullptr);
    void InsertKey(int section, int pos, std::wstring_view key, std::uint32_t line, bool front,
                   std::string sortKey = {});
    int SetCommentValue(std::wstring_view section, std::wstring_view key, std::wstring_view value);
    int WriteFileText(const std::wstring& text);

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
};

}  // namespace vek
