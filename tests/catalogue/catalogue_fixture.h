#pragma once

// A fresh temporary directory per test, removed afterwards, and the message of an expected error.

#include "util/error.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

class TempDirTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kivtest-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string path(const std::string& name) const { return (std::filesystem::path(m_dir) / name).string(); }

    std::string m_dir;
};

// The message of the kiv::Error that fn throws, or "(no error)".
inline std::string threwMessage(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const kiv::Error& e) {
        return e.what();
    }
    return "(no error)";
}
