#pragma once

// The document status view: the documents of the whole catalogue with one review status,
// ordered by folder.

#include "catalogue/store.h"
#include "util/locale.h"

#include <string>
#include <string_view>
#include <vector>

namespace kiv::search {

enum class StatusKind { Checked, Unchecked, Rescan };

// The kind's name: "Checked", "Unchecked", "Rescan".
const char* statusKindName(StatusKind kind);
// The stored Status value the kind selects: "Checked", empty, "Rescan".
std::string storedStatus(StatusKind kind);
// Reads a kind name (letter case ignored). Throws kiv::Error for anything else.
StatusKind parseStatusKind(std::string_view name);

// The documents whose Status is the kind's stored value (Unchecked: an empty Status, which is
// also what a document without a status holds), ordered by DriveMap, Parent folders, Folder
// and File name.
std::vector<catalogue::DocumentRecord> statusDocuments(const catalogue::Store& catalogue, StatusKind kind);

// The list: "Drive", "Parent folders", "Folder", "Name", "Title", "File date", "Time", "Status".
const std::vector<std::string>& statusHeaders();
// A row's cells in header order (Parent folders with "/" between names).
std::vector<std::string> statusCells(const catalogue::DocumentRecord& rec, const Locale& locale);

} // namespace kiv::search
