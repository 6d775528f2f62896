// A fresh, empty folder of the test's own under gtest's temporary folder
// (the build folder's test-tmp/<test>/ when run by CTest): what a run before
// left there is gone.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testsupport {

inline std::filesystem::path FreshFolder(const std::string& name) {
    const std::filesystem::path p = std::filesystem::path(testing::TempDir()) / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

}  // namespace testsupport
