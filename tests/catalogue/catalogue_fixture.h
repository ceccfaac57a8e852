#pragma once

// A fresh temporary directory (alone, or per test), removed afterwards, and the message of an
// expected error.

#include "util/error.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>

// A new directory under the system's temporary directory, removed with all it holds when the
// object goes.
class TempDir
{
  public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kivtest-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) {
            throw std::runtime_error("cannot make a temporary directory");
        }
        m_path = tmpl;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

class TempDirTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_temp.emplace();
        m_dir = m_temp->path();
    }
    void TearDown() override { m_temp.reset(); }
    std::string path(const std::string& name) const { return (std::filesystem::path(m_dir) / name).string(); }

    std::string m_dir;

  private:
    std::optional<TempDir> m_temp;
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
