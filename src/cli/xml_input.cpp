/*
 * Reads command input whole into a string, and holds back XML parse errors until the caller asks
 * for them with check() after parsing.
 */
#include "cli/xml_input.h"

#include "util/error.h"
#include "util/strings.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace kiv::cli {

std::string readInputFile(const std::string& path)
{
    if (path == "-") {
        return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Error("Cannot read the file \"" + path + "\"");
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// m_scope is declared after m_message, so the message exists before reports can arrive and
// outlives the scope.
XmlErrorCollector::XmlErrorCollector() : m_scope(this)
{
}

XmlErrorCollector::~XmlErrorCollector() = default;

void XmlErrorCollector::showError(const std::string& message)
{
    // The first report is kept; later ones are dropped.
    if (m_message.empty()) {
        m_message = str::replaceAll("\r\n", "\n", message);
    }
}

std::string XmlErrorCollector::askSaveFile(const std::string&)
{
    return {};
}

void XmlErrorCollector::check() const
{
    if (!m_message.empty()) {
        throw Error(m_message);
    }
}

} // namespace kiv::cli
