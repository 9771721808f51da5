/* VekSupport.h: the C interface of VekSupport.dll, for any compiler and language.
 *
 * Calling convention: every function is __cdecl (VEKAPI_CALL). The library's existing C exports
 * (GetAcadDirs and the per-year families) are __cdecl already, and cdecl names stay plain, so the
 * names in the DLL, in VekSupport.def and in every compiler's import library are the same
 * ("VekCfgOpen", never "_VekCfgOpen@12"); .NET callers declare CallingConvention.Cdecl.
 *
 * Results: every function gives a VEK_RESULT; VEK_OK is 0 and the error codes have the values of
 * the Win32 error codes of the same meaning. No function throws, and no function keeps a pointer
 * the caller passed in.
 *
 * Text in: UTF-16, terminated by a zero within VEK_MAX_TEXT characters; a text without that zero
 * gives VEK_E_INVALID_ARG and is never read past VEK_MAX_TEXT characters.
 *
 * Text out: a caller buffer and a size in characters, terminator included, in and out, the way
 * RegQueryValueExW counts. On VEK_OK the buffer holds the whole text and *size its length plus
 * one. When the buffer is too small: VEK_E_MORE_DATA, *size the characters needed, and the buffer
 * (when *size was at least 1) an empty text; a cut text is never given. A null buffer with
 * *size 0 asks for the size. Nothing is ever written past the stated size.
 *
 * Lists: one style everywhere, a VekList handle with a count and get-item calls. Each item has
 * text fields (field 0 is its main text) and number fields, and may have a child list (the
 * profiles of an installation, the workspaces of a profile). A handle, not double-NUL text,
 * because items may be empty texts (an entry without a value) and records have several fields.
 *
 * Handles: opaque values from a table with generation counters; a null, closed, foreign or
 * wrong-kind handle gives VEK_E_INVALID_HANDLE. Close every handle you get. Any thread may call any
 * function; calls on one store are serialised, and the library's process-wide state (working
 * release, caches) is shared by every caller in the process. */
#ifndef VEK_SUPPORT_H
#define VEK_SUPPORT_H

#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VEKAPI_CALL __cdecl
#if defined(VEK_SUPPORT_BUILDING)
#define VEKAPI __declspec(dllexport)
#elif defined(VEK_SUPPORT_STATIC) /* the interface linked into a program of the build itself */
#define VEKAPI
#else
#define VEKAPI __declspec(dllimport)
#endif

typedef int VEK_RESULT;
typedef struct VekStoreHandle_* VekStore;
typedef struct VekListHandle_* VekList;

#define VEK_OK                  0    /* done */
#define VEK_E_NOT_FOUND         2    /* no such value, section, folder or file */
#define VEK_E_INVALID_HANDLE    6    /* null, closed, foreign or wrong-kind handle */
#define VEK_E_NO_MEMORY         8    /* out of memory; nothing changed */
#define VEK_E_INVALID_ARG       87   /* null where a pointer is needed, bad size, bad number, unterminated text */
#define VEK_E_MORE_DATA         234  /* buffer too small: *size holds the characters needed */
#define VEK_E_NO_MORE_ITEMS     259  /* item index or field outside the list */
#define VEK_E_INTERNAL          1359 /* unexpected failure inside the library */
#define VEK_E_FAILED            1627 /* the library reported failure (a save that did not write, ...) */

/* Input texts hold at most this many characters, terminator included. */
#define VEK_MAX_TEXT 32768

/* ---- lists ---- */

/* *count = the number of items. */
VEKAPI VEK_RESULT VEKAPI_CALL VekListCount(VekList list, int* count);
/* Field 0 of item index, into buffer (see "Text out"). */
VEKAPI VEK_RESULT VEKAPI_CALL VekListGetItem(VekList list, int index, wchar_t* buffer, unsigned int* size);
/* Text field of item index; VEK_E_NO_MORE_ITEMS for an index or field the item lacks. */
VEKAPI VEK_RESULT VEKAPI_CALL VekListGetField(VekList list, int index, int field, wchar_t* buffer, unsigned int* size);
/* Number field of item index; *value is untouched on failure. */
VEKAPI VEK_RESULT VEKAPI_CALL VekListGetNumber(VekList list, int index, int field, int* value);
/* A new list handle of item index's children (an empty list when it has none). */
VEKAPI VEK_RESULT VEKAPI_CALL VekListGetChildren(VekList list, int index, VekList* children);
/* Closes the handle; it is invalid afterwards. */
VEKAPI VEK_RESULT VEKAPI_CALL VekListClose(VekList list);

/* ---- configuration stores ---- */

