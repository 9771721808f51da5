// Marks what the library exports from its executable by name.
#pragma once

#if defined(VEK_IMPORT)
#define VEK_API __declspec(dllimport)
#else
#define VEK_API __declspec(dllexport)
#endif
