/* A C client for the MSVC ABI, built with clang (--target=<cpu>-pc-windows-msvc) and linked with
 * lld-link against the SDK's VekSupport.lib, without a C runtime: what a program built with
 * Microsoft's tools meets. Prints "name=value" lines; on x86 it also checks that the stack pointer
 * stays where it was over many calls through the header's declarations. */
#include <vek/VekSupport.h>

#define KERNEL32 __declspec(dllimport)
#if defined(_M_IX86)
#define WINCALL __stdcall
#else
#define WINCALL
#endif
KERNEL32 void* WINCALL GetStdHandle(unsigned long which);
KERNEL32 int WINCALL WriteFile(void* file, const void* bytes, unsigned long count, unsigned long* written, void* overlapped);
KERNEL32 void WINCALL ExitProcess(unsigned int code);

static void Put(const char* text)
{
    unsigned long n = 0, written = 0;
    while (text[n] != '\0')
        ++n;
    WriteFile(GetStdHandle((unsigned long)-11), text, n, &written, 0);
}

static void PutNumber(const char* name, long value)
{
    char digits[16];
    int i = 15;
    unsigned long v = value < 0 ? (unsigned long)-value : (unsigned long)value;
    digits[i] = '\0';
    do {
        digits[--i] = (char)('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (value < 0)
        digits[--i] = '-';
    Put(name);
    Put("=");
    Put(digits + i);
    Put("\n");
}

static void PutText(const char* name, const char* text)
{
    Put(name);
    Put("=");
    Put(text);
    Put("\n");
}

#if defined(_M_IX86)
static unsigned long StackPointer(void)
{
    unsigned long sp;
    __asm__ volatile("movl %%esp, %0" : "=r"(sp));
    return sp;
}
#endif

void __cdecl start(void)
{
    char text[256];
    unsigned int size = sizeof text;
    VekStore store = 0;
    VekErrorDetailU8 detail;
    int loaded = -1, i;

    PutNumber("version", VekGetVersion());
    PutNumber("version.matches", VekGetVersion() == VEK_VERSION_NUMBER);
    PutNumber("release", VekAcadReleaseOfYearU8(2020, text, &size));
    PutText("release.value", text);
    size = sizeof text;
    PutNumber("errortext", VekErrorTextU8(VEK_E_ACCESS_DENIED, text, &size));
    PutText("errortext.value", text);

    PutNumber("cfg.open", VekCfgOpenU8("HKEY_CURRENT_USER\\Software\\VekMsvcClientNone", VEK_REGISTRY_AUTO, &store));
    PutNumber("cfg.loaded", VekCfgIsLoaded(store, &loaded) == VEK_OK ? loaded : -1);
    size = sizeof text;
    PutNumber("cfg.get", VekCfgGetU8(store, "S", "K", 0, text, &size));
    PutNumber("cfg.discard", VekCfgDiscard(store));
    PutNumber("cfg.closed", VekCfgSave(store));
    PutNumber("detail", VekLastErrorDetailU8(&detail));
    PutText("detail.function", detail.function);

#if defined(_M_IX86)
    {
        const unsigned long before = StackPointer();
        for (i = 0; i < 200000; ++i) {
            size = sizeof text;
            VekAcadReleaseOfYearU8(2020, text, &size);
            VekCfgIsLoaded(0, &loaded);
        }
        PutNumber("stack.moved", (long)(StackPointer() - before));
    }
#else
    (void)i;
    PutNumber("stack.moved", 0);
#endif
    ExitProcess(0);
}
