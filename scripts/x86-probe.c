/* Tells whether this CPU and kernel run 32-bit x86 code: a 64-bit Linux program far-calls a few
 * bytes of 32-bit code through the compatibility code segment (selector 0x23). Where the kernel
 * runs 32-bit code the call comes back with 42 and the program exits with 0; where it does not
 * (32-bit emulation turned off), the far call faults. A user-mode emulator registered for 32-bit
 * programs does not change the answer: nothing here starts a 32-bit program.
 * Build: cc -O1 -no-pie (the return address must fit in 32 bits). */
#define _GNU_SOURCE
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>

static struct __attribute__((packed)) {
    uint32_t offset;
    uint16_t selector;
} target;
static uint64_t saved_rsp;
static uint64_t low_stack;

int main(void)
{
    /* Code and stack below 4 GiB: 32-bit code sees only the low halves of addresses. */
    unsigned char* page = mmap(NULL, 2 * 4096, PROT_READ | PROT_WRITE | PROT_EXEC,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (page == MAP_FAILED)
        return 3;
    static const unsigned char code[] = {0xB8, 0x2A, 0x00, 0x00, 0x00, /* mov eax, 42 */
                                         0xCB};                        /* retf */
    memcpy(page, code, sizeof code);
    target.offset = (uint32_t)(uintptr_t)page;
    target.selector = 0x23;
    low_stack = (uint64_t)(uintptr_t)(page + 2 * 4096 - 16);
    uint32_t result = 0;
    __asm__ volatile(
        "movq %%rsp, %[saved]\n\t"
        "movq %[stack], %%rsp\n\t"
        "lcall *%[target]\n\t"
        "movq %[saved], %%rsp\n\t"
        : "=a"(result), [saved] "+m"(saved_rsp)
        : [stack] "m"(low_stack), [target] "m"(target)
        : "rbx", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "memory", "cc");
    return result == 42 ? 0 : 4;
}
