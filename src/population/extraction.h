#pragma once

// The metadata a document record takes from its file when it is catalogued: summary information
// and, for PDF files when asked for, the XMP packet.

#include "population/pdf_metadata.h"

#include <string>

namespace kiv::population {

struct DocumentMetadata
{
    std::string title;
    std::string author;
    std::string subject;
    std::string comments; // goes into the record's Description
    std::string keywords;
    std::string publisher;
    int pageCount = 0; // from a compound document's summary information; 0 when unknown
    XmpResult xmp;     // what reading the XMP packet came to (NoPacket when not read)
};

// Reads the metadata of the file at path for its catalogue record:
// 1. a compound document's summary information gives title, author, subject, comments,
//    keywords and page count; any other existing file gives the five texts from its user
//    extended attributes;
// 2. with retrieveXmp, for a file whose extension is ".pdf" (letter case ignored), each of the
//    XMP title, subject, keywords and creator that is not empty replaces title, subject,
//    keywords and author, and the XMP publisher becomes the publisher.
// A PDF whose packet cannot be read changes nothing (see xmp). Throws kiv::Error when a compound
// document cannot be opened (e.g. it is damaged); safe to call from several threads at once.
DocumentMetadata extractDocumentMetadata(const std::string& path, bool retrieveXmp);

// Whether a listed file could be read when its metadata was taken.
enum class FileRead {
    Ok,         // read (the metadata may still be empty, see ExtractOutcome::problem)
    Vanished,   // the file is gone (deleted, or replaced by a folder or a FIFO since it was listed)
    Unreadable, // the file is there but cannot be read (no permission, or out of memory)
};

struct ExtractOutcome
{
    FileRead read = FileRead::Ok;
    std::string message; // for Unreadable: the text for the user, naming the file
    // For Ok: why part of the metadata is missing, naming the file (a damaged compound document
    // gives no summary information); empty when nothing was missed.
    std::string problem;
    DocumentMetadata metadata;
    bool contentRead = false; // the file was opened to read its content
};

// extractDocumentMetadata for a file met by a listing, which may have changed since: a file that
// has vanished or that cannot be read (no permission) is reported in the outcome instead of
// thrown. A compound document whose summary information cannot be read (it is damaged) is still
// catalogued: the outcome is Ok, without summary information, and says why in problem, as a
// damaged PDF is catalogued without its XMP values. listedSize is the size the listing gave (-1:
// unknown). Only a compound document by its extension (hasCompoundExtension) at least as long as
// a compound document's header, and a PDF when its XMP is retrieved, are opened; of any other
// file only the extended attributes are read. dirFd, when not -1, is an open descriptor (O_PATH is
// enough) of the folder holding the file: its attributes are then reached by name below it. Safe
// to call from several threads at once; never throws kiv::Error.
ExtractOutcome extractForRecord(const std::string& path, bool retrieveXmp, int64_t listedSize = -1, int dirFd = -1);

} // namespace kiv::population
