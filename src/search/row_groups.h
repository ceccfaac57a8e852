#pragma once

// The grouping behind the row colours of the lists: consecutive rows with the same key share a
// group (and so a colour); the next different key starts a new group. The GUI draws one random
// colour per group number, lightened by the brightness factor.

#include "catalogue/records.h"
#include "population/document_list.h"

#include <string>
#include <vector>

namespace kiv::search {

// The group number of each row, counted from 0: a row whose key differs from the previous
// row's starts the next group. plain[i] true keeps row i in the default colours (-1); such rows
// still count as the previous row for the next one. plain may be empty (no plain rows).
std::vector<int> colourGroups(const std::vector<std::string>& keys, const std::vector<bool>& plain = {});

// Rows of a folder's document list or thumbnail list: grouped by sub-folder caption; the
// folder's own rows (empty caption) keep the default colours.
std::vector<int> subFolderColourGroups(const std::vector<population::DocumentListRow>& rows);
// Rows of the document search: grouped by folder path; rows without a drive map keep the
// default colours.
std::vector<int> documentResultColourGroups(const std::vector<catalogue::DocumentRecord>& rows);
// Rows of the status list: grouped by folder text (drive map, parent folders and folder).
std::vector<int> statusColourGroups(const std::vector<catalogue::DocumentRecord>& rows);

} // namespace kiv::search
