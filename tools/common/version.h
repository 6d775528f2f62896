// The version every tool shows with --version: the tree's one number.
#pragma once

#include <string>

namespace tools {

// "1.2": project(VERSION) of the build.
const char* Version();

// "NAME VERSION", the first line of --version (help2man reads it so).
std::string VersionLine(const char* tool);

// Prints the version line to stdout when one of the arguments is
// --version; true then (the tool ends with status 0).
bool PrintVersionIfAsked(int argc, char** argv, const char* tool);

}  // namespace tools
