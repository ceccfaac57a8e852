#pragma once

// The document metadata editor's work on the catalogue: what it shows when it opens (the record,
// the PDF's own metadata and the file's summary information as defaults for empty fields) and
// what Save writes (the record, and the packet into the PDF when asked).

#include "catalogue/records.h"
#include "population/pdf_stage.h"
#include "population/summary_info.h"

#include <string>
#include <vector>

namespace kiv::catalogue {
class Store;
}

namespace kiv::population {

inline constexpr const char* kEditorRecordMissingOnOpen =
    "DriveMap, ParentFolders, Folder and FileName not found in document table";
inline constexpr const char* kEditorRecordMissingOnSave =
    "DriveMap, Parentfolders, Folder and FileName not found in document table";
inline constexpr const char* kFileNotAvailable = "File not available";

// The editable part of a document record: the fields the PDF stage knows plus Category.
struct EditorMetadata
{
    EditorFields fields;
    std::string category;

    bool operator==(const EditorMetadata&) const = default;
};

// What the editor shows when it opens one document.
struct EditorOpening
{
    catalogue::DocumentRecord record; // as stored: the key fields, Filedate and File size shown read-only
    EditorMetadata metadata;          // the record's fields with the defaults taken
    std::string filePath;             // the file in the file system
    bool isPdf = false;               // the file name ends in ".pdf" (letter case ignored)
    bool fileExists = false;
    bool pdfRead = false;             // the PDF stage read the file
    std::string pdfPacket;            // the packet read from the PDF; empty when none was read
    bool modified = false;            // a default changed the record (the page count): Save is needed
    std::vector<std::string> notices; // messages for the user ("File not available", packet and read errors)
};

// The record's metadata as the editor edits it.
EditorMetadata editorMetadata(const catalogue::DocumentRecord& record);

// Opens the editor on the record of key below rootPath. With pdfStage on (the PdfViewer option)
// and a ".pdf" file name, the PDF's packet, page count and document information give defaults
// (applyPdfDefaults): a missing file adds kFileNotAvailable to the notices, a file that cannot be
// read or a packet that cannot be interpreted adds its message, and the stage is skipped. Then
// the file's summary information fills Title, Author, Subject, Description (Comments) and
// Keywords when still empty and the page count when 0 (a read failure is a notice). Throws
// kiv::Error kEditorRecordMissingOnOpen when there is no record.
EditorOpening openDocumentEditor(const catalogue::Store& store, const catalogue::DocumentKey& key,
                                 const std::string& rootPath, bool pdfStage);

// Fills each of Title, Author, Subject, Description (from Comments) and Keywords only when empty,
// and the page count only when 0. True when a field changed.
bool applySummaryDefaults(EditorFields& fields, const SummaryInfo& summary);

// Writes the editor's fields into the record of key: Document Type, Title, Subject, Category,
// Author, Description writer, Description, Keywords, Publisher, NoOfPages, Checked by, Status,
// XMP data, and Date checked only when it is set (an unset date keeps the stored one). Every other
// field stays. Throws kiv::Error kEditorRecordMissingOnSave when there is no record.
void saveDocumentMetadata(catalogue::Store& store, const catalogue::DocumentKey& key, const EditorMetadata& metadata);

// True when Save must write the packet into the PDF: a ".pdf" file name, the update flag on, and a
// working packet that is not empty and differs from the packet read when opening.
bool shouldWritePdfXmp(const std::string& fileName, bool updateFlag, const std::string& workingPacket,
                       const std::string& pdfPacket);

// The review attributes written beside the packet into the PDF (Date checked as an XMP date, none
// when unset).
ReviewAttributes reviewAttributes(const EditorFields& fields);

} // namespace kiv::population
