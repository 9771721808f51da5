/* Calls one function of every area of VekSupport.dll's C interface and prints "name=value"
 * lines: result codes, and values that stay the same from run to run. */
#include "scratch.h"

#include <vek/VekSupport.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <string.h>

#define TEXT_CHARS 1024

static void PrintText(const char* name, const wchar_t* text)
{
    /* A UTF-16 unit takes at most three bytes in UTF-8 (a surrogate pair takes four for two
       units), so 3072 bytes hold any text of up to 1024 units, terminator included. */
    char utf8[TEXT_CHARS * 3];
    /* Length -1 converts up to and including the terminator, so n is at least 1 on success, even
       for an empty text, and 0 means failure. */
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, (int)sizeof utf8, NULL, NULL);
    printf("%s=%s\n", name, n > 0 ? utf8 : "");
}

static void PrintInt(const char* name, int value) { printf("%s=%d\n", name, value); }

/* Prints a list's items as name[i]=text, then closes it. The list is read after the call that
 * filled it (arguments of one call are evaluated in no fixed order). */
static void PrintList(const char* name, VEK_RESULT result, const VekList* filled)
{
    VekList list = *filled;
    char item[64];
    wchar_t text[TEXT_CHARS];
    int count = 0, i;
    sprintf(item, "%s.result", name);
    PrintInt(item, result);
    /* A failed call leaves nothing to read or close here, so only the result line is printed. */
    if (result != VEK_OK)
        return;
    VekListCount(list, &count);
    for (i = 0; i < count; ++i) {
        /* The size goes in as the capacity and may come back changed, so it is set again for each
           item. */
        unsigned int size = TEXT_CHARS;
        sprintf(item, "%s[%d]", name, i);
        PrintText(item, VekListGetItem(list, i, text, &size) == VEK_OK ? text : L"(error)");
    }
    VekListClose(list);
}

/* Only whether the text ends with tail: the rest depends on the machine. */
static int EndsWith(const wchar_t* text, const wchar_t* tail)
{
    size_t a = wcslen(text), b = wcslen(tail);
    /* The length test has to come first: with a shorter than b, the unsigned a - b would wrap and
       point far outside text. The comparison ignores case. */
    return a >= b && _wcsicmp(text + a - b, tail) == 0;
}

