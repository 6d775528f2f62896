// Run-time binding to the driver library.
//
// The tools are hosts of the library like any debugger: they load it at run
// time (the real-port build or the simulated-target build, both with the same
// six exports) and call nothing else. The library must match the tool's word
// size: both are 32-bit.
#pragma once

#include <string>

#include "arm7jtag/arm7jtag.h"
#include "arm7jtag/client.h"

namespace tools {

// The six exports as the C client for hosts takes them.
using Exports = arm7jtag_exports;

// File name of the library variant in the tool's own folder.
std::string LibraryFileName(bool simulated);

// Folder of the running executable, with a trailing separator ("" if unknown).
std::string ExecutableFolder();

// The library variant a tool loads unless told otherwise: the one beside
// the tool (a build folder, the Windows zip) or, installed, the one in the
// library folder beside the tools' folder (bin/ and lib/).
std::string DefaultLibraryPath(bool simulated);

// The tool runs from an installed tree: the library folder beside its
// folder holds the library (bin/ and lib/).
bool RunsInstalled();

class Library {
public:
    Library() = default;
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Loads the library at path and resolves the six exports. On failure the
    // object stays unloaded and *error says why.
    bool Load(const std::string& path, std::string* error);
    // Loads the library and looks up whichever of the six it has (those it
    // lacks stay null): for tests of the export table itself.
    bool Open(const std::string& path, std::string* error);
    void Unload();

    bool loaded() const { return handle_ != nullptr; }
    // All six exports were found.
    bool complete() const;
    // Any other symbol of the loaded library, null when it has none.
    void* Symbol(const char* name) const;
    const Exports& exports() const { return exports_; }
    const std::string& path() const { return path_; }

private:
    void* handle_ = nullptr;
    Exports exports_{};
    std::string path_;
    std::string missing_;  // the first export Open did not find
};

}  // namespace tools
