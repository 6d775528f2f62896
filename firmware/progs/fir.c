/* A 16-tap fixed-point (Q15) low-pass FIR filter over a generated signal: a
 * triangle wave with pseudo-random noise. 32-bit arithmetic only: each
 * product is scaled back to Q15 before it is summed. */
#include "firmware/common/fw.h"

enum { kTaps = 16, kSamples = 96, kOut = kSamples - kTaps + 1 };

static const s16 taps[kTaps] = {
    -120, -310, -280, 410, 1650, 3320, 4810, 5560, 5560, 4810, 3320, 1650, 410, -280, -310, -120,
};

static s16 signal[kSamples];
static s16 filtered[kOut];

int main(void) {
    u32 seed = 7;
    for (int i = 0; i < kSamples; ++i) {
        int phase = i % 32;
        int tri = (phase < 16 ? phase : 32 - phase) * 2000 - 16000;
        int noise = (int)(fw_lcg(&seed) >> 22) - 512;
        signal[i] = (s16)(tri + noise);
    }
    s32 energy = 0;
    s32 peak = -32768;
    for (int n = 0; n < kOut; ++n) {
        s32 acc = 0;
        for (int k = 0; k < kTaps; ++k) acc += ((s32)signal[n + k] * taps[k]) >> 15;
        if (acc > 32767) acc = 32767;
        if (acc < -32768) acc = -32768;
        filtered[n] = (s16)acc;
        energy += (acc >> 4) * (acc >> 4) >> 8;
        if (acc > peak) peak = acc;
    }
    u32 digest = 0;
    for (int n = 0; n < kOut; ++n) digest = (digest << 7 | digest >> 25) ^ (u16)filtered[n];
    result[0] = digest;
    result[1] = (u32)energy;
    result[2] = (u32)peak;
    for (int n = 0; n < 8; ++n) result[3 + n] = (u32)(s32)filtered[n * 10];
    return 0;
}
