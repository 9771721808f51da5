// The C interface's calling convention as callers in other languages meet it: on x86 every export
// is __stdcall (the callee takes its arguments off the stack), which a VBA Declare or a .NET
// DllImport assumes; a __cdecl export would leave them there and move the caller's stack pointer
// by their size on every call. x64 has one convention; there the table still has to name every
// export and each is called.
#include "tests/support/PeExports.h"
#include "tests/support/Process.h"

#include "platform/Handle.h"
#include "base/Win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#if defined(__i386__)
// Pushes count arguments (args[0] last, as C does), calls fn and gives how far the stack pointer
// moved over the call: 0 when fn took its arguments off, -4 * count when it left them.
extern "C" int __cdecl VekStackDelta(void* fn, const std::uint32_t* args, int count);
asm(R"(
    .text
    .globl _VekStackDelta
_VekStackDelta:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    movl 12(%ebp), %edx
    movl 16(%ebp), %ecx
    movl %esp, %esi
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%edx,%ecx,4)
    jmp 1b
2:  movl %esp, %edi
    call *8(%ebp)
    movl %esp, %eax
    subl %edi, %eax
    movl 16(%ebp), %ecx
    shll $2, %ecx
    subl %ecx, %eax
    movl %esi, %esp
    popl %ebx
    popl %edi
    popl %esi
    popl %ebp
    ret
)");
#endif

namespace vek {
namespace {

// Every function of the C interface and the number of its arguments (all of 4 bytes on x86).
const std::pair<const char*, int> kFunctions[] = {
    {"VekGetVersion", 0}, {"VekGetVersionString", 2}, {"VekGetVersionStringU8", 2}, {"VekErrorText", 3}, {"VekErrorTextU8", 3}, {"VekLastErrorDetail", 1},
    {"VekLastErrorDetailU8", 1}, {"VekLastErrorDetailEx", 1}, {"VekLastErrorDetailExU8", 1},
    {"VekClearLastError", 0}, {"VekListCount", 2}, {"VekListGetItem", 4}, {"VekListGetItemU8", 4},
    {"VekListGetField", 5}, {"VekListGetFieldU8", 5}, {"VekListGetNumber", 4}, {"VekListGetChildren", 3},
    {"VekListClose", 1}, {"VekCfgOpen", 3}, {"VekCfgOpenU8", 3}, {"VekCfgOpenEx", 4}, {"VekCfgOpenExU8", 4},
    {"VekCfgIsLoaded", 2}, {"VekCfgGet", 6}, {"VekCfgGetU8", 6}, {"VekCfgGetInt", 6}, {"VekCfgGetIntU8", 6},
    {"VekCfgSet", 4}, {"VekCfgSetU8", 4}, {"VekCfgSetInt", 5}, {"VekCfgSetIntU8", 5}, {"VekCfgDeleteValue", 3},
    {"VekCfgDeleteValueU8", 3}, {"VekCfgDeleteSection", 2}, {"VekCfgDeleteSectionU8", 2}, {"VekCfgListSections", 2},
    {"VekCfgListEntries", 4}, {"VekCfgListEntriesU8", 4}, {"VekCfgSetCentral", 2}, {"VekCfgSetTimeout", 2},
    {"VekCfgSetReadOnly", 2}, {"VekCfgReload", 1}, {"VekCfgSave", 1}, {"VekCfgClose", 1}, {"VekCfgDiscard", 1},
    {"VekGetEdition", 3}, {"VekGetEditionU8", 3}, {"VekGetProductFolder", 4}, {"VekGetProductFolderU8", 4},
    {"VekExpandPath", 3}, {"VekExpandPathU8", 3}, {"VekPortablePath", 4}, {"VekPortablePathU8", 4},
    {"VekAcadListProducts", 2}, {"VekAcadListProductsU8", 2}, {"VekAcadGetWorkingRelease", 2},
    {"VekAcadGetWorkingReleaseU8", 2}, {"VekAcadSetWorkingYear", 1}, {"VekAcadReleaseOfYear", 3},
    {"VekAcadReleaseOfYearU8", 3}, {"VekAcadGet", 4}, {"VekAcadGetU8", 4}, {"VekAcadIsLT", 1},
    {"VekAcadDirsOfYear", 3}, {"VekAcadSupportPath", 2}, {"VekAcadFindFile", 3}, {"VekAcadFindFileU8", 3},
    {"VekCuixWorkspaces", 2}, {"VekCuixWorkspacesU8", 2}, {"VekCuixRibbonTabs", 3}, {"VekCuixRibbonTabsU8", 3},
    {"VekCuixPartialMenus", 2}, {"VekCuixPartialMenusU8", 2}, {"VekAcadInstallations", 4},
};

TEST(CallingConvention, EveryCInterfaceFunctionTakesItsArgumentsOffTheStack)
{
    const std::wstring dll = test::BuildFile(L"sdk-run\\c-gcc\\VekSupport.dll");
    CModule module(::LoadLibraryW(dll.c_str()));
    ASSERT_TRUE(module);
    // The table names every export of the interface, so a new function cannot be left out.
    std::set<std::string> exported;
    for (const std::string& name : test::ReadExportNames(dll))
        if (name.rfind("Vek", 0) == 0)
            exported.insert(name);
    std::set<std::string> listed;
    for (const auto& [name, count] : kFunctions)
        listed.insert(name);
    EXPECT_EQ(listed, exported);

    // Null and zero arguments: every function refuses them or answers without side effects.
    const std::uint32_t zeros[8] = {};
    for (const auto& [name, count] : kFunctions) {
        SCOPED_TRACE(name);
        void* fn = reinterpret_cast<void*>(::GetProcAddress(module.Get(), name));
        ASSERT_NE(fn, nullptr);
#if defined(__i386__)
        int moved = 0;
        for (int round = 0; round < 1000; ++round)
            moved += VekStackDelta(fn, zeros, count);
        EXPECT_EQ(moved, 0) << "bytes left on the stack over 1000 calls";
#else
        using Call8 = std::intptr_t (*)(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                                        std::intptr_t, std::intptr_t, std::intptr_t);
        for (int round = 0; round < 1000; ++round)
            reinterpret_cast<Call8>(fn)(0, 0, 0, 0, 0, 0, 0, 0);
        (void)zeros;
#endif
    }
}

#if defined(__i386__)
// The stub itself tells the two conventions apart: a __cdecl function leaves its arguments.
int __cdecl CdeclProbe(int, int, int) { return 0; }
int __stdcall StdcallProbe(int, int, int) { return 0; }

TEST(CallingConvention, TheStackCheckSeesArgumentsLeftBehind)
{
    const std::uint32_t args[3] = {1, 2, 3};
    EXPECT_EQ(VekStackDelta(reinterpret_cast<void*>(&CdeclProbe), args, 3), -12);
    EXPECT_EQ(VekStackDelta(reinterpret_cast<void*>(&StdcallProbe), args, 3), 0);
}
#endif

}  // namespace
}  // namespace vek
