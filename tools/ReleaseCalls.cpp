// Calls the exported release detection function for a flag count; its long, regular argument lists
// are written out in full, by hand.
#include "tools/ReleaseCalls.h"

#include "acad/ProductCodes.h"
#include "acad/ReleaseExports.h"

namespace vek::tools {

// Passes an array of flags to functions that want each flag as a separate argument, with a switch
// on the count choosing the call. C++ fixes the number of arguments at compile time, so each
// supported count needs its own written-out case. IsReleaseFlagCount repeats the case labels of
// CallReleases, and the two must change together: a count present in only one would be refused
// although it works, or accepted and then answered with -1. The counts of CallProductCodes are not
// covered by it.
bool IsReleaseFlagCount(int count) noexcept
{
    // The counts run from 72 down to 48 in steps of three, then jump to 36. So 50 is refused, and
    // so are 45, 42 and 39, although they are multiples of three.
    switch (count) {
    case 72: case 69: case 66: case 63: case 60: case 57: case 54: case 51: case 48: case 36: return true;
    default: return false;
    }
}

int CallReleases(int count, int* f, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest)
{
    // f must hold at least count elements, since the chosen case reads f[0] to f[count - 1]
    // without a check. The elements are passed directly, so a function that takes references works
    // on the caller's array. found is a reference to a pointer, which lets the called function
    // replace the caller's pointer.
    switch (count) {
    case 72: return ___GetACReleases(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13], f[14], f[15], f[16], f[17], f[18], f[19], f[20], f[21], f[22], f[23], f[24], f[25], f[26], f[27], f[28], f[29], f[30], f[31], f[32], f[33], f[34], f[35], f[36], f[37], f[38], f[39], f[40], f[41], f[42], f[43], f[44], f[45], f[46], f[47], f[48], f[49], f[50], f[51], f[52], f[53], f[54], f[55], f[56], f[57], f[58], f[59], f[60], f[61], f[62], f[63], f[64], f[65], f[66], f[67], f[68], f[69], f[70], f[71], found, key, profile, exe, interest);
    // From here down to 48 the function name is the same and the number of arguments selects the
    // overload: 69 flags and the five shared arguments make 74. The flags all have one type, so a
    // swapped or repeated index still compiles and hands a parameter the wrong flag.
    case 69: return GetACReleases(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13], f[14], f[15], f[16], f[17], f[18], f[19], f[20], f[21], f[22], f[23], f[24], f[25], f[26], f[27], f[28], f[29], f[30], f[31], f[32], f[33], f[34], f[35], f[36], f[37], f[38], f[39], f[40], f[41], f[42], f[43], f[44], f[45], f[46], f[47], f[48], f[49], f[50], f[51], f[52], f[53], f[54], f[55], f[56], f[57], f[58], f[59], f[60], f[61], f[62], f[63], f[64], f[65], f[66], f[67], f[68], found, key, profile, exe, interest);
    case 66: return GetACReleases(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13], f[14], f[15], f[16], f[17], f[18], f[19], f[20], f[21], f[22], f[23], f[24], f[25], f[26], f[27], f[28], f[29], f[30], f[31], f[32], f[33], f[34], f[35], f[36], f[37], f[38], f[39], f[40], f[41], f[42], f[43], f[44], f[45], f[46], f[47], f[48], f[49], f[50], f[51], f[52], f[53], f[54], f[55], f[56], f[57], f[58], f[59], f[60], f[61], f[62], f[63], f[64], f[65], found, key, profile, exe, interest);
    case 63: return GetACReleases(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13], f[14], f[15], f[16], f[17], f[18], f[19], f[20], f[21], f[22], f[23], f[24], f[25], f[26], f[27], f[28], f[29], f[30], f[31], f[32], f[33], f[34], f[35], f[36], f[37], f[38], f[39], f[40], f[41], f[42], f[43], f[44], f[45], f[46], f[47], f[48], f[49], f[50], f[51], f[52], f[53], f[54], f[55], f[56], f[57], f[58], f[59], f[60], f[61], f[62], found, key, profile, exe, interest);
    case 60: return GetACReleases(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13], f[14], f[15], f[16], f[17], f[18], f[19], f[20], f[21], f[22], f[23], f[24], f[25], f[26], f[27], f[28], f[29], f[30], f[31], f[32], f[33], f[34], f[35], f[36], f[37], f[38], f[39], f[40], f[41], f[42], f[43], f[44], f[45], f[46], f[47], f[48], f[49], f[50], f[51], f[52], f[53], f[54], f[55], f[56], f[57], f[58], f[59], found, key, profile, exe, interest);
    case 57: return GetACReleases(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13], f[14], f[15], f[16], f[17], f[18], f[19], f[20], f[21], f[22], f[23], f[24], f[25], f[26], f[27], f[28], f[29], f[30], f[31], f[32], f[33], f[34], f[35], f[36], f[37], f[38], f[39], f[40], f[41], f[42], f[43], f[44], f[45], f[46], f[47], f[48], f[49], f[50], f[51], f[52], f[53], f[54], f[55], f[56], found, key, profile, exe, interest);
    case 54: return GetACReleases(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13], f[14], f[15], f[16], f[17], f[18], f[19], f[20], f[21], f[22], f[23], f[24], f[25], f[26], f[27], f[28], f[29], f[30], f[31], f[32], f[33], f[34], f[35], f[36], f[37], f[38], f[39], f[40], f[41], f[42], f[43], f[44], f[45], f[46], f[47], f[48], f[49], f[50], f[51], f[52], f[53], found, key, profile, exe, interest);
    case 51: return GetACReleases(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13], f[14], f[15], f[16], f[17], f[18], f[19], f[20], f[21], f[22], f[23], f[24], f[25], f[26], f[27], f[28], f[29], f[30], f[31], f[32], f[33], f[34], f[35], f[36], f[37], f[38], f[39], f[40], f[41], f[42], f[43], f[44], f[45], f[46], f[47], f[48], f[49], f[50], found, key, profile, exe, interest);
    case 48: return GetACReleases(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13], f[14], f[15], f[16], f[17], f[18], f[19], f[20], f[21], f[22], f[23], f[24], f[25], f[26], f[27], f[28], f[29], f[30], f[31], f[32], f[33], f[34], f[35], f[36], f[37], f[38], f[39], f[40], f[41], f[42], f[43], f[44], f[45], f[46], f[47], found, key, profile, exe, interest);
    // The 36 flag form has a function name of its own and takes 41 arguments.
    case 36: return GetACReleasesTo2012(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13], f[14], f[15], f[16], f[17], f[18], f[19], f[20], f[21], f[22], f[23], f[24], f[25], f[26], f[27], f[28], f[29], f[30], f[31], f[32], f[33], f[34], f[35], found, key, profile, exe, interest);
    // No function is called here, so the array, found and the text buffers stay as the caller left
    // them.
    default: return -1;
    }
}

int CallProductCodes(int count, int* f, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest)
{
    // Works as CallReleases does, but for an unbroken range: 2 flags make a call with seven
    // arguments, 7 flags one with twelve. The range does not overlap the counts of CallReleases,
    // so a count belongs to at most one of the two functions.
    switch (count) {
    case 2: return GetACRReleases(f[0], f[1], found, key, profile, exe, interest);
    case 3: return GetACRReleases(f[0], f[1], f[2], found, key, profile, exe, interest);
    case 4: return GetACRReleases(f[0], f[1], f[2], f[3], found, key, profile, exe, interest);
    case 5: return GetACRReleases(f[0], f[1], f[2], f[3], f[4], found, key, profile, exe, interest);
    case 6: return GetACRReleases(f[0], f[1], f[2], f[3], f[4], f[5], found, key, profile, exe, interest);
    case 7: return GetACRReleases(f[0], f[1], f[2], f[3], f[4], f[5], f[6], found, key, profile, exe, interest);
    // Counts of 1 and 8, just outside the range, both end here.
    default: return -1;
    }
}

}  // namespace vek::tools
