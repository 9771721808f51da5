// AutoCAD's own registry entries: installed products in the library's order, the working
// release, and the current product's keys, executable and folder. Everything is read in the
// 64-bit registry view.
#pragma once

#include "base/Array.h"
#include "base/Export.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vek {

// Each fills out and gives a pointer to its text (valid while out is unchanged); out is emptied
// when there is none or anything fails, and the pointer then points to that empty text.
// GetAcadExe and GetAcadDir answer "where is AutoCAD" for one product: the user's current choice
// (CurProd and CurVer under the user's Software\Autodesk), or the product key given, through its
// "Location". Use them for the AutoCAD the user works with. For every installation of one release
// by flavour use GetAcadDirs of acad/AcadDirs.h; for the user's roaming folder of the current
// product, GetAutoCADAppDataDir of product/Legacy.h.
VEK_API const wchar_t* GetAcadKey(std::wstring& out);
VEK_API const wchar_t* GetAcadProfileKey(std::wstring& out);
VEK_API const wchar_t* GetAcadExe(std::wstring& out);
VEK_API const wchar_t* GetAcadExe(std::wstring& out, const wchar_t* productKey);
VEK_API const wchar_t* GetAcadDir(std::wstring& out);
VEK_API const wchar_t* GetAcadDir(std::wstring& out, const wchar_t* productKey);
// 1 when the current product's profile key names an AutoCAD LT; 0 otherwise and on any failure.
VEK_API int IsAutoCADLT();

// The process-wide working release (an R-number, "R23.1" until changed).
std::wstring& GetWorkingRelease();

// The installed products ("Software\Autodesk\{family}\{release}\{product}"): the user's current
// product of release (null or empty: the working release) first, then that release's other
// AutoCAD products, then all others by sort key. 1 when any is listed.
int ListAcadProductKeys(CStringArray& out, const wchar_t* release);
// One entry of the product list with the values read from its key in the same visit.
struct AcadProductEntry {
    std::wstring key;         // "Software\Autodesk\{family}\{release}\{product}"
    std::wstring name;        // "ProductName"
    std::wstring location;    // "Location", else "AcadLocation", each only below 260 characters
    std::wstring upiRelease;  // "UPIRELEASE", empty when missing
};
// ListAcadProductKeys with each key's values; details adds the location and release values.
int ListAcadProducts(std::vector<AcadProductEntry>& out, const wchar_t* release, bool details);

// The text whose order is the product list's order.
std::wstring MakeProductSortKey(const wchar_t* releaseKeyPath, const wchar_t* productName, int autocadLT);
// The current product of the working release, its profile key and profile name.
int GetCurrentProductKeys(std::wstring& productKey, std::wstring& profileKey, std::wstring& profileName);

// path with each existing component in the spelling the file system keeps. The result's length;
// 0 when it does not fit size characters (terminator included); the needed size without buffer.
int NormalizePathSpelling(const wchar_t* path, wchar_t* buffer, int size);

// NormalizePathSpelling for many paths in one call: each folder's spelling is looked up once.
class PathSpellings {
public:
    int Normalize(const wchar_t* path, wchar_t* buffer, int size);

private:
    std::unordered_map<std::wstring, std::optional<std::wstring>> m_Found;
};

}  // namespace vek
