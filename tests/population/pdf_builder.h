#pragma once

// Checks of written PDFs and a temporary directory per test, beside the PDFs of pdf_maker.h.

#include "pdf_maker.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace pdf_builder {

// Empty when the file passes the library's checks (every object and stream read without a
// warning, and the qpdf program's --check when it is installed), else what failed.
inline std::string checkPdf(const std::string& path)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(path.c_str());
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.write(); // reads and decodes every object and stream
        if (pdf.anyWarnings()) {
            return "the library warned about " + path;
        }
    } catch (const std::exception& e) {
        return e.what();
    }
    if (std::filesystem::exists("/usr/bin/qpdf")) {
        std::string command = "/usr/bin/qpdf --check '" + path + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            return "qpdf --check failed for " + path;
        }
    }
    return {};
}

// A fresh directory per test, removed afterwards (made writable again first).
class TempDirTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char name[] = "/tmp/kiv-pdf-test-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        m_dir = name;
    }
    void TearDown() override
    {
        std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(m_dir);
    }
    std::string file(const std::string& name) const { return (m_dir / name).string(); }
    // The names in the directory, sorted.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    std::filesystem::path m_dir;
};

} // namespace pdf_builder
