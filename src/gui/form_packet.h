#pragma once

// The metadata packet built from a shown form (folder pages and the document editor alike).

#include "metadata/packets.h"

#include <string>

namespace kiv::gui {

class HtmlView;

// The packet built from the values of viewer's first form. A form without a "wyn:xsd" entry
// (hand-written forms may lack it) builds nothing: fallback, the packet the record has, is
// returned then. Throws kiv::Error when the form values cannot be read.
std::string packetFromForm(HtmlView& viewer, const std::string& fallback);

// The "name=value" lines of the controls a person fills in on viewer's first form, in control
// order, as form submission gives them (a ticked box gives its value); hidden inputs give no line.
// Throws kiv::Error when the form values cannot be read.
metadata::FormData searchFormLines(HtmlView& viewer);

} // namespace kiv::gui
