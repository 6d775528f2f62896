/* A newlib program that keeps its debugger busy serving semihosting calls
 * and never ends by itself: it asks for the time back to back (SYS_TIME),
 * or, built with SEMIHOST_BUSY_READC, waits for a character of the
 * debugger's console (SYS_READC) over and over. Only the user ends it
 * (Ctrl-C, a timeout). */
#include <stdio.h>

#define SYS_READC 0x07
#define SYS_TIME 0x11

/* The ARM-state semihosting call: operation in r0, parameter in r1, result
 * in r0. An SWI from SVC mode (where newlib's startup leaves the program)
 * overwrites lr_svc. */
static unsigned semihost(unsigned op, unsigned param) {
    register unsigned r0 __asm__("r0") = op;
    register unsigned r1 __asm__("r1") = param;
    __asm__ volatile("swi 0x123456" : "+r"(r0) : "r"(r1) : "memory", "lr");
    return r0;
}

int main(void) {
#ifdef SEMIHOST_BUSY_READC
    const unsigned op = SYS_READC;
#else
    const unsigned op = SYS_TIME;
#endif
    printf("busy with operation %u\n", op);
    fflush(stdout);
    unsigned calls = 0;
    for (;;) {
        semihost(op, 0);
        ++calls;
    }
    return (int)calls;
}
