/* Writes its own exception vectors (the 16 bytes at 0) to the debugger's
 * console through semihosting (SYS_OPEN of ":tt", SYS_WRITE): a debugger
 * that catches the SWI with a pattern on the vector must still hand the
 * program its own instructions. Without a debugger its SWI handler just
 * returns, and the program ends at the end marker. */
#define SYS_OPEN 0x01
#define SYS_WRITE 0x05
#define OPEN_MODE_WRITE 4
#define VECTOR_BYTES 16

/* The ARM-state semihosting call; an SWI from SVC mode (where main runs)
 * overwrites lr_svc. */
static unsigned semihost(unsigned op, const unsigned* block) {
    register unsigned r0 __asm__("r0") = op;
    register const unsigned* r1 __asm__("r1") = block;
    __asm__ volatile("swi 0x123456" : "+r"(r0) : "r"(r1) : "memory", "lr");
    return r0;
}

/* Without a debugger: back to the caller, r0 as it was. */
__asm__(".global swi_handler\n"
        "swi_handler:\n"
        "    movs pc, lr\n");

int main(void) {
    static const char console[] = ":tt";
    const unsigned open[3] = {(unsigned)console, OPEN_MODE_WRITE, sizeof console - 1};
    const unsigned handle = semihost(SYS_OPEN, open);
    const unsigned write[3] = {handle, 0, VECTOR_BYTES};
    semihost(SYS_WRITE, write);
    return 0;
}
