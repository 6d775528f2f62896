// The driver's io binding to the simulated target: which port addresses
// answer, what a sleep does, and how a host configures the target.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim_binding.h"
#include "tests/common/set_env.h"
#include "tests/sim/debug/debug_words.h"

namespace {

namespace sb = platform::simbind;

using namespace simtest;  // instruction words

TEST(SimBinding, AdapterAnswersOnlyAtItsPortBase) {
    sb::RecreateSimTarget({});
    EXPECT_TRUE(platform::ArrangePortAccess(0x378));
    for (std::uint16_t base : {0x378, 0x3BC, 0x278}) platform::PortOut(base, 0x55);
    EXPECT_EQ(platform::PortIn(0x378), 0x55);
    EXPECT_EQ(platform::PortIn(0x3BC), 0xFF);
    EXPECT_EQ(platform::PortIn(0x278), 0xFF);

    sb::BindingConfig lpt3;
    ASSERT_TRUE(sb::ApplySetting(lpt3, "port", "0x278"));
    sb::RecreateSimTarget(lpt3);
    platform::PortOut(0x278, 0x55);
    platform::PortOut(0x378, 0x55);
    EXPECT_EQ(platform::PortIn(0x278), 0x55);
    EXPECT_EQ(platform::PortIn(0x378), 0xFF);
    EXPECT_EQ(platform::PortIn(0x279) & 0x60, 0);  // sense lines present on the status register
}

TEST(SimBinding, SleepRunsARunningCoreForSimulatedTime) {
    sb::RecreateSimTarget({});
    sim::Target& t = sb::SimTarget();
    ASSERT_TRUE(t.LoadBytes(0, Bytes({kNop, kAddR2R2One, Branch(0x08, 0x04)})));
    const std::uint64_t before = t.Core().Cycles();
    platform::SleepMs(3);
    EXPECT_EQ(t.Core().Cycles() - before, 3 * sim::Target::kCyclesPerMs);
    EXPECT_GT(t.Core().Reg(2), 0u);  // the loop counted
}

TEST(SimBinding, SettingsAcceptWellFormedValuesOnly) {
    struct Case {
        const char* key;
        const char* value;
        bool ok;
    };
    const Case cases[] = {
        // clang-format off
        {"ram", "0x10000000:0x4000", true}, {"ram", "0:0", false},       {"ram", "12", false},
        {"ram", "0xFFFFF000:0x2000", false}, {"rom", "0x200000:0x1000,0x300000:16", true},
        {"endian", "big", true},             {"endian", "middle", false}, {"irq", "1", true},
        {"irq", "maybe", false},             {"port", "0x3bc", true},     {"port", "70000", false},
        {"fault", "ready-after:12", true},   {"fault", "ready-after:x", false},
        {"fault", "tdo-high", true},         {"sense", "unplug:500", true}, {"sense", "unplug:0", false},
        {"image", "a.bin@0x8000;b.elf", true}, {"image", "a.bin@zz", false},
        {"colour", "blue", false},
        {"flash", "am29lv160db@0x01000000", true}, {"flash", "am29lv160db", false},
        {"flash", "am29lv160db@0x01000000,file=f.bin", true}, {"flash", "am29lv160db@1,size=2", false},
        {"flash", "none", true},             {"flash", "am29f010@0", false},
        {"flash", "am29lv160db@0x01000000,protect=0-3+34,file=a,b.bin", true},
        {"flash", "am29lv160db@0x01000000,protect=3-1", false}, {"flash", "at91sam7s256,protect=0", false},
        {"flash", "at91sam7s256,file=f.bin", true}, {"flash", "am29lv160db@0,colour=red", false},
        {"flashtime", "1000", true},         {"flashtime", "0", false},
        {"clock", "20", true},               {"clock", "0", false},   {"clock", "fast", false},
        {"clock", "1000", true},             {"clock", "1001", false},
        // clang-format on
    };
    for (const Case& c : cases) {
        sb::BindingConfig config;
        EXPECT_EQ(sb::ApplySetting(config, c.key, c.value), c.ok) << c.key << "=" << c.value;
    }
}

TEST(SimBinding, IniFileThenEnvironmentBuildTheTarget) {
    const std::string dir = testing::TempDir();
    const std::string image = dir + "arm7sim_binding_image.bin";
    {
        std::ofstream bin(image, std::ios::binary);
        const auto bytes = Bytes({0x11223344, 0x55667788});
        bin.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string ini = dir + "arm7sim_binding_test.ini";
    {
        std::ofstream f(ini);
        f << "# simulated board\n"
          << "ram = 0x20000:0x10000\n"
          << "rom=0x40000:0x1000\n"
          << "endian=big\n"
          << "image=arm7sim_binding_image.bin@0x20100\n"  // beside the ini file
          << "fault=never-ready\n"
          << "bogus line\n"
          << "port=0x3bc\n";
    }
    testsupport::SetEnv("ARM7SIM_INI", ini.c_str());
    testsupport::SetEnv("ARM7SIM_ENDIAN", "little");
    const sb::BindingConfig config = sb::ConfigFromEnvironment();
    testsupport::SetEnv("ARM7SIM_INI", nullptr);
    testsupport::SetEnv("ARM7SIM_ENDIAN", nullptr);

    EXPECT_EQ(config.port_base, 0x3BC);
    sb::RecreateSimTarget(config);
    sim::Target& t = sb::SimTarget();
    EXPECT_TRUE(t.LoadErrors().empty()) << t.LoadErrors();
    EXPECT_FALSE(t.Mem().BigEndian());  // the environment won
    EXPECT_EQ(t.Mem().RegionAt(0x0), sim::Memory::kNoRegion);
    EXPECT_NE(t.Mem().RegionAt(0x2FFFF), sim::Memory::kNoRegion);
    EXPECT_NE(t.Mem().RegionAt(0x40000), sim::Memory::kNoRegion);
    EXPECT_EQ(t.Mem().Word(0x20100), 0x11223344u);
    EXPECT_EQ(t.Mem().Word(0x20104), 0x55667788u);
    EXPECT_EQ(t.PortAdapter().Accesses(), 0u);
    // fast mode never shows ready
    platform::PortOut(0x3BE, 11);
    platform::PortOut(0x3BE, 7);
    EXPECT_EQ(platform::PortIn(0x3BD) & 0x80, 0);
    std::remove(ini.c_str());
    std::remove(image.c_str());
}

// Every key of the board's table has its environment variable.
TEST(SimBinding, EveryKeyIsReadFromItsEnvironmentVariable) {
    testsupport::SetEnv("ARM7SIM_INI", "/nonexistent/arm7sim_no.ini");
    testsupport::SetEnv("ARM7SIM_WAIT", "3");
    testsupport::SetEnv("ARM7SIM_REALTIME", "0");
    testsupport::SetEnv("ARM7SIM_SENSE", "pe-absent");
    testsupport::SetEnv("ARM7SIM_FLASH", "am29lv160db@0x01000000");
    testsupport::SetEnv("ARM7SIM_FLASHTIME", "100");
    testsupport::SetEnv("ARM7SIM_CLOCK", "20");
    const sb::BindingConfig config = sb::ConfigFromEnvironment();
    for (const char* name : {"ARM7SIM_INI", "ARM7SIM_WAIT", "ARM7SIM_REALTIME", "ARM7SIM_SENSE", "ARM7SIM_FLASH",
                             "ARM7SIM_FLASHTIME", "ARM7SIM_CLOCK"})
        testsupport::SetEnv(name, nullptr);
    EXPECT_EQ(config.target.flash.kind, sim::FlashKind::Am29lv160db);
    EXPECT_EQ(config.target.flash.base, 0x01000000u);
    EXPECT_EQ(config.target.flash_time, 100u);
    EXPECT_EQ(config.target.cycles_per_access, 20u);
    EXPECT_EQ(config.target.wait_states, 3u);
    EXPECT_FALSE(config.real_time);
    EXPECT_FALSE(config.target.adapter.sense.paper_end_present);
}

TEST(SimBinding, IniBesideTheHostProgramIsFound) {
    char exe[4096];
    ASSERT_TRUE(platform::HostProgramPath(exe, sizeof exe));
    std::string ini(exe);
    ini = ini.substr(0, ini.find_last_of("/\\") + 1) + "arm7sim.ini";
    {
        std::ofstream f(ini);
        f << "ram=0x40000000:0x8000\nirq=1\n";
    }
    testsupport::SetEnv("ARM7SIM_INI", nullptr);
    const sb::BindingConfig config = sb::ConfigFromEnvironment();
    std::remove(ini.c_str());
    EXPECT_EQ(config.target.ram_base, 0x40000000u);
    EXPECT_EQ(config.target.ram_size, 0x8000u);
    EXPECT_TRUE(config.target.irq_device);
}

TEST(SimBinding, MissingImageIsReportedNotFatal) {
    sb::BindingConfig config;
    ASSERT_TRUE(sb::ApplySetting(config, "image", "/nonexistent/arm7sim_nothing.bin@0"));
    sb::RecreateSimTarget(config);
    EXPECT_NE(sb::SimTarget().LoadErrors().find("arm7sim_nothing.bin"), std::string::npos);
    platform::PortOut(0x378, 0x55);
    EXPECT_EQ(platform::PortIn(0x378), 0x55);
}

}  // namespace