/* Opens a store on a registry path ("HKEY_CURRENT_USER\Software\...") or a file path.
 * registryType: 0 or 1 the process's registry view, 256 or 257 the 64-bit view. A key or file
 * that does not exist yet gives an empty store that VekCfgSet and VekCfgSave can fill. */
VEKAPI VEK_RESULT VEKAPI_CALL VekCfgOpen(const wchar_t* path, int registryType, VekStore* store);
/* *loaded = 1 when the store is ready: it read its key or file, or starts empty where none is yet;
 * 0 when what the path names could not be read. */
VEKAPI VEK_RESULT VEKAPI_CALL VekCfgIsLoaded(VekStore store, int* loaded);
/* The value of key in section ("\" is a registry key's own values). defaultValue (may be null)
 * is given for a missing key of an existing section. VEK_E_NOT_FOUND (buffer emptied) otherwise. */
VEKAPI VEK_RESULT VEKAPI_CALL VekCfgGet(VekStore store, const wchar_t* section, const wchar_t* key,
                                        const wchar_t* defaultValue, wchar_t* buffer, unsigned int* size);
/* The value as a number (flagMode 1 also reads "True"/"False"); *value = defaultValue and
 * VEK_E_NOT_FOUND when the key is missing. */
VEKAPI VEK_RESULT VEKAPI_CALL VekCfgGetInt(VekStore store, const wchar_t* section, const wchar_t* key,
                                           int defaultValue, int flagMode, int* value);
/* Sets key in section to value (empty allowed); VEK_E_FAILED when the store refused. */
VEKAPI VEK_RESULT VEKAPI_CALL VekCfgSet(VekStore store, const wchar_t* section, const wchar_t* key,
                                        const wchar_t* value);
/* Sets key to a number (flagMode 1 writes "True"/"False"). */
VEKAPI VEK_RESULT VEKAPI_CALL VekCfgSetInt(VekStore store, const wchar_t* section, const wchar_t* key, int value,
                                           int flagMode);
/* The section names in file order; field 0 the name. */
VEKAPI VEK_RESULT VEKAPI_CALL VekCfgListSections(VekStore store, VekList* list);
/* A section's entries in file order (central 1 adds the central chain's); field 0 the key,
 * field 1 the value. VEK_E_NOT_FOUND when the section does not exist. */
VEKAPI VEK_RESULT VEKAPI_CALL VekCfgListEntries(VekStore store, const wchar_t* section, int central, VekList* list);
/* Writes a changed store back to its key or file. When it could not be written the store keeps its
 * values (a later save may still succeed) and the result is the system's error code of the write
 * that failed (5 access denied, 32 a file another program holds, 112 a full disk, ...), or
 * VEK_E_FAILED when there was none. */
VEKAPI VEK_RESULT VEKAPI_CALL VekCfgSave(VekStore store);
/* Closes the handle, writing a changed store back first (as the C++ destructor does). When that
 * write fails: VekCfgSave's result and the handle stays open, so nothing is lost. */
VEKAPI VEK_RESULT VEKAPI_CALL VekCfgClose(VekStore store);
/* Closes the handle without writing anything. Handles still open when the DLL unloads are
 * dropped this way (no writing under the loader lock). */
VEKAPI VEK_RESULT VEKAPI_CALL VekCfgDiscard(VekStore store);

/* ---- product ---- */

/* The detected edition: *code (0 none, 1 Olm, 2 Olm+, 3 Quillfern, 4 Tessary, 5 CAD) and its name. */
VEKAPI VEK_RESULT VEKAPI_CALL VekGetEdition(int* code, wchar_t* buffer, unsigned int* size);

#define VEK_FOLDER_CENTRAL   0 /* installation folder (GetCentralAppDir) */
#define VEK_FOLDER_CENTRAL_R 1 /* the Pirk product's installation folder (GetCentralRAppDir) */
#define VEK_FOLDER_LOCAL     2 /* per-user folder (GetLocalAppDir) */
#define VEK_FOLDER_LOCAL_R   3 /* the Pirk product's per-user folder (GetLocalRAppDir) */
#define VEK_FOLDER_USER      4 /* per-user data folder, the user's settings first (GetUserAppDir) */
/* A product folder of a year (2012 to 2024); VEK_E_NOT_FOUND (buffer emptied) when there is none. */
VEKAPI VEK_RESULT VEKAPI_CALL VekGetProductFolder(int kind, int year, wchar_t* buffer, unsigned int* size);

/* ---- path variables ---- */

/* text with every known path variable ("%VekTessary_2020%", "%APPDATA%") expanded. */
VEKAPI VEK_RESULT VEKAPI_CALL VekExpandPath(const wchar_t* text, wchar_t* buffer, unsigned int* size);
/* The portable form of a path: its longest matching folder written as its variable.
 * tableChoice 1 also uses the aliases. */
