#pragma once

// A fresh temporary directory per test, removed afterwards.

#include <filesystem>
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
