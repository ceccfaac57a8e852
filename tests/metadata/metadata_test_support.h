#pragma once

// Helpers shared by the extended-metadata tests.

#include "metadata/xml_util.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kiv::metadata::test {

// Records every parse-error report and answers the save question with saveTo.
class RecordingReporter : public XmlErrorReporter
{
  public:
    explicit RecordingReporter(std::string saveTo = {}) : m_saveTo(std::move(saveTo)) {}
    void showError(const std::string& message) override { errors.push_back(message); }
    std::string askSaveFile(const std::string& question) override
    {
        questions.push_back(question);
        return m_saveTo;
    }
    std::vector<std::string> errors;
    std::vector<std::string> questions;

  private:
    std::string m_saveTo;
};

inline std::string readFixture(const std::string& name)
{
    std::ifstream in(std::string(KIV_FIXTURES) + "/metadata/" + name, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writes CR LF for every "\n" of a readable literal.
inline std::string crlf(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace kiv::metadata::test
