#pragma once

// Metadata of PDF files: the XMP packet with its Dublin Core and PDF values, the page count and
// the document information dictionary.

#include "util/datetime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::population {

// PDF values of an XMP packet.
struct PdfValues
{
    std::string keywords; // pdf:Keywords
};

// Dublin Core values of an XMP packet. Title joins several values with ", "; the others hold
// each value in double quotes, the values separated by ";" (e.g. "Ann";"Bob"). A value keeps the
// line breaks typed into it; a line break followed by indenting blanks (a writer wrapping a long
// line) is read as one blank, and the ends are trimmed.
struct DublinCoreValues
{
    std::string title;
    std::string creator;
    std::string description;
    std::string subject;
    std::string publisher;
};

// What reading an XMP packet came to. Only Read adds values; every other status leaves them
// as they were.
enum class XmpStatus {
    Read,       // an XMP packet was found and read (it may still have held none of the values)
    NoPacket,   // the file has no XMP metadata
    NotXmp,     // the metadata parsed but is not an XMP packet
    Malformed,  // the metadata does not parse as XML
    Unreadable, // the file cannot be read as a PDF
    TooLarge,   // the metadata stream is larger than the limit: not read
};

struct XmpResult
{
    XmpStatus status = XmpStatus::NoPacket;
    std::string message; // why, for every status but Read and NoPacket
};

// Everything the catalogue reads from a PDF in one pass.
struct PdfInfo
{
    std::string xmpPacket;    // the document's XMP metadata stream as stored (empty when none)
    bool xmpTooLarge = false; // the stream was larger than the limit: xmpPacket stays empty
    int pageCount = 0;
    // The document information dictionary, as UTF-8 (empty when absent).
    std::string title;
    std::string author;
    std::string subject;
    std::string keywords;
    std::string creator;
    std::string producer;
    DateTime creationDate; // zero when absent or unreadable
    DateTime modDate;
};

// How much of a PDF file is read. A hostile file could otherwise hold an XMP stream that
// decodes to hundreds of megabytes.
struct PdfLimits
{
    int64_t maxXmpBytes = 4 << 20; // an XMP stream larger than this, stored or decoded, is skipped
};

// Reads a PDF file. A file without "%PDF-" in its first 1024 bytes is not handed to the
// library (which would scan all of it to repair it). Throws kiv::Error "Cannot read PDF file
// <path>: <reason>" when the file cannot be opened or parsed as a PDF or has no PDF header.
// Safe to call from several threads at once.
PdfInfo readPdfInfo(const std::string& path, const PdfLimits& limits = {});

// The whole content of a PDF file, after the checks of readPdfInfo (a regular file with "%PDF-"
// in its first 1024 bytes). Throws kiv::Error "Cannot read PDF file <path>: <reason>".
std::string readPdfFileBytes(const std::string& path);

// Adds what the XMP packet of a PDF file holds to pdf and dc (in/out: values are appended, see
// the structs). A file that cannot be read, or whose packet is missing, malformed, not XMP or
// too large, adds nothing; the result says which. Never throws for bad input.
XmpResult readPdfXmp(const std::string& path, PdfValues& pdf, DublinCoreValues& dc, const PdfLimits& limits = {});

// "The XMP metadata of <path> is not read: it is larger than <limit>": the note for a packet
// above the limit.
std::string xmpTooLargeMessage(const std::string& path, const PdfLimits& limits);

// The same for an XMP packet given as text (UTF-8 or UTF-16 with a byte order mark).
XmpResult readXmpPacket(std::string_view packet, PdfValues& pdf, DublinCoreValues& dc);

// The packet text as it is parsed: UTF-16 turned into UTF-8; the characters 15, 18 and 19
// removed; the other characters below 10 (tab included) and every byte that is not part of a
// valid UTF-8 sequence turned into blanks. Non-ASCII text is kept.
std::string cleanXmpText(std::string_view packet);

// The packet text as the document metadata editor keeps it: UTF-16 turned into UTF-8, the
// control characters that XML does not allow (every code below 32 but tab, CR and LF) removed,
// and every byte that is not part of a valid UTF-8 sequence turned into a blank. Non-ASCII text
// is kept.
std::string xmlSafeXmpText(std::string_view packet);

// A PDF date ("D:YYYYMMDDHHmmSS" with optional parts and zone) as a local date-time in the
// file's own clock, the zone ignored; zero when it cannot be read.
DateTime parsePdfDate(std::string_view text);

} // namespace kiv::population