VEKAPI VEK_RESULT VEKAPI_CALL VekPortablePath(const wchar_t* path, int tableChoice, wchar_t* buffer,
                                              unsigned int* size);

/* ---- AutoCAD ---- */

/* The installed AutoCAD products' keys in the library's order; release null or "" means the
 * working release. */
VEKAPI VEK_RESULT VEKAPI_CALL VekAcadListProducts(const wchar_t* release, VekList* list);
/* The working release (an R-number, "R23.1" until changed). */
VEKAPI VEK_RESULT VEKAPI_CALL VekAcadGetWorkingRelease(wchar_t* buffer, unsigned int* size);
/* Selects the working release of a year for this process (2012 to 2022; others count as 2020). */
VEKAPI VEK_RESULT VEKAPI_CALL VekAcadSetWorkingYear(int year);
/* The R-number of a year's release ("R23.1" for 2020). */
VEKAPI VEK_RESULT VEKAPI_CALL VekAcadReleaseOfYear(int year, wchar_t* buffer, unsigned int* size);

#define VEK_ACAD_KEY         0 /* the current product's key */
#define VEK_ACAD_PROFILE_KEY 1 /* its current profile's key */
#define VEK_ACAD_EXE         2 /* its executable */
#define VEK_ACAD_DIR         3 /* its folder */
/* One of the current product's keys or places; productKey (may be null) names another product for
 * VEK_ACAD_EXE and VEK_ACAD_DIR and must be null for the keys. VEK_E_NOT_FOUND (buffer emptied)
 * when there is none. */
VEKAPI VEK_RESULT VEKAPI_CALL VekAcadGet(int what, const wchar_t* productKey, wchar_t* buffer, unsigned int* size);
/* *isLT = 1 when the current product is AutoCAD LT. */
VEKAPI VEK_RESULT VEKAPI_CALL VekAcadIsLT(int* isLT);
/* The AutoCAD folders of a year's release: five items in the order LT, AutoCAD, Architecture,
 * Electrical, Civil (empty texts for products not installed); roamable 1 gives the roaming folders.
 * VEK_E_NOT_FOUND when the year has none of them. */
VEKAPI VEK_RESULT VEKAPI_CALL VekAcadDirsOfYear(int year, int roamable, VekList* list);
/* The support folders of the current profile (allProfiles 1: of every profile of the product). */
VEKAPI VEK_RESULT VEKAPI_CALL VekAcadSupportPath(int allProfiles, VekList* list);
/* Looks a file up in the AutoCAD folder, then in the support folders; its full path. */
VEKAPI VEK_RESULT VEKAPI_CALL VekAcadFindFile(const wchar_t* name, wchar_t* buffer, unsigned int* size);

/* ---- CUIx files ---- */

/* The workspace names of a CUIx file (VEK_E_NOT_FOUND when it cannot be read). */
VEKAPI VEK_RESULT VEKAPI_CALL VekCuixWorkspaces(const wchar_t* file, VekList* list);
/* The ribbon tab ids of a workspace (null: the file's default workspace). */
VEKAPI VEK_RESULT VEKAPI_CALL VekCuixRibbonTabs(const wchar_t* file, const wchar_t* workspace, VekList* list);
/* The partial menu files a CUIx file loads. */
VEKAPI VEK_RESULT VEKAPI_CALL VekCuixPartialMenus(const wchar_t* file, VekList* list);

/* ---- installations ---- */

/* Installation items: text fields */
#define VEK_INSTALL_KEY_NAME      0
#define VEK_INSTALL_NAME          1
#define VEK_INSTALL_EXE           2
#define VEK_INSTALL_PRODUCT_KEY   3
#define VEK_INSTALL_PRODUCT_CODE  4
#define VEK_INSTALL_SERIAL_NUMBER 5
/* number field 0 of installations, profiles and workspaces: the state (-1 not determined) */
#define VEK_STATE 0
/* Profile items (the children of an installation): text fields */
#define VEK_PROFILE_NAME         0
#define VEK_PROFILE_MENU_FILE    1
#define VEK_PROFILE_CREATED_FROM 2
/* number field 1 of a profile: 1 when it is a pure AutoCAD profile */
#define VEK_PROFILE_IS_PURE 1
/* Workspace items (the children of a profile): field 0 the name. */

/* The AutoCAD installations of a year's release with the user's profiles and their workspaces.
 * productOption 1 adds the product's own profile and workspaces; withoutCuix 1 reads the
 * registry only. The working release is put back afterwards. */
VEKAPI VEK_RESULT VEKAPI_CALL VekAcadInstallations(int year, int productOption, int withoutCuix, VekList* list);

#ifdef __cplusplus
}
#endif

#endif /* VEK_SUPPORT_H */
