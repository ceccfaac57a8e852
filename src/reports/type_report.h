#pragma once

// The configuration report of a folder type or a document type: its name, creator, date and
// description, and its definition, form and style sheet laid out and shown as source text.

#include "catalogue/records.h"
#include "util/locale.h"

#include <string>

namespace kiv::reports {

// The report of rec for its kind. The three stored texts are laid out (indentXml) and escaped;
// the name, UserID and description are escaped; the date is written in the locale's short date
// format (empty for no date).
std::string buildTypeReport(catalogue::TypeKind kind, const catalogue::TypeConfigRecord& rec, const Locale& locale);

} // namespace kiv::reports
