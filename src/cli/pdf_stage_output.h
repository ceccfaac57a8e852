#pragma once

// Printing the PDF stage of a file (kiv pdf stage): the table or JSON object of what a PDF's
// metadata says to the document metadata editor.

#include "cli/registry.h"
#include "population/pdf_stage.h"

namespace kiv::cli {

// Prints the stage as a Field/Value/Qualifier table (one row per list entry), or with --json as
// one object. withPacket adds the laid-out packet (row "Packet", key "Packet").
void printPdfStage(const population::PdfStage& stage, bool withPacket, const GlobalOptions& options);

} // namespace kiv::cli