static void Store(const wchar_t* folder)
{
    /* The extra 20 characters leave room for the separator and the file name after a folder of
       full length. */
    wchar_t text[TEXT_CHARS], path[SCRATCH_CHARS + 20];
    unsigned int size = TEXT_CHARS;
    int number = 0, loaded = 0;
    VekStore store = NULL;
    VekList list = NULL;
    VEK_RESULT r;

    PrintInt("cfg.open", VekCfgOpen(L"HKEY_CURRENT_USER\\" SCRATCH_KEY, 0, &store));
    VekCfgIsLoaded(store, &loaded);
    PrintInt("cfg.loaded", loaded);
    /* ScratchCreate puts Name and Count directly under the scratch key; the section "\\" reads
       them there, while "Sub" is the subkey it also creates. */
    PrintInt("cfg.get", VekCfgGet(store, L"\\", L"Name", NULL, text, &size));
    PrintText("cfg.get.value", text);
    /* The registry holds 7 for Count, so a printed -1 would be the fallback and not the stored
       number. */
    PrintInt("cfg.getint", VekCfgGetInt(store, L"\\", L"Count", -1, 0, &number));
    PrintInt("cfg.getint.value", number);
    /* The hex escape ends at n, which is no hex digit, so the value has four characters: g, r,
       U+00FC and n. */
    PrintInt("cfg.set", VekCfgSet(store, L"Sub", L"Colour", L"gr\x00fcn"));
    PrintInt("cfg.setint", VekCfgSetInt(store, L"Sub", L"Enabled", 1, 1));
    r = VekCfgListSections(store, &list);
    PrintList("cfg.sections", r, &list);
    PrintInt("cfg.save", VekCfgSave(store));
    PrintInt("cfg.close", VekCfgClose(store));
    /* The handle is already closed here; the line shows the result code that a closed store gives. */
    PrintInt("cfg.closed", VekCfgSave(store));

    /* What was saved is there for the next reader. */
    PrintInt("cfg.reopen", VekCfgOpen(L"HKEY_CURRENT_USER\\" SCRATCH_KEY, 0, &store));
    size = TEXT_CHARS;
    PrintInt("cfg.reread", VekCfgGet(store, L"Sub", L"Colour", NULL, text, &size));
    PrintText("cfg.reread.value", text);
    {
        char item[64];
        wchar_t key[TEXT_CHARS], value[TEXT_CHARS];
        int count = 0, i;
        VEK_RESULT r = VekCfgListEntries(store, L"Sub", 1, &list);
        PrintInt("cfg.entries.result", r);
        if (r == VEK_OK) {
            VekListCount(list, &count);
            for (i = 0; i < count; ++i) {
                /* Field 0 is printed as the key and field 1 as the value. Each has its own size,
                   set again every round because a call can change it. */
                unsigned int ks = TEXT_CHARS, vs = TEXT_CHARS;
                VekListGetField(list, i, 0, key, &ks);
                VekListGetField(list, i, 1, value, &vs);
                sprintf(item, "cfg.entries[%d].key", i);
                PrintText(item, key);
                sprintf(item, "cfg.entries[%d].value", i);
                PrintText(item, value);
            }
            VekListClose(list);
        }
    }
    /* A buffer one character short: the size needed, never a cut text. */
    size = 4;
    /* The saved colour needs five characters, four and the terminator, against the four offered.
       The x filling makes visible which positions the call touched. */
    wcscpy(text, L"xxxxxxxx");
    PrintInt("cfg.small", VekCfgGet(store, L"Sub", L"Colour", NULL, text, &size));
    PrintInt("cfg.small.size", (int)size);
    /* Prints 1 only if a terminator was written at index 0 while index 1 and index 4, the first
       one beyond the stated size, still hold their x. */
    PrintInt("cfg.small.cleared", text[0] == L'\0' && text[1] == L'x' && text[4] == L'x');
    VekCfgClose(store);

    /* A configuration file. */
    swprintf(path, sizeof path / sizeof path[0], L"%ls\\client.cfg", folder);
    PrintInt("file.open", VekCfgOpen(path, 0, &store));
    /* The file has Count=7 and the fallback is 0, so the next line tells a value that was read
       from one that was made up. */
    PrintInt("file.getint", VekCfgGetInt(store, L"Settings", L"Count", 0, 0, &number));
    PrintInt("file.getint.value", number);
    PrintInt("file.set", VekCfgSet(store, L"Settings", L"Name", L"Saved"));
    PrintInt("file.close", VekCfgClose(store));
}

static void Product(void)
{
    wchar_t text[TEXT_CHARS], expected[TEXT_CHARS];
    unsigned int size = TEXT_CHARS;
    int code = -1;
    VEK_RESULT r = VekGetEdition(&code, text, &size);
    PrintInt("edition", r);
    size = TEXT_CHARS;
    r = VekGetProductFolder(VEK_FOLDER_LOCAL, 2020, text, &size);
    PrintInt("folder.local", r);
    /* The text is looked at only after a successful call. The machine's own part of the path stays
       out of the output. */
    PrintInt("folder.local.ends", r == VEK_OK && EndsWith(text, L"\\Vekto\\Vek Tessary 2020"));
    PrintInt("folder.bad", VekGetProductFolder(99, 2020, text, &size));

    size = TEXT_CHARS;
    r = VekExpandPath(L"%APPDATA%\\Vek\\x.cfg", text, &size);
    PrintInt("expand", r);
    /* The expected path is built from the environment directly, independently of VekExpandPath,
       and then serves as the input of VekPortablePath. */
    GetEnvironmentVariableW(L"APPDATA", expected, TEXT_CHARS);
    wcscat(expected, L"\\Vek\\x.cfg");
    PrintInt("expand.matches", r == VEK_OK && _wcsicmp(text, expected) == 0);
    size = TEXT_CHARS;
    r = VekPortablePath(expected, 0, text, &size);
    PrintInt("portable", r);
    /* Which variable replaces the front of the path is left open; the check asks only for a
       leading percent sign and the unchanged tail. */
    PrintInt("portable.ends", r == VEK_OK && EndsWith(text, L"%\\Vek\\x.cfg") && text[0] == L'%');
}

