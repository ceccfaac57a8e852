#pragma once

// The fields of Folders and Documents records by their table names, as text, for kiv folder and
// kiv doc show|set.

#include "catalogue/records.h"

#include <string>
#include <utility>
#include <vector>

namespace kiv::cli {

// Every field of the record in table order, with its value as text (date-times as
// "YYYY-MM-DD HH:MM:SS", empty for none).
std::vector<std::pair<std::string, std::string>> folderFields(const catalogue::FolderRecord& rec);
std::vector<std::pair<std::string, std::string>> documentFields(const catalogue::DocumentRecord& rec);

// Splits "FIELD=VALUE" at its first "="; throws kiv::Error when there is none.
std::pair<std::string, std::string> splitAssignment(const std::string& text);

// Sets one field (name matched ignoring case and surrounding blanks) from text. Key fields are
// refused (kiv::Error), as are unknown fields and values of the wrong kind (date-times: ISO or
// the locale's short date; numbers: whole numbers; an empty text clears a date).
void setFolderField(catalogue::FolderRecord& rec, const std::string& field, const std::string& value);
void setDocumentField(catalogue::DocumentRecord& rec, const std::string& field, const std::string& value);

// The canonical name of a Documents field ("file name" gives "File name"); empty when unknown.
std::string documentFieldName(const std::string& field);

} // namespace kiv::cli
