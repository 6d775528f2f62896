// The text that names the device of a JTAG chain whose identification did
// not match at the attach (cable/chain.h), for the attach's message.
#pragma once

#include <string>

namespace host {

// " (JTAG chain: device 2 of 3 ...)" after the last failed check of a
// chain, "" otherwise.
std::string ChainMismatchText();

}  // namespace host
