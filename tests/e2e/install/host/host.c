/* A small host of the installed library: who it is, then open and attach
 * on the simulated target, through the six exports and the public header
 * only. Prints what the library answered; exit status 0 when every answer
 * is the expected one. */
#include <arm7jtag/arm7jtag.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

static unsigned char in[JTAG_IN_MAX_SIZE];
static unsigned char out[JTAG_OUT_SIZE];

static void put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) in[at + i] = (unsigned char)(v >> (8 * i));
}

static int32_t get32(size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= (uint32_t)out[at + i] << (8 * i);
    return (int32_t)v;
}

static int32_t send(int32_t code) {
    put32(JTAG_IN_KIND, JTAG_KIND_LPT);
    put32(JTAG_IN_CODE, (uint32_t)code);
    Dll_Jtag_Entry(in, out);
    return get32(JTAG_OUT_STATUS);
}

int main(void) {
    int bad = 0;
    bad |= send(JTAG_CMD_NAME) != 0 || strcmp((const char*)out + JTAG_OUT_AREA, "Arm7tdmi") != 0;
    printf("name %s\n", (const char*)out + JTAG_OUT_AREA);
    bad |= send(JTAG_CMD_VERSION) != 0;
    printf("version %s\n", (const char*)out + JTAG_OUT_AREA);
    memset(in, 0, sizeof in);
    put32(JTAG_OPEN_CONFIG, 0);
    strcpy((char*)in + JTAG_OPEN_PORT_NAME, "lpt1");
    const int32_t open = send(JTAG_CMD_OPEN);
    printf("open %d\n", (int)open);
    memset(in, 0, sizeof in);
    const int32_t attach = send(JTAG_CMD_ATTACH);
    printf("attach %d\n", (int)attach);
    const int status = getDbgStatus(0);
    printf("dbgack %d session 0x%x\n", status & JTAG_STATUS_DBGACK, (unsigned)status >> JTAG_STATUS_SESSION_SHIFT);
    bad |= open != 0 || attach != 0 || (status & JTAG_STATUS_DBGACK) == 0;
    return bad;
}
