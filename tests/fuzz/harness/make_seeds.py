#!/usr/bin/env python3
"""Writes the stored seed inputs of the fuzz targets (../corpus/...).

The record seeds follow the host sessions of the engine and ABI tests: open,
attach, register, memory, breakpoint, memory map and run-control commands,
in the step format that record_fuzz.cpp reads. Run it again after changing
that format.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CODES = [17, 18, 19, 33, 34, 35, 36, 37, 38, 49, 50, 51, 65, 66, 67, 81, 82, 83, 84, 85, 86]
BREAK, CLEAR, STATUS = 5, 6, 7


def cmd(code, params=b"", kind=0):
    """One command step: code index, kind byte, parameter count, parameters."""
    if code in CODES:
        c = CODES.index(code)
    else:
        c = code if 21 <= code <= 127 else code + 144
    return bytes([0, c, kind]) + struct.pack("<H", len(params)) + params


def words(*values):
    return b"".join(struct.pack("<I", v & 0xFFFFFFFF) for v in values)


def text(s, slot):
    b = s.encode() + b"\0"
    return b + b"\0" * (slot - len(b))


OPEN = cmd(19, words(0) + text("lpt1", 64))
ATTACH = cmd(33, words(0))
ATTACH_BE = cmd(33, words(1))


def read(addr, n, code=82):
    return cmd(code, words(0, addr, n))


def write(addr, n, verify=0, width=4, code=81):
    return cmd(code, words(verify, addr, 0, n, width))


def download(load, entry, n, verify=1):
    return cmd(35, words(verify, load, entry, 0, n))


def region(start, length, prop):
    return cmd(85, struct.pack("<QQii", start, length, prop, 0))


def reg_list(*names):
    p = words(2) + b"\0" * 64 + words(len(names))
    for n in names:
        p += text(n, 64)
    return cmd(66, p)


SEEDS = {
    "records": {
        "info": cmd(17) + cmd(18) + cmd(17, kind=0xC2) + cmd(20) + cmd(87) + cmd(16) + cmd(-3) + cmd(19, kind=0xC4),
        "memory": OPEN + ATTACH + read(0x100, 64) + write(0x200, 60) + read(0x200, 60)
                  + write(0x400, 300, verify=1) + read(0x400, 300) + write(0x1000, 6) + write(0x1002, 3),
        "fast_write": OPEN + ATTACH + bytes([CLEAR]) + write(0x2000, 4096, verify=1) + bytes([STATUS, 0]),
        "download": OPEN + ATTACH + download(0x8000, 0x8000, 512) + download(0x100, 0x100, 0)
                    + cmd(36) + cmd(37),
        "break_job": OPEN + ATTACH + bytes([BREAK]) + read(0, 4096) + bytes([BREAK]) + write(0, 4096),
        "big_endian": OPEN + ATTACH_BE + write(0x300, 8) + read(0x300, 8),
        "registers": OPEN + ATTACH + cmd(65, text("r0", 64) + words(0x12345678)) + cmd(66, words(1) + text("usr", 64))
                     + cmd(66, words(1) + text("fiq", 64)) + reg_list("pc", "cpsr", "r13_svc", "spsr_irq")
                     + cmd(65, text("pc", 64) + words(0x40)) + cmd(67),
        "breakpoints": OPEN + ATTACH + cmd(49, words(0x40)) + cmd(50, words(0x80)) + cmd(51, words(1))
                       + cmd(51, words(0, 0x80, 0xE1A00000)) + cmd(36) + cmd(37) + cmd(38) + cmd(34)
                       + bytes([STATUS, 1]),
        "regions": region(0x1000, 0x1000, 1) + region(0x3000, 0x100, 0) + region(0x1800, 0x10, 2) + cmd(86)
                   + OPEN + ATTACH + region(0x1000, 0x1000, 1) + read(0x1200, 0x100) + read(0x1F00, 0x200)
                   + write(0x3000, 0x80) + cmd(86),
        "odd_width": OPEN + ATTACH + write(0x500, 100, width=1) + write(0x500, 100, width=7)
                     + write(0x500, 300, width=0x1000) + write(0x500, 40, width=-4),
        "negative": OPEN + ATTACH + read(0x100, 0xFFFFFFFA) + read(0x100, 0xFFFFFFF0) + write(0x100, 0xFFFFFFF0),
    },
    "lpt_ini": {
        "defaults": b"",
        "ports": b"lpt1=278\nlpt2=0x2bc\nlpt3=3bc\ndelay=5\n",
        "skipped": b"Delay=5\nLPT1=278\n lpt1=278\nlpt4=3bc\nlpt0=3bc\ndelay=-5\n",
        "odd": b"lpt1=\nlpt2=0x\ndelay=99999999999999\nlpt3=-1\nlpt1 delay=3\r\n",
    },
    "gdb_packets": {},
}


def packet(body):
    return b"$" + body + b"#" + b"%02x" % (sum(body) & 0xFF)


GDB = {
    "session": b"+" + packet(b"qSupported:multiprocess+;swbreak+") + b"+" + packet(b"?") + packet(b"g")
               + packet(b"m0,40") + packet(b"M100,4:01020304") + packet(b"m100,4") + packet(b"p f")
               + packet(b"P0=78563412") + packet(b"qXfer:features:read:target.xml:0,400"),
    "run": packet(b"Z0,40,4") + packet(b"Z1,80,4") + packet(b"c") + b"\x03" + packet(b"z0,40,4")
           + packet(b"s") + packet(b"vCont;c") + b"\x03" + packet(b"D"),
    "binary": packet(b"X200,4:}\x03}\x04ab") + packet(b"QStartNoAckMode") + b"$bad#00" + packet(b"m200,4"),
    "rle": packet(b"G" + b"0*}" + b"0" * 8) + packet(b"qRcmd,7265736574") + packet(b"k"),
}
SEEDS["gdb_packets"] = {k: bytes([0x87]) + v for k, v in GDB.items()}
SEEDS["gdb_packets"]["detached"] = bytes([0x03]) + GDB["session"]

def semihost(memory, *calls):
    """Program memory at 0x1000, then calls: (op, offset into memory)."""
    out = struct.pack("<H", len(memory)) + memory
    for op, offset in calls:
        out += bytes([op]) + struct.pack("<HH", offset + 0x40, 0)
    return out


def block(*values):
    return b"".join(struct.pack("<I", v) for v in values)


# Blocks at 0x1000 (open: name at 0x1100, write mode, 8 bytes), 0x1010
# (write/read: handle 1, buffer 0x1200, 16 bytes), 0x1020 (close handle 1),
# 0x1030 (features file name at 0x1140, read mode).
_names = (block(0x1100, 4, 8) + block(1, 0x1200, 16) + block(1) + b"\0" * 12
          + block(0x1140, 0, 21)).ljust(0x100, b"\0")
_names += b"file.txt\0".ljust(0x40, b"\0") + b":semihosting-features\0"
SEEDS["semihost"] = {
    "file": semihost(_names.ljust(0x200, b"\0") + b"0123456789abcdef", (0x01, 0), (0x05, 0x10), (0x0C, 0x20),
                     (0x0A, 0x10), (0x06, 0x10), (0x02, 0x20), (0x13, 0)),
    "features": semihost(_names, (0x01, 0x30), (0x0C, 0x20), (0x06, 0x10), (0x18, 0)),
    "bad": semihost(b"\xff" * 64, (0x01, 0), (0x04, 0), (0x85, 0), (0x3F, 0x7FF), (0x16, 0xFF8)),
}



def ihex(rtype, offset, data):
    """One Intel HEX record with its checksum."""
    b = bytes([len(data), offset >> 8, offset & 0xFF, rtype]) + data
    return b":" + (b + bytes([-sum(b) & 0xFF])).hex().upper().encode() + b"\n"


def srec(rtype, width, address, data):
    """One S-record with its checksum."""
    b = bytes([width + len(data) + 1]) + address.to_bytes(width, "big") + data
    return b"S%d" % rtype + (b + bytes([~sum(b) & 0xFF])).hex().upper().encode() + b"\r\n"


_code = bytes(range(0x20, 0x40))
SEEDS["image_records"] = {
    "ihex_linear": ihex(4, 0, b"\x40\x00") + ihex(0, 0xFFF0, _code) + ihex(5, 0, b"\x40\x00\x00\x00") + ihex(1, 0, b""),
    "ihex_segment": ihex(2, 0, b"\x10\x00") + ihex(0, 0x10, _code[:16]) + ihex(3, 0, b"\x00\x00\x80\x00")
    + ihex(0, 0x20, _code[16:]) + ihex(1, 0, b""),
    "srec_s1_s5_s9": srec(0, 2, 0, b"seed") + srec(1, 2, 0x8000, _code) + srec(1, 2, 0x8020, _code)
    + srec(5, 2, 2, b"") + srec(9, 2, 0x8000, b""),
    "srec_s2_s3": srec(2, 3, 0x123456, _code) + srec(3, 4, 0xFFFFFFE0, _code) + srec(6, 3, 2, b"")
    + srec(7, 4, 0x123456, b""),
    "ihex_bad_checksum": ihex(0, 0, _code)[:-3] + b"00\n" + ihex(1, 0, b""),
}

for folder, seeds in SEEDS.items():
    for name, data in seeds.items():
        with open(os.path.join(HERE, "..", "corpus", folder, name), "wb") as f:
            f.write(data)
