/* String routines of the kind a C library supplies, written out so the
 * compiler emits byte and word loops: length, copy, compare, fill, reverse,
 * number formatting and parsing. */
#include "firmware/common/fw.h"

static u32 str_len(const char* s) {
    const char* p = s;
    while (*p) ++p;
    return (u32)(p - s);
}

/* Copies the terminator too, so d needs str_len(s) + 1 bytes; returns the start of d. */
static char* str_cpy(char* d, const char* s) {
    char* r = d;
    while ((*d++ = *s++) != 0) {
    }
    return r;
}

static int str_cmp(const char* a, const char* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    /* Compared as unsigned bytes, so the sign does not depend on whether char is signed: 'Q'
       against 'q' gives 81 - 113 = -32. */
    return (int)(u8)*a - (int)(u8)*b;
}

static void mem_set(void* d, int c, u32 n) {
    u8* p = d;
    while (n--) *p++ = (u8)c;
}

static void mem_cpy(void* d, const void* s, u32 n) {
    u8* p = d;
    const u8* q = s;
    /* One test covers all three: the OR has its low two bits clear only when both addresses and
       the length are multiples of 4. Anything else is copied by bytes. */
    if ((((u32)p | (u32)q | n) & 3u) == 0) {
        for (u32 i = 0; i < n / 4; ++i) ((u32*)p)[i] = ((const u32*)q)[i];
        return;
    }
    while (n--) *p++ = *q++;
}

static void str_rev(char* s) {
    u32 n = str_len(s);
    /* An odd middle character stays put, and an empty string never reaches n - 1. */
    for (u32 i = 0; i < n / 2; ++i) {
        char t = s[i];
        s[i] = s[n - 1 - i];
        s[n - 1 - i] = t;
    }
}

/* Decimal digits by repeated subtraction of powers of ten (no divide on
 * ARMv4T). */
static u32 utoa10(u32 v, char* out) {
    static const u32 powers[] = {1000000000u, 100000000u, 10000000u, 1000000u, 100000u, 10000u, 1000u, 100u, 10u, 1u};
    u32 n = 0;
    for (u32 k = 0; k < 10; ++k) {
        char d = '0';
        while (v >= powers[k]) {
            v -= powers[k];
            ++d;
        }
        /* Leading zeros are dropped, but the units digit is always written, so 0 gives "0";
           4294967295 needs 11 bytes with its terminator. */
        if (d != '0' || n != 0 || k == 9) out[n++] = d;
    }
    out[n] = 0;
    return n;
}

static s32 atoi10(const char* s) {
    s32 sign = 1, v = 0;
    if (*s == '-') {
        sign = -1;
        ++s;
    }
    while (*s >= '0' && *s <= '9') v = v * 10 + (*s++ - '0');
    return sign * v;
}

static u32 digest(const void* p, u32 n) {
    const u8* q = p;
    u32 h = 2166136261u; /* FNV-1a */
    while (n--) {
        h ^= *q++;
        h *= 16777619u;
    }
    return h;
}

static char buf_a[64];
static char buf_b[64];
static u32 words_a[16];
static u32 words_b[16];

int main(void) {
    static const char hello[] = "The quick brown fox jumps over the lazy dog";
    result[0] = str_len(hello);
    str_cpy(buf_a, hello);
    result[1] = digest(buf_a, sizeof hello);
    result[2] = (u32)str_cmp(buf_a, hello);
    buf_a[4] = 'Q';
    result[3] = (u32)str_cmp(buf_a, hello);
    result[4] = (u32)str_cmp(hello, buf_a);
    str_rev(buf_a);
    result[5] = digest(buf_a, str_len(buf_a));
    mem_set(buf_b, 0x5A, 13);
    buf_b[13] = 0;
    result[6] = digest(buf_b, 16);
    /* Each word repeats one byte (3 gives 0x03030303), so the digest is the same in either byte
       order. */
    for (u32 i = 0; i < 16; ++i) words_a[i] = i * 0x01010101u;
    mem_cpy(words_b, words_a, sizeof words_a);
    result[7] = digest(words_b, sizeof words_b);
    mem_cpy(buf_b + 1, hello + 3, 21);
    /* Byte 0 is still 0x5A, 1 to 21 are the copy, and 22 and 23 are the zeros of static storage. */
    result[8] = digest(buf_b, 24);
    result[9] = utoa10(4294967295u, buf_a);
    result[10] = digest(buf_a, 11);
    result[11] = (u32)atoi10("-123456");
    result[12] = (u32)atoi10(buf_a);
    utoa10(0, buf_b);
    /* Digit and terminator packed together: 0x0030 for "0". */
    result[13] = (u32)(u8)buf_b[0] | (u32)(u8)buf_b[1] << 8;
    return 0;
}
