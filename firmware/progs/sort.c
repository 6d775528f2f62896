/* Sorting 64 pseudo-random words two ways (recursive quicksort and
 * insertion sort) and checking they agree: sortedness, a digest of the
 * order, extremes and the first sorted words. */
#include "firmware/common/fw.h"

enum { kCount = 64 };

static u32 a[kCount];
static u32 b[kCount];

/* Sorts v[lo..hi] in place, both ends included; an empty range, hi == lo - 1, returns at once. */
static void quicksort(u32* v, int lo, int hi) {
    while (lo < hi) {
        /* Copied out, because the swaps below may move the pivot element. */
        u32 pivot = v[(lo + hi) / 2];
        int i = lo, j = hi;
        while (i <= j) {
            while (v[i] < pivot) ++i;
            while (v[j] > pivot) --j;
            if (i <= j) {
                u32 t = v[i];
                v[i] = v[j];
                v[j] = t;
                ++i;
                --j;
            }
        }
        /* Recursing into the shorter part and looping on the longer keeps the stack shallow: each
           nested call gets at most half the range. */
        if (j - lo < hi - i) {
            quicksort(v, lo, j);
            lo = i;
        } else {
            quicksort(v, i, hi);
            hi = j;
        }
    }
}

static void insertion_sort(u32* v, int n) {
    for (int i = 1; i < n; ++i) {
        u32 x = v[i];
        int j = i - 1;
        while (j >= 0 && v[j] > x) {
            v[j + 1] = v[j];
            --j;
        }
        /* j is -1 here when x is below everything before it, so the index must be signed. */
        v[j + 1] = x;
    }
}

int main(void) {
    u32 seed = 42;
    for (int i = 0; i < kCount; ++i) {
        a[i] = fw_lcg(&seed) >> 4;
        b[i] = a[i];
    }
    quicksort(a, 0, kCount - 1);
    insertion_sort(b, kCount);
    u32 sorted = 1, same = 1, digest = 0;
    for (int i = 0; i < kCount; ++i) {
        if (i > 0 && a[i - 1] > a[i]) sorted = 0;
        if (a[i] != b[i]) same = 0;
        /* Rotating by 5 before the xor makes the digest depend on order, not just values. */
        digest = (digest << 5 | digest >> 27) ^ a[i];
    }
    result[0] = sorted;
    result[1] = same;
    result[2] = digest;
    result[3] = a[0];
    result[4] = a[kCount - 1];
    for (int i = 0; i < 16; ++i) result[5 + i] = a[i];
    return 0;
}
