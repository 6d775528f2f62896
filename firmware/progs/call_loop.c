/* Debug scenario: add4() called in a loop with known arguments (see
 * known_values.h), so a breakpoint on add4 finds them in r0-r3. */
#include "firmware/common/fw.h"
#include "firmware/known_values.h"

#ifdef ADD4_ELSEWHERE
int add4(int a, int b, int c, int d); /* Thumb, reached through interworking */
#else
__attribute__((noinline, noipa)) int add4(int a, int b, int c, int d) { return a + b + c + d; }
#endif

int main(void) {
    u32 sum = 0, last = 0, i;
    for (i = 0; i < FW_CALL_LOOP_COUNT; ++i) {
        last = (u32)add4((int)i, (int)(2 * i), FW_CALL_LOOP_C, FW_CALL_LOOP_D);
        sum += last;
    }
    result[0] = sum;
    result[1] = i;
    result[2] = last;
    return 0;
}
