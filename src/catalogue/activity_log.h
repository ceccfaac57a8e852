#pragma once

// The activity log: daily files logs/activityYYYYMMDD.log under the catalogue directory, one
// entry per line ("YYYY-MM-DD HH:MM:SS: text"), lines separated by CR LF, no line end after the
// last. Written by logActivity and by the robot program; listed and shown by the log viewer.

#include "util/datetime.h"

#include <string>
#include <string_view>
#include <vector>

namespace kiv::catalogue {

// The logs folder of a catalogue directory.
std::string logsDir(const std::string& catalogueDir);
// The log file of a day: <dir>/logs/activityYYYYMMDD.log.
std::string activityLogPath(const std::string& catalogueDir, const DateTime& day);

// Appends one entry stamped with now. Does not create the logs folder; throws kiv::Error when
// the file cannot be created or written.
void logActivity(const std::string& catalogueDir, const std::string& text);
void logActivity(const std::string& catalogueDir, const std::string& text, const DateTime& now);

// The names of the "*.log" files of the logs folder, sorted; creates the folder when missing.
std::vector<std::string> listLogFiles(const std::string& catalogueDir);
// The text of one log file. name must be a plain file name of the logs folder (no "/", not "."
// or ".."); throws kiv::Error otherwise or when it cannot be read.
std::string readLogFile(const std::string& catalogueDir, const std::string& name);
// Deletes one log file (same name rule); returns false when it did not exist.
bool deleteLogFile(const std::string& catalogueDir, const std::string& name);
// The day ("YYYYMMDD") of a day log's name ("activityYYYYMMDD.log"); empty for any other name.
std::string dayOfLogName(std::string_view name);
// Appends entries as they stand to the day log name (a day's, see dayOfLogName), after its
// entries; creates the logs folder when missing. Throws kiv::Error for another name and when the
// file cannot be written.
void appendLogEntries(const std::string& catalogueDir, const std::string& name,
                      const std::vector<std::string>& entries);
// The entries of a log text: lines split at CR LF or LF.
std::vector<std::string> logLines(const std::string& text);

} // namespace kiv::catalogue
