/* What the client prepares for itself and removes again: a scratch registry key, a folder with a
 * configuration file and a CUIx package. */
#ifndef VEK_CLIENT_SCRATCH_H
#define VEK_CLIENT_SCRATCH_H

#include <wchar.h>

#define SCRATCH_KEY L"Software\\VekSdkClient"
#define SCRATCH_CHARS 300

/* Creates the key and the files; folder receives the scratch folder (SCRATCH_CHARS). 0 on failure. */
int ScratchCreate(wchar_t* folder);
/* Removes the key, the files and the folder. */
void ScratchRemove(const wchar_t* folder);

#endif
