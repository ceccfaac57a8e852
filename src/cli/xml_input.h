#pragma once

// Helpers of the kiv commands that read XML texts from files: reading a file (or stdin for "-")
// and turning a parse-error report of the XML layer into a command failure.

#include "metadata/xml_util.h"

#include <string>

namespace kiv::cli {

// The whole content of path, or of stdin when path is "-". Throws kiv::Error when it cannot be read.
std::string readInputFile(const std::string& path);

// While it lives, parse errors of the XML layer are collected instead of shown (the save
// question is answered No). check() throws kiv::Error with the first error's message.
class XmlErrorCollector : public metadata::XmlErrorReporter
{
  public:
    XmlErrorCollector();
    ~XmlErrorCollector() override;
    XmlErrorCollector(const XmlErrorCollector&) = delete;
    XmlErrorCollector& operator=(const XmlErrorCollector&) = delete;

    void showError(const std::string& message) override;
    std::string askSaveFile(const std::string& question) override;
    // Throws when a parse error was reported.
    void check() const;

  private:
    std::string m_message;
    metadata::ScopedXmlErrorReporter m_scope;
};

} // namespace kiv::cli
