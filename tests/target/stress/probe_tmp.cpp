/*
 * Drives one simulated target through run, stop, download and write commands and, after each
 * stage, reads the same 64 bytes to show whether reads work in the state just reached. Results are
 * printed, one line per stage, for a person to compare. The board is set up once, so each stage
 * starts from the state the last one left.
 */
#include "tests/abi/jobs/host_session.h"
using jobs::Board; using jobs::Command;
static void Check(const char* what) {
  // Size and seed must equal those of the load at 0x4000; the read at 0x4074 then matches from
  // offset 0x74.
  auto pattern = jobs::Pattern(0x2000, 7);
  // Leading ee bytes in the output suggest a read that delivered nothing.
  std::uint8_t b[64]; std::memset(b, 0xEE, 64);
  auto r = jobs::ReadMem(0x4074, b, 64);
  bool ok = std::memcmp(b, pattern.data() + 0x74, 64) == 0;
  printf("%-30s status %d text '%s' match %d first %02x%02x%02x%02x state %x\n", what, r.status, r.Text().c_str(), ok, b[0],b[1],b[2],b[3], getDbgStatus(0));
}
TEST(P, Seq) {
  jobs::OpenAndAttach();
  Board().LoadBytes(0, {0xFE,0xFF,0xFF,0xEA});
  Board().LoadBytes(0x4000, jobs::Pattern(0x2000, 7));
  getDbgStatus(1);
  Check("attached");
  Command(JTAG_CMD_RUN).Send(); Check("running");
  Command(JTAG_CMD_STOP).Send(); Check("stopped");
  Command(JTAG_CMD_STOP).Send(); Check("stopped twice");
  Command(JTAG_CMD_RUN).Send(); Command(JTAG_CMD_RUN).Send(); Command(JTAG_CMD_STOP).Send(); Check("run run stop");
  // The download at 0xC000 and the writes at 0x8000 stay clear of 0x4000 to 0x5FFF, so every check
  // expects the same bytes.
  std::vector<std::uint8_t> img = jobs::Pattern(512, 100);
  jtagClearLastError(); jobs::Download(0xC000, 0, img.data(), 512, 1); printf("dl %d\n", jobs::WaitForJob()); Check("after download");
  Command(JTAG_CMD_RUN).Send(); Command(JTAG_CMD_STOP).Send(); Check("dl run stop");
  std::vector<std::uint8_t> w = jobs::Pattern(512, 3);
  jtagClearLastError(); jobs::WriteMem(0x8000, w.data(), 512, 4, 1); printf("wr %d\n", jobs::WaitForJob()); Check("after write");
  Command(JTAG_CMD_RUN).Send(); Command(JTAG_CMD_STOP).Send(); Check("wr run stop");
  // No stop is sent before this write or the check after it.
  Command(JTAG_CMD_RUN).Send(); jtagClearLastError(); jobs::WriteMem(0x8000, w.data(), 512, 4, 1); printf("wr while running %d\n", jobs::WaitForJob()); Check("after write running");
  Command(JTAG_CMD_STOP).Send(); Check("stop");
  Command(JTAG_CMD_RUN).Send(); jtagClearLastError(); jobs::Download(0xC000, 0, img.data(), 512, 1); printf("dl while running %d\n", jobs::WaitForJob()); Check("after dl running");
  Command(JTAG_CMD_RUN).Send(); Command(JTAG_CMD_STOP).Send(); Check("dl run stop");
}
