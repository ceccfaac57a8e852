/*
 * Turns the form values a view reads into lines for the metadata code, and packetFromForm() goes
 * on to build a packet from them.
 */
#include "gui/form_packet.h"

#include "gui/html_view.h"

namespace kiv::gui {

namespace {

metadata::FormData linesOf(const FormEntries& entries)
{
    metadata::FormData lines;
    for (const FormEntry& e : entries) {
        lines.push_back(metadata::formEntry(e.name.toStdString(), e.value.toStdString()));
    }
    return lines;
}

} // namespace

// Names that belong to hidden inputs are left out here, while packetFromForm() keeps them.
metadata::FormData searchFormLines(HtmlView& viewer)
{
    return linesOf(viewer.visibleFormData());
}

std::string packetFromForm(HtmlView& viewer, const std::string& fallback)
{
    const metadata::FormData lines = linesOf(viewer.formData());
    metadata::MetadataPacket packet = metadata::buildMetadataPacket(lines, true);
    return packet.text.empty() ? fallback : packet.text;
}

} // namespace kiv::gui
