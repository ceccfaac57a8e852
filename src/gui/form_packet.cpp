#include "gui/form_packet.h"

#include "gui/html_view.h"

namespace kiv::gui {

metadata::FormData formLines(HtmlView& viewer)
{
    metadata::FormData lines;
    for (const FormEntry& e : viewer.formData()) {
        lines.push_back(metadata::formEntry(e.name.toStdString(), e.value.toStdString()));
    }
    return lines;
}

std::string packetFromForm(HtmlView& viewer, const std::string& fallback)
{
    metadata::MetadataPacket packet = metadata::buildMetadataPacket(formLines(viewer), true);
    return packet.text.empty() ? fallback : packet.text;
}

} // namespace kiv::gui
