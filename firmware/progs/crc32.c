/* CRC-32 (reflected, polynomial 0xEDB88320): the bitwise form over the
 * standard check string, and both the bitwise and the table-driven form
 * over a 1 KiB pseudo-random buffer; the two must agree. */
#include "firmware/common/fw.h"

enum { kPoly = 0xEDB88320u, kBufferBytes = 1024 };

static u32 table[256];
static u8 buffer[kBufferBytes];

static u32 crc32_bitwise(const u8* p, u32 n) {
    u32 crc = 0xFFFFFFFFu;
    while (n--) {
        crc ^= *p++;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (kPoly & (0u - (crc & 1u)));
    }
    return ~crc;
}

static void crc32_make_table(void) {
    for (u32 i = 0; i < 256; ++i) {
        u32 c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ kPoly : c >> 1;
        table[i] = c;
    }
}

static u32 crc32_table(const u8* p, u32 n) {
    u32 crc = 0xFFFFFFFFu;
    while (n--) crc = table[(crc ^ *p++) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

int main(void) {
    static const u8 check[] = "123456789";
    u32 seed = 0x1234ABCDu;
    for (u32 i = 0; i < kBufferBytes; ++i) buffer[i] = (u8)(fw_lcg(&seed) >> 24);
    crc32_make_table();
    result[0] = crc32_bitwise(check, sizeof check - 1);
    result[1] = crc32_bitwise(buffer, kBufferBytes);
    result[2] = crc32_table(buffer, kBufferBytes);
    result[3] = table[1];
    result[4] = table[255];
    return 0;
}
