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

// documentResultColourGroups over rows that arrive in batches (a streamed search): each batch's
// group numbers continue those of the batches before it, so the whole list is grouped as if it
// had come at once.
class DocumentResultGroups
{
  public:
    // The groups of the next batch of rows.
    std::vector<int> next(const std::vector<catalogue::DocumentRecord>& batch);

  private:
    bool m_started = false;
    std::string m_lastKey; // the folder path of the last row so far
    int m_group = 0;       // the group of the last row so far (also when it was a plain row)
};
// Rows of the status list: grouped by folder text (drive map, parent folders and folder).
std::vector<int> statusColourGroups(const std::vector<catalogue::DocumentRecord>& rows);

} // namespace kiv::search
