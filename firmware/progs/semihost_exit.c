/* A newlib program (rdimon) that ends at once with the exit status it is
 * given: the number on its command line, else the value a debugger put into
 * exit_status. Its status reaches the debugger through SYS_EXIT_EXTENDED
 * whole, beyond the 8 bits a process exit keeps. */
#include <stdlib.h>

/* In .data (not zero, so not in .bss, which the start-up clears after the
 * debugger has set it). */
volatile long exit_status = 1;

int main(int argc, char** argv) {
    if (argc > 1) exit_status = strtol(argv[1], NULL, 0);
    return (int)exit_status;
}
