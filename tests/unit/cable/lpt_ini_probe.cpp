// A helper program of the lpt.ini path test (lpt_ini_test.cpp): copied into
// folders of chosen path lengths and started there, it reads lpt.ini the way
// an open does and writes LPT1's data address, in hex, to the file its one
// argument names.
#include <fstream>
#include <ios>

#include "cable/state.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    cable::CableResetForTest();
    static_cast<void>(cable::ReadLptIni());  // only the port table is looked at
    std::ofstream report(argv[1]);
    report << std::hex << cable::g_lptData[0];
    return report ? 0 : 1;
}
