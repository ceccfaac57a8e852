#include "gui/form_packet.h"

#include "gui/html_view.h"
#include "metadata/packets.h"

namespace kiv::gui {

std::string packetFromForm(HtmlView& viewer, const std::string& fallback)
{
    metadata::FormData lines;
    for (const FormEntry& e : viewer.formData()) {
        lines.push_back(metadata::formEntry(e.name.toStdString(), e.value.toStdString()));
    }
    metadata::MetadataPacket packet = metadata::buildMetadataPacket(lines, true);
    return packet.text.empty() ? fallback : packet.text;
}

} // namespace kiv::gui
