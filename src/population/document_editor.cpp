/*
 * Gathers what an editor shows for one document and writes the edited fields back to the
 * catalogue. Opening starts from the stored record and layers defaults over it, first from the
 * PDF, then from the file's summary information, so the earlier source wins. An Error raised while
 * reading the file becomes a notice, whereas a missing record is thrown to the caller. Saving
 * looks the record up again by key. The packet kept at opening is what the working packet is later
 * compared with to decide whether the PDF needs writing.
 */
#include "population/document_editor.h"

#include "catalogue/drive_maps.h"
#include "catalogue/store.h"
#include "population/skip_rules.h"
#include "util/error.h"
#include "util/strings.h"

#include <algorithm>
#include <filesystem>

namespace kiv::population {

namespace {

bool isPdfName(const std::string& fileName)
{
    return str::sameTextStr(fileExtension(fileName), ".pdf");
}

// Reports true only when it stored something, so an empty value never counts as a change and
// existing text is never replaced.
bool fillEmpty(std::string& field, const std::string& value)
{
    if (!field.empty() || value.empty()) {
        return false;
    }
    field = value;
    return true;
}

// The PDF stage: defaults from the PDF's own metadata; problems become notices.
void takePdfStage(EditorOpening& opening, const std::vector<std::string>& documentTypes)
{
    if (!opening.fileExists) {
        opening.notices.push_back(kFileNotAvailable);
        return;
    }
    PdfStage stage;
    // When the read throws, pdfRead stays false and the fields keep the record's values; only a
    // notice is added.
    try {
        stage = readPdfStage(opening.filePath);
    } catch (const Error& e) {
        opening.notices.push_back(e.what());
        return;
    }
    opening.pdfRead = true;
    opening.pdfPacket = stage.packet;
    // A message about the packet does not end the stage: the rest of what was read is still
    // offered as defaults.
    if (!stage.xmp.message.empty()) {
        opening.notices.push_back(stage.xmp.message);
    }
    const EditorDefaults defaults = applyPdfDefaults(opening.metadata.fields, stage, documentTypes);
    opening.metadata.fields = defaults.fields;
    opening.modified = opening.modified || defaults.modified;
}

} // namespace

EditorMetadata editorMetadata(const catalogue::DocumentRecord& r)
{
    EditorMetadata m;
    EditorFields& f = m.fields;
    f.documentType = r.documentType;
    f.title = r.title;
    f.author = r.author;
    f.subject = r.subject;
    f.description = r.description;
    f.keywords = r.keywords;
    f.publisher = r.publisher;
    f.noOfPages = r.noOfPages;
    f.checkedBy = r.checkedBy;
    f.dateChecked = r.dateChecked;
    f.status = r.status;
    f.descriptionWriter = r.descriptionWriter;
    f.xmpData = r.xmpData;
    m.category = r.category;
    return m;
}

bool applySummaryDefaults(EditorFields& fields, const SummaryInfo& summary)
{
    bool changed = fillEmpty(fields.title, summary.title);
    // fillEmpty stands left of the || so that it runs each time. With "changed ||" in front, a
    // filled title would short-circuit the line and leave the author empty.
    changed = fillEmpty(fields.author, summary.author) || changed;
    changed = fillEmpty(fields.subject, summary.subject) || changed;
    changed = fillEmpty(fields.description, summary.comments) || changed;
    changed = fillEmpty(fields.keywords, summary.keywords) || changed;
    // Zero means unknown on both sides: a stored count of 12 stays, and a summary count of 0
    // changes nothing.
    if (fields.noOfPages == 0 && summary.pageCount != 0) {
        fields.noOfPages = summary.pageCount;
        changed = true;
    }
    return changed;
}

EditorOpening openDocumentEditor(const catalogue::Store& store, const catalogue::DocumentKey& key,
                                 const std::string& rootPath, bool pdfStage)
{
    auto record = store.findDocument(key);
    if (!record) {
        throw Error(kEditorRecordMissingOnOpen);
    }
    EditorOpening opening;
    opening.record = *record;
    opening.metadata = editorMetadata(*record);
    opening.filePath = catalogue::buildPath(rootPath, key.parentFolders, key.folder, key.fileName);
    opening.isPdf = isPdfName(key.fileName);
    // With an error_code the check returns false on failure instead of throwing, so an unreachable
    // path simply counts as a missing file.
    std::error_code ec;
    opening.fileExists = std::filesystem::is_regular_file(opening.filePath, ec);
    // This has to run before the summary step, which fills only what is still empty; swapped,
    // summary texts would occupy fields before the PDF's values were considered.
    if (pdfStage && opening.isPdf) {
        takePdfStage(opening, store.typeNames(catalogue::TypeKind::Document));
    }
    if (opening.fileExists) {
        try {
            applySummaryDefaults(opening.metadata.fields, readSummaryInfo(opening.filePath));
        } catch (const Error& e) {
            opening.notices.push_back(e.what());
        }
    }
    return opening;
}

void saveDocumentMetadata(catalogue::Store& store, const catalogue::DocumentKey& key, const EditorMetadata& m)
{
    auto record = store.findDocument(key);
    if (!record) {
        throw Error(kEditorRecordMissingOnSave);
    }
    // Edits go onto the record just looked up, so fields not assigned below go back with the
    // values they had. updateDocument at the end hands over the result.
    catalogue::DocumentRecord& r = *record;
    const EditorFields& f = m.fields;
    r.documentType = f.documentType;
    r.title = f.title;
    r.subject = f.subject;
    r.category = m.category;
    r.author = f.author;
    r.descriptionWriter = f.descriptionWriter;
    r.description = f.description;
    r.keywords = f.keywords;
    r.publisher = f.publisher;
    r.noOfPages = f.noOfPages;
    r.checkedBy = f.checkedBy;
    if (!f.dateChecked.isZero()) {
        r.dateChecked = f.dateChecked;
    }
    r.status = f.status;
    r.xmpData = f.xmpData;
    store.updateDocument(key, r);
}

bool shouldWritePdfXmp(const std::string& fileName, bool updateFlag, const std::string& workingPacket,
                       const std::string& pdfPacket)
{
    // With the flag on and "a.pdf", a packet identical to the one read at opening still gives
    // false, so an unchanged PDF is not rewritten.
    return updateFlag && isPdfName(fileName) && !workingPacket.empty() && workingPacket != pdfPacket;
}

ReviewAttributes reviewAttributes(const EditorFields& f)
{
    ReviewAttributes review;
    review.docType = f.documentType;
    review.checkedBy = f.checkedBy;
    if (!f.dateChecked.isZero()) {
        // XMP dates put a "T" between the date and the time.
        review.dateChecked = f.dateChecked.toIso();
        std::replace(review.dateChecked.begin(), review.dateChecked.end(), ' ', 'T');
    }
    review.descriptionWriter = f.descriptionWriter;
    review.status = f.status;
    return review;
}

} // namespace kiv::population
