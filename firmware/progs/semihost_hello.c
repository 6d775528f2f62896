/* A newlib program that uses the debugger for its I/O (semihosting, linked
 * with newlib's rdimon startup and library): it prints, writes a file, reads it back and
 * ends with its own exit status. Run with the argument "escape" it also
 * tries to reach files outside the debugger's semihosting folder and prints
 * what came of it. */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#define SEMIHOST_FILE "semihost_hello.txt"
#define SEMIHOST_EXIT_STATUS 7

static void try_escape(const char* name) {
    errno = 0;
    FILE* f = fopen(name, "w");
    printf("open %s: %s errno %d\n", name, f != NULL ? "allowed" : "refused", errno);
    if (f != NULL) fclose(f);
}

int main(int argc, char** argv) {
    printf("hello from the target, %d + %d = %d\n", 20, 22, 20 + 22);

    FILE* f = fopen(SEMIHOST_FILE, "w");
    if (f == NULL) {
        printf("cannot create %s: errno %d\n", SEMIHOST_FILE, errno);
        return 1;
    }
    fprintf(f, "written by the target, line %d\n", 1);
    fclose(f);

    char line[80] = "";
    f = fopen(SEMIHOST_FILE, "r");
    if (f == NULL || fgets(line, sizeof line, f) == NULL) {
        printf("cannot read %s back: errno %d\n", SEMIHOST_FILE, errno);
        return 2;
    }
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fclose(f);
    printf("read back %ld bytes: %s", size, line);

    if (argc > 1 && strcmp(argv[1], "escape") == 0) {
        try_escape("../semihost_escape.txt");
        try_escape("/tmp/semihost_escape.txt");
        try_escape("sub/../../semihost_escape.txt");
        try_escape("link_out/semihost_escape.txt");
        try_escape("dangling");
    }
    printf("exit status %d\n", SEMIHOST_EXIT_STATUS);
    return SEMIHOST_EXIT_STATUS;
}
