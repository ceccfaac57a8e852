/*
 * Checks that a catalogue folder admits one robot lock at a time, that a refusal names the holder,
 * and that the text identifying a holder is parsed strictly. The lock lives as long as its object,
 * so the inner block ends it before the folder is locked again.
 */
#include "robot/robot_lock.h"
#include "util/error.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace kiv;
namespace fs = std::filesystem;

namespace {

std::string host()
{
    // Zero-filled and passed one byte short, so the name stays terminated even when it is cut.
    char h[256] = {};
    ::gethostname(h, sizeof h - 1);
    return h;
}

TEST(RobotLockTest, ASecondLockIsRefusedWithTheHolderNamed)
{
    char tmpl[] = "/tmp/kivbot-lock-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    {
        robot::RobotLock first({dir, {}});
        try {
            // Both locks belong to this process, so the message must carry its own pid.
            robot::RobotLock second({dir, {}});
            ADD_FAILURE() << "two locks on one catalogue";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "Another robot is already working on this catalogue (pid " +
                                                 std::to_string(::getpid()) + " on " + host() + ").");
        }
    }
    // Released with its holder; the file stays and is used again.
    EXPECT_TRUE(fs::exists(fs::path(dir) / "kivbot.lock"));
    EXPECT_NO_THROW(robot::RobotLock again({dir, {}}));
    fs::remove_all(dir);
}

TEST(RobotLockTest, HolderText)
{
    const std::pair<std::string, std::string> cases[] = {
        {"1234 host.example\n", "pid 1234 on host.example"},
        {"", "pid ? on ?"},       // not written yet
        {"1234", "pid ? on ?"},   // cut short
        {"x host", "pid ? on ?"}, // not a pid
        {"-5 host", "pid ? on ?"},
    };
    for (const auto& [text, holder] : cases) {
        EXPECT_EQ(robot::lockHolder(text), holder) << text;
    }
}

} // namespace
