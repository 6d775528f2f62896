// Text the command line prints: memory dumps, register banks, status words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// Classic dump: address, 16 bytes in hex, the printable characters.
std::string HexDump(std::uint32_t address, const std::vector<std::uint8_t>& bytes);

// The register names of a bank keyword in reply order; empty for an unknown keyword.
std::vector<std::string> BankRegisterNames(const std::string& keyword);

std::string FormatRegisters(const std::vector<std::string>& names, const std::vector<std::uint32_t>& values);

// "nZCv IF T mode svc" for a PSR value.
std::string DescribePsr(std::uint32_t psr);

std::string DescribeStatus(std::uint32_t word);

std::string DescribeCableLines(int lines);

}  // namespace cli
