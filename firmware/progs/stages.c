/* Debug scenario: four distinct functions called one after the other, for
 * several rounds, each with known arguments (see known_values.h), so that
 * breakpoints on them are hit in a known order with known r0-r3, and the
 * digest of their returns shows whether the run was disturbed. stage_a is
 * word-aligned so that its first two instructions fill the two halfwords of
 * one word in Thumb builds. */
#include "firmware/common/fw.h"
#include "firmware/known_values.h"

__attribute__((noinline, noipa, aligned(4))) u32 stage_a(u32 round, u32 b, u32 c, u32 d) {
    return FW_STAGE_A(round, b, c, d);
}

__attribute__((noinline, noipa)) u32 stage_b(u32 round, u32 b, u32 c, u32 d) { return FW_STAGE_B(round, b, c, d); }

__attribute__((noinline, noipa)) u32 stage_c(u32 round, u32 b, u32 c, u32 d) { return FW_STAGE_C(round, b, c, d); }

__attribute__((noinline, noipa)) u32 stage_d(u32 round, u32 b, u32 c, u32 d) { return FW_STAGE_D(round, b, c, d); }

int main(void) {
    u32 digest = 0, calls = 0;
    for (u32 round = 0; round < FW_STAGES_ROUNDS; ++round) {
        digest = FW_STAGES_MIX(digest, stage_a(round, FW_STAGES_ARG(0, 1), FW_STAGES_ARG(0, 2), FW_STAGES_ARG(0, 3)));
        digest = FW_STAGES_MIX(digest, stage_b(round, FW_STAGES_ARG(1, 1), FW_STAGES_ARG(1, 2), FW_STAGES_ARG(1, 3)));
        digest = FW_STAGES_MIX(digest, stage_c(round, FW_STAGES_ARG(2, 1), FW_STAGES_ARG(2, 2), FW_STAGES_ARG(2, 3)));
        digest = FW_STAGES_MIX(digest, stage_d(round, FW_STAGES_ARG(3, 1), FW_STAGES_ARG(3, 2), FW_STAGES_ARG(3, 3)));
        calls += 4;
    }
    result[0] = digest;
    result[1] = calls;
    return 0;
}
