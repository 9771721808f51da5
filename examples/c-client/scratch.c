/*
 * Prepares and clears the client's test data. ScratchCreate first removes what an earlier run
 * left, then writes the configuration file, builds the CUIx package as a ZIP archive in memory and
 * fills the registry key. It stops at the first step that fails and leaves the finished steps in
 * place, so the caller has to run ScratchRemove in that case too.
 */
#include "scratch.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string.h>

static const char kWorkspaces[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<WorkspaceRoot>"
    "<Workspace><Name>Vek Zeichnen</Name><WSRibbonRoot>"
    "<WSRibbonTabSourceReference MenuGroup=\"_VekTessary\" TabId=\"T1\"/>"
    "<WSRibbonTabSourceReference MenuGroup=\"_VekTessary\" TabId=\"T2\"/>"
    "</WSRibbonRoot></Workspace>"
    "<Workspace><Name>Zeichnen</Name></Workspace>"
    "</WorkspaceRoot>";
static const char kHeader[] =
    "<CustSection><Header><CommonConfiguration><CommonItems>"
    "<PartialMenuFile>acetmain.cuix</PartialMenuFile>"
    "<PartialMenuFile>vek.cuix</PartialMenuFile>"
    "</CommonItems></CommonConfiguration></Header></CustSection>";
static const char kConfig[] = "[Settings]\r\nName=Client\r\nCount=7\r\n";

static unsigned long Crc32(const unsigned char* data, size_t n)
{
    /* The CRC-32 that ZIP uses starts with all bits set and is inverted at the end. */
    unsigned long crc = 0xFFFFFFFFul;
    size_t i;
    int k;
    for (i = 0; i < n; ++i) {
        crc ^= data[i];
        /* One bit per round: 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so
           the polynomial is mixed in only for a set bit, without a branch. */
        for (k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320ul & (0ul - (crc & 1ul)));
    }
    return crc ^ 0xFFFFFFFFul;
}

static void Put16(unsigned char* p, unsigned v) { p[0] = (unsigned char)v; p[1] = (unsigned char)(v >> 8); }
/* ZIP fields are little-endian: 0x04034b50 becomes the bytes 50 4B 03 04. */
static void Put32(unsigned char* p, unsigned long v)
{
    Put16(p, (unsigned)(v & 0xFFFF));
    Put16(p + 2, (unsigned)(v >> 16));
}

static int WriteAll(const wchar_t* path, const void* bytes, DWORD n)
{
    DWORD written = 0;
    HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    int ok;
    if (f == INVALID_HANDLE_VALUE)
        return 0;
    /* A short write counts as a failure, and the handle is closed either way. */
    ok = WriteFile(f, bytes, n, &written, NULL) && written == n;
    CloseHandle(f);
    return ok;
}

/* A ZIP archive with two stored entries. */
static int WriteCuix(const wchar_t* path)
{
    /* The whole archive has to fit in here: headers, names and XML of both entries, the central
       directory and the end record. */
    static unsigned char zip[4096];
    const char* names[2] = {"WorkspaceRoot.cui", "Header.cui"};
    const char* data[2] = {kWorkspaces, kHeader};
    unsigned long offsets[2];
    size_t p = 0, dir;
    int i;
    for (i = 0; i < 2; ++i) {
        size_t nameLen = strlen(names[i]), dataLen = strlen(data[i]);
        unsigned long crc = Crc32((const unsigned char*)data[i], dataLen);
        /* The directory entry written below must point back to this local header. */
        offsets[i] = (unsigned long)p;
        /* The fields left at zero matter as well: method 0 means stored, which is why both sizes
           below are the same. */
        memset(zip + p, 0, 30);
        Put32(zip + p, 0x04034b50ul);
        Put16(zip + p + 4, 20);
        Put32(zip + p + 14, crc);
        Put32(zip + p + 18, (unsigned long)dataLen);
        Put32(zip + p + 22, (unsigned long)dataLen);
        Put16(zip + p + 26, (unsigned)nameLen);
        memcpy(zip + p + 30, names[i], nameLen);
        memcpy(zip + p + 30 + nameLen, data[i], dataLen);
        p += 30 + nameLen + dataLen;
    }
    /* The central directory starts here; the end record needs this offset and the length p - dir. */
    dir = p;
    for (i = 0; i < 2; ++i) {
        size_t nameLen = strlen(names[i]), dataLen = strlen(data[i]);
        memset(zip + p, 0, 46);
        Put32(zip + p, 0x02014b50ul);
        Put16(zip + p + 4, 20);
        Put16(zip + p + 6, 20);
        Put32(zip + p + 16, Crc32((const unsigned char*)data[i], dataLen));
        Put32(zip + p + 20, (unsigned long)dataLen);
        Put32(zip + p + 24, (unsigned long)dataLen);
        Put16(zip + p + 28, (unsigned)nameLen);
        Put32(zip + p + 42, offsets[i]);
        memcpy(zip + p + 46, names[i], nameLen);
        p += 46 + nameLen;
    }
    memset(zip + p, 0, 22);
    Put32(zip + p, 0x06054b50ul);
    Put16(zip + p + 8, 2);
    Put16(zip + p + 10, 2);
    Put32(zip + p + 12, (unsigned long)(p - dir));
    Put32(zip + p + 16, (unsigned long)dir);
    p += 22;
    return WriteAll(path, zip, (DWORD)p);
}

static int Join(wchar_t* out, const wchar_t* folder, const wchar_t* name)
{
    size_t a = wcslen(folder), b = wcslen(name);
    /* Counts the separator and the terminator; out must hold SCRATCH_CHARS characters. */
    if (a + 1 + b + 1 > SCRATCH_CHARS)
        return 0;
    memcpy(out, folder, a * sizeof(wchar_t));
    out[a] = L'\\';
    memcpy(out + a + 1, name, (b + 1) * sizeof(wchar_t));
    return 1;
}

int ScratchCreate(wchar_t* folder)
{
    wchar_t path[SCRATCH_CHARS];
    HKEY key = NULL;
    /* The path ends in a backslash and has at most 279 characters; with the 12 of the folder name
       and the terminator that makes 292 of 300. */
    DWORD n = GetTempPathW(SCRATCH_CHARS - 20, folder), count = 7;
    static const wchar_t name[] = L"Client";
    if (n == 0 || n >= SCRATCH_CHARS - 20)
        return 0;
    wcscat(folder, L"VekSdkClient");
    /* CreateDirectoryW fails on an existing folder, so leftovers have to go first. */
    ScratchRemove(folder);
    if (!CreateDirectoryW(folder, NULL))
        return 0;
    if (!Join(path, folder, L"client.cfg") || !WriteAll(path, kConfig, (DWORD)strlen(kConfig)))
        return 0;
    if (!Join(path, folder, L"menu.cuix") || !WriteCuix(path))
        return 0;
    /* Creating the subkey creates its parent too. */
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SCRATCH_KEY L"\\Sub", 0, NULL, 0, KEY_WRITE, NULL, &key, NULL) != 0)
        return 0;
    RegCloseKey(key);
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SCRATCH_KEY, 0, NULL, 0, KEY_WRITE, NULL, &key, NULL) != 0)
        return 0;
    /* The size includes the terminator, as REG_SZ expects. */
    RegSetValueExW(key, L"Name", 0, REG_SZ, (const BYTE*)name, sizeof name);
    RegSetValueExW(key, L"Count", 0, REG_DWORD, (const BYTE*)&count, sizeof count);
    RegCloseKey(key);
    return 1;
}

void ScratchRemove(const wchar_t* folder)
{
    static const wchar_t* files[] = {L"client.cfg", L"menu.cuix"};
    wchar_t path[SCRATCH_CHARS];
    size_t i;
    /* The files go first because RemoveDirectoryW takes only an empty folder. Results are ignored,
       so missing items do no harm. */
    for (i = 0; i < sizeof files / sizeof files[0]; ++i)
        if (Join(path, folder, files[i]))
            DeleteFileW(path);
    RemoveDirectoryW(folder);
    RegDeleteTreeW(HKEY_CURRENT_USER, SCRATCH_KEY);
}
