/* The same host without any C runtime, for a linker of the MSVC kind
 * (lld-link) and the .lib import library: only the header, the DLL's
 * exports and kernel32's ExitProcess. The exit code says which answer was
 * wrong (0: none). */
#include <arm7jtag/arm7jtag.h>

__declspec(dllimport) void __stdcall ExitProcess(unsigned code);

static unsigned char in[JTAG_IN_MAX_SIZE];
static unsigned char out[JTAG_OUT_SIZE];

static void put32(int at, unsigned v) {
    for (int i = 0; i < 4; ++i) in[at + i] = (unsigned char)(v >> (8 * i));
}

static int status(void) { return out[JTAG_OUT_STATUS] | out[JTAG_OUT_STATUS + 1] << 8; }

static int send(int code) {
    put32(JTAG_IN_KIND, JTAG_KIND_LPT);
    put32(JTAG_IN_CODE, (unsigned)code);
    Dll_Jtag_Entry(in, out);
    return status();
}

void start(void) {
    static const char name[] = "Arm7tdmi";
    unsigned code = 0;
    if (send(JTAG_CMD_NAME) != 0) code = 1;
    for (int i = 0; i < (int)sizeof name; ++i)
        if (out[JTAG_OUT_AREA + i] != (unsigned char)name[i]) code = 2;
    put32(JTAG_OPEN_CONFIG, 0);
    in[JTAG_OPEN_PORT_NAME + 0] = 'l';
    in[JTAG_OPEN_PORT_NAME + 1] = 'p';
    in[JTAG_OPEN_PORT_NAME + 2] = 't';
    in[JTAG_OPEN_PORT_NAME + 3] = '1';
    if (send(JTAG_CMD_OPEN) != 0) code = 3;
    put32(JTAG_ATTACH_BYTE_ORDER, 0);
    if (send(JTAG_CMD_ATTACH) != 0) code = 4;
    if ((getDbgStatus(0) & JTAG_STATUS_DBGACK) == 0) code = 5;
    ExitProcess(code);
}
