// The pad bits a streamed download starts with, from what the tools know of
// the board: the simulated board's clock (core cycles per port access) says
// how many the loader needs; a real board starts unpadded, and a block that
// loses words goes again with more (streamed_write.h).
#pragma once

namespace tools {

int BoardStreamPad(bool simulated);

}  // namespace tools
