// Where lpt.ini is read from: the folder of the program that loaded the
// library, unless the opt-in environment variable below names the file (a
// host installed where no configuration belongs beside its program, such as
// /usr/bin, points the library at its own file this way).
#pragma once

namespace cable {

inline constexpr char kLptIniVariable[] = "ARM7JTAG_LPT_INI";

}  // namespace cable
