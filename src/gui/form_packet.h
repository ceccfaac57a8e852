#pragma once

// The metadata packet built from a shown form (folder pages and the document editor alike).

#include "metadata/packets.h"

#include <string>

namespace kiv::gui {

class HtmlView;

// The values of viewer's first form as "name=value" lines, in control order, as form submission
// collects them: a ticked check box gives its value (never "True"), an unticked one nothing.
// Throws kiv::Error when the form values cannot be read.
metadata::FormData formLines(HtmlView& viewer);

// The packet built from the values of viewer's first form. A form without a "wyn:xsd" entry
// (hand-written forms may lack it) builds nothing: fallback, the packet the record has, is
// returned then. Throws kiv::Error when the form values cannot be read.
std::string packetFromForm(HtmlView& viewer, const std::string& fallback);

} // namespace kiv::gui
