// Exports by name mean nothing in the native fuzzing build.
#pragma once

#define VEK_API
