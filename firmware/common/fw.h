/* What a C program of the corpus sees: the result block, filled by main(). */
#ifndef A7_FIRMWARE_FW_H
#define A7_FIRMWARE_FW_H

#include "firmware/common/layout.h"

typedef unsigned int u32;
typedef signed int s32;
typedef unsigned short u16;
typedef signed short s16;
typedef unsigned char u8;

extern volatile u32 result[FW_RESULT_WORDS];

/* The corpus's pseudo-random source: a 32-bit linear congruential step. */
static inline u32 fw_lcg(u32* state) {
    *state = *state * 1664525u + 1013904223u;
    return *state;
}

int main(void);

#endif
