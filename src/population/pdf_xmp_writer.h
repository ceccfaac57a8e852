#pragma once

// Writing the catalogue's extended metadata back into a PDF file: the record's packet goes into
// the PDF's XMP metadata, beside every property the PDF already has, in an rdf:Description of
// the program's own namespace that replaces the previous one.

#include "population/pdf_metadata.h"
#include "population/pdf_stage.h"

#include <string>
#include <string_view>

namespace kiv::population {

// The XMP packet that holds pdfPacket's properties plus the catalogue's: one rdf:Description in
// the program's namespace with a wyn:xmp node carrying the non-empty review attributes (none when
// all are empty) and a wyn:packet property holding cataloguePacket's root element as an XML
// literal. Descriptions of ours already there are dropped, as are properties of our namespace in
// other descriptions. An empty pdfPacket gives a new packet. A cataloguePacket that is itself an
// XMP packet (a record's XMP data taken from a PDF) is the result as it is, re-serialised. Throws kiv::Error when
// cataloguePacket is empty or not well-formed XML, or when pdfPacket does not parse or is not an
// XMP packet (it cannot be kept then).
std::string mergeExtendedPacket(std::string_view pdfPacket, std::string_view cataloguePacket,
                                const ReviewAttributes& review = {});

// Replaces the XMP metadata of the PDF at path with mergeExtendedPacket of its own packet and
// cataloguePacket, as the document catalog's /Metadata stream (/Type /Metadata /Subtype /XML,
// uncompressed). The update is appended to the file as an incremental update, so every byte of
// the file stays as it was (a damaged or linearized file is rewritten whole by the library). The
// new file is written beside the original, flushed to disk and renamed over it with the
// original's permissions: on any failure the original is untouched and the temporary file gone.
// Throws kiv::Error: "<path> is encrypted: its metadata cannot be written", "<path> is signed:
// writing would break its signature", "Cannot read PDF file <path>: <reason>", or "Cannot write
// the XMP metadata of <path>: <reason>" (the packets, the size limit, the disk).
void writePdfXmp(const std::string& path, std::string_view cataloguePacket, const ReviewAttributes& review = {},
                 const PdfLimits& limits = {});

} // namespace kiv::population
