// lpt.ini beside the host program (here: the test executable), written by
// the test and removed afterwards.
#pragma once

#include <cstdio>
#include <string>

#include "cable_fixture.h"
#include "platform/platform.h"

namespace cabletest {

inline std::string IniPathBesideThisProgram() {
    char path[4096] = {};
    if (!platform::HostProgramPath(path, sizeof path)) return {};
    std::string s(path);
    return s.substr(0, s.rfind(platform::PathSeparator()) + 1) + "lpt.ini";
}

class LptIniTest : public CableTest {
protected:
    void SetUp() override {
        CableTest::SetUp();
        path_ = IniPathBesideThisProgram();
        ASSERT_FALSE(path_.empty());
        std::remove(path_.c_str());
    }
    void TearDown() override {
        std::remove(path_.c_str());
        CableTest::TearDown();
    }
    void Write(const std::string& contents) {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path_;
        std::fwrite(contents.data(), 1, contents.size(), f);
        std::fclose(f);
    }
    std::string path_;
};

}  // namespace cabletest
