/* A __stdcall caller of VekSupport.dll linked against an import library that dlltool made from the
 * SDK's lib/x86/VekSupport-decorated.def (scripts/sdk.sh builds it). It prints what three calls give. */
#include <vek/VekSupport.h>
#include <stdio.h>

int main(void)
{
    wchar_t text[64];
    unsigned int size = 64;
    VEK_RESULT version = VekGetVersionString(text, &size);
    printf("version=%d\n", VekGetVersion());
    printf("version.string=%d\n", (int)version);
    printf("version.matches=%d\n", VekGetVersion() == VEK_VERSION_NUMBER);
    size = 64;
    printf("errortext=%d\n", (int)VekErrorText(VEK_E_NOT_FOUND, text, &size));
    printf("clear=%d\n", (int)VekClearLastError());
    return 0;
}
