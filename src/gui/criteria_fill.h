#pragma once

// Putting criteria back into the criteria pages of the search windows (a saved search opened from
// the main window): choosing a list entry that may no longer be listed, and giving a metadata form
// the "name=value" lines that searchFormLines read from it.

#include "metadata/packets.h"

#include <QString>

class QComboBox;

namespace kiv::gui {

class HtmlView;

// Makes the entry whose text is text current, adding it at the end when the list lacks it (a
// value saved earlier stays a criterion even when nothing in the catalogue has it now).
void chooseListed(QComboBox* box, const QString& text);

// Gives the shown form of view the values of lines (as searchFormLines reads them: visible named
// controls in order, a ticked box or a chosen option as its value): each control takes the next
// line of its name, a box or option is ticked when that line holds its value, a control without a
// line is emptied or unticked. Returns true when searchFormLines then reads lines back exactly;
// false when the form cannot hold them (another form, lines typed elsewhere), which the caller
// must not take for the saved criteria. Waits for a page still loading.
bool fillSearchForm(HtmlView& view, const metadata::FormData& lines);

} // namespace kiv::gui
