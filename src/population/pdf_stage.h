#pragma once

// The PDF stage of the document metadata editor: what a PDF's own metadata (its XMP packet, page
// count and document information) says about the document, and the defaults the editor takes
// from it for the record's empty fields.

#include "population/pdf_metadata.h"
#include "util/datetime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::population {

// One value of an XMP list with its qualifier: the xml:lang of a title, the role of a creator
// (several roles joined with ", "); empty when there is none.
struct QualifiedText
{
    std::string text;
    std::string qualifier;

    bool operator==(const QualifiedText&) const = default;
};

// The review attributes of the program's own "wyn:xmp" node in a PDF's XMP packet.
struct ReviewAttributes
{
    std::string docType;           // wyn:docType
    std::string checkedBy;         // wyn:checkedBy
    std::string dateChecked;       // wyn:dateChecked, an XMP date as written
    std::string descriptionWriter; // wyn:descriptionWriter
    std::string status;            // wyn:status

    bool operator==(const ReviewAttributes&) const = default;
};

// What the XMP packet of a PDF says, read once.
struct PacketInterpretation
{
    // Read when the packet was interpreted; NoPacket when it is empty; NotXmp, Malformed or
    // TooLarge end the interpretation with message saying why (the lists then stay empty).
    XmpStatus status = XmpStatus::NoPacket;
    std::string message;
    std::vector<QualifiedText> titles;       // //dc:title//rdf:li, qualifier xml:lang
    std::vector<QualifiedText> creators;     // //dc:creator//rdf:li, plain or rdf:value + role
    std::vector<QualifiedText> descriptions; // //dc:description//rdf:li
    std::vector<QualifiedText> publishers;   // //dc:publisher//rdf:li
    std::string keywords;                    // pdf:Keywords; later rdf:Description nodes override
    bool hasReview = false;                  // a wyn:xmp node was found
    ReviewAttributes review;
};

// Everything the editor's PDF stage reads from one file.
struct PdfStage
{
    // The XMP packet as UTF-8 text (xmlSafeXmpText) laid out by indentXml; empty when the file
    // has none or it is too large to read.
    std::string packet;
    int pageCount = 0;
    // The document information entries: key 1 author, 2 title, 3 subject, 4 keywords.
    std::string infoAuthor;
    std::string infoTitle;
    std::string infoSubject;
    std::string infoKeywords;
    PacketInterpretation xmp;
};

// Reads the PDF stage of a file with the checks and limits of readPdfInfo. A packet that is not
// XMP, does not parse or is too large is reported in the result's xmp part, not thrown. Throws
// kiv::Error "Cannot read PDF file <path>: <reason>" when the file is missing, not a regular
// file, has no PDF header or cannot be read as a PDF.
PdfStage readPdfStage(const std::string& path, const PdfLimits& limits = {});

// Interprets a packet text (UTF-8, as xmlSafeXmpText gives it). Never throws for bad input.
PacketInterpretation interpretPdfPacket(std::string_view packet);

// The record fields the document metadata editor shows and the PDF stage may fill.
struct EditorFields
{
    std::string documentType;
    std::string title;
    std::string author;
    std::string subject;
    std::string description;
    std::string keywords;
    std::string publisher;
    int64_t noOfPages = 0;
    std::string checkedBy;
    DateTime dateChecked; // zero when not set
    std::string status;
    std::string descriptionWriter;
    std::string xmpData;

    bool operator==(const EditorFields&) const = default;
};

// What the PDF stage makes of the fields.
struct EditorDefaults
{
    EditorFields fields;
    bool modified = false; // the page count was corrected: the record must be saved
};

// The editor's fields after the PDF stage's defaults. The page count becomes the PDF's when it
// differs (and sets modified). Each of these is filled only when empty: Author from the first
// creator's name, else information key 1; Title from the first title, else key 2; Description
// from the first description, else key 3; Keywords from pdf:Keywords, else key 4; Publisher from
// the first publisher. The wyn:xmp attributes fill an empty Document Type (only with a type of
// documentTypes, ASCII case ignored, spelt as listed there), Checked by, Status and Description
// writer; an unset Date checked takes wyn:dateChecked when the status is then not empty and the
// date can be read. An empty XMP data takes the PDF packet. Values are taken whole.
EditorDefaults applyPdfDefaults(const EditorFields& current, const PdfStage& stage,
                                const std::vector<std::string>& documentTypes);

} // namespace kiv::population
