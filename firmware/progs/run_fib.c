/* Runs to completion and leaves a result a test can check after a
 * download and run: the first Fibonacci numbers and their sum. */
#include "firmware/common/fw.h"
#include "firmware/known_values.h"

int main(void) {
    u32 a = 0, b = 1, sum = 0;
    for (u32 i = 0; i < FW_FIB_WORDS; ++i) {
        result[i] = a;
        sum += a;
        u32 t = a + b;
        a = b;
        b = t;
    }
    result[FW_FIB_WORDS] = sum;
    return 0;
}
