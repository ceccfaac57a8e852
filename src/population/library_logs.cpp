/*
 * Hands the start-up call on to the metadata module's XML set-up.
 */
#include "population/library_logs.h"

#include "metadata/xml_document.h"

namespace kiv::population {

void quietLibraryMessages()
{
    metadata::initXml();
}

} // namespace kiv::population