static void Acad(const wchar_t* folder)
{
    wchar_t text[TEXT_CHARS], path[SCRATCH_CHARS + 20];
    unsigned int size = TEXT_CHARS;
    int lt = -1, count = -1;
    VekList list = NULL;
    VEK_RESULT r;

    PrintInt("release", VekAcadReleaseOfYear(2020, text, &size));
    PrintText("release.value", text);
    PrintInt("working.set", VekAcadSetWorkingYear(2021));
    size = TEXT_CHARS;
    PrintInt("working", VekAcadGetWorkingRelease(text, &size));
    PrintText("working.value", text);
    r = VekAcadListProducts(NULL, &list);
    PrintInt("products", r);
    if (r == VEK_OK)
        VekListClose(list);
    size = TEXT_CHARS;
    r = VekAcadGet(VEK_ACAD_KEY, NULL, text, &size);
    /* Found and not found both print 1, so the line is the same with or without an AutoCAD
       installation; any other code prints 0. */
    PrintInt("acad.key.answered", r == VEK_OK || r == VEK_E_NOT_FOUND);
    PrintInt("acad.islt", VekAcadIsLT(&lt));
    /* The flag starts at -1, so 1 is printed only when the call really stored 0 or 1. */
    PrintInt("acad.islt.flag", lt == 0 || lt == 1);
    r = VekAcadDirsOfYear(2020, 0, &list);
    PrintInt("acad.dirs.answered", r == VEK_OK || r == VEK_E_NOT_FOUND);
    if (r == VEK_OK) {
        VekListCount(list, &count);
        PrintInt("acad.dirs.count", count);
        VekListClose(list);
    }
    r = VekAcadSupportPath(0, &list);
    PrintInt("support", r);
    if (r == VEK_OK)
        VekListClose(list);
    size = TEXT_CHARS;
    PrintInt("findfile", VekAcadFindFile(L"no such file.vek", text, &size));

    swprintf(path, sizeof path / sizeof path[0], L"%ls\\menu.cuix", folder);
    r = VekCuixWorkspaces(path, &list);
    PrintList("cuix.workspaces", r, &list);
    r = VekCuixRibbonTabs(path, L"Vek Zeichnen", &list);
    PrintList("cuix.tabs", r, &list);
    r = VekCuixPartialMenus(path, &list);
    PrintList("cuix.partials", r, &list);

    r = VekAcadInstallations(2020, 0, 1, &list);
    PrintInt("installations", r);
    if (r == VEK_OK)
        VekListClose(list);
    /* After a successful listing the list was closed just above, so this second close shows the
       code for a handle that is no longer open. */
    PrintInt("list.closed", VekListClose(list));
}

/* The exit code is 1 only when the scratch data cannot be prepared. A library call that fails
   shows up in the printed lines and still ends in 0. */
int main(void)
{
    wchar_t folder[SCRATCH_CHARS];
    if (!ScratchCreate(folder)) {
        fprintf(stderr, "cannot prepare the scratch key and files\n");
        ScratchRemove(folder);
        return 1;
    }
    Store(folder);
    Product();
    Acad(folder);
    /* Store and Acad both open files in this folder, so it can go only after they have returned. */
    ScratchRemove(folder);
    return 0;
}
