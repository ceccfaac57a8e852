/*
 * Turns a catalogue directory and a day or file name into a path in the logs folder, and appends,
 * lists, reads and deletes the files there. No state is kept between calls, so each one works on
 * the folder as it is on disk. File names that callers pass in for reading, deleting or appending
 * go through checkedLogPath before a file is touched, while logActivity builds its name from the
 * date. Of the writers, appendLogEntries makes the folder first, by way of listLogFiles;
 * logActivity needs it to exist.
 */
#include "catalogue/activity_log.h"

#include "util/error.h"
#include "util/strings.h"

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace kiv::catalogue {

namespace {

// A log file name must stay inside the logs folder.
std::string checkedLogPath(const std::string& catalogueDir, const std::string& name)
{
    // With no slash the name is a single path component, so joining it cannot leave the folder. A
    // NUL is refused because the system would end the path there and use another name than the one
    // checked.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        throw Error(fmt::format("'{}' is not the name of an activity log file", name));
    }
    return (fs::path(logsDir(catalogueDir)) / name).string();
}

} // namespace

std::string logsDir(const std::string& catalogueDir)
{
    return (fs::path(catalogueDir) / "logs").string();
}

std::string activityLogPath(const std::string& catalogueDir, const DateTime& day)
{
    return (fs::path(logsDir(catalogueDir)) /
            fmt::format("activity{:04d}{:02d}{:02d}.log", day.year, day.month, day.day))
        .string();
}

void logActivity(const std::string& catalogueDir, const std::string& text)
{
    logActivity(catalogueDir, text, DateTime::now());
}

void logActivity(const std::string& catalogueDir, const std::string& text, const DateTime& now)
{
    // One value gives both the file's day and the entry's stamp, so an entry written around
    // midnight cannot land in another day's file.
    DateTime stamp = now;
    stamp.msec = 0;
    str::appendStrToFile(activityLogPath(catalogueDir, stamp), stamp.toIso() + ": " + text, true);
}

std::string dayOfLogName(std::string_view name)
{
    constexpr std::string_view kPrefix = "activity";
    constexpr std::string_view kSuffix = ".log";
    // The exact length, 8 + 8 + 4 = 20, keeps prefix and suffix from overlapping and leaves eight
    // characters for the day. Only digits are checked, not the calendar: "activity99999999.log"
    // gives "99999999".
    if (name.size() != kPrefix.size() + 8 + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
        return {};
    }
    std::string_view day = name.substr(kPrefix.size(), 8);
    if (!std::all_of(day.begin(), day.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return {};
    }
    return std::string(day);
}

void appendLogEntries(const std::string& catalogueDir, const std::string& name, const std::vector<std::string>& entries)
{
    if (dayOfLogName(name).empty()) {
        throw Error(fmt::format("'{}' is not the name of a day's activity log", name));
    }
    if (entries.empty()) {
        return;
    }
    listLogFiles(catalogueDir); // makes the logs folder
    std::string text;
    for (const std::string& entry : entries) {
        text += (text.empty() ? "" : "\r\n") + entry;
    }
    str::appendStrToFile(checkedLogPath(catalogueDir, name), text, true);
}

std::vector<std::string> listLogFiles(const std::string& catalogueDir)
{
    const std::string dir = logsDir(catalogueDir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        throw Error(fmt::format("Cannot create folder {}: {}", dir, ec.message()));
    }
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        // The size test leaves out a file named just ".log".
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0 && e.is_regular_file(ec)) {
            out.push_back(name);
        }
    }
    if (ec) {
        throw Error(fmt::format("Cannot read folder {}: {}", dir, ec.message()));
    }
    // Day names have zero-padded digits, year first, so name order is date order.
    std::sort(out.begin(), out.end());
    return out;
}

std::string readLogFile(const std::string& catalogueDir, const std::string& name)
{
    std::string path = checkedLogPath(catalogueDir, name);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Error(fmt::format("Cannot open file {}", path));
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool deleteLogFile(const std::string& catalogueDir, const std::string& name)
{
    std::string path = checkedLogPath(catalogueDir, name);
    std::error_code ec;
    // A missing file is no error to fs::remove: it returns false and leaves ec clear.
    bool removed = fs::remove(path, ec);
    if (ec) {
        throw Error(fmt::format("Cannot delete file {}: {}", path, ec.message()));
    }
    return removed;
}

std::vector<std::string> logLines(const std::string& text)
{
    std::vector<std::string> out;
    size_t pos = 0;
    // "a\r\n\r\nb" gives "a", "" and "b". A line end at the very end adds no empty entry, and
    // empty text gives none.
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        out.push_back(line);
        if (nl == std::string::npos) {
            break;
        }
        pos = nl + 1;
    }
    return out;
}

} // namespace kiv::catalogue
