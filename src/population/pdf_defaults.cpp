// The defaults that the document metadata editor takes from the PDF stage (see pdf_stage.h).

#include "metadata/xml_util.h"
#include "population/pdf_stage.h"
#include "util/error.h"
#include "util/strings.h"

namespace kiv::population {

namespace {

// The text of the first entry, or empty. Entries are taken whole: a title "A=B; C" stays one value.
std::string firstText(const std::vector<QualifiedText>& entries)
{
    return entries.empty() ? std::string() : entries.front().text;
}

// Sets field to the first non-empty candidate when it is empty.
void fillEmpty(std::string& field, std::initializer_list<std::string_view> candidates)
{
    if (!field.empty()) {
        return;
    }
    for (std::string_view candidate : candidates) {
        if (!candidate.empty()) {
            field = candidate;
            return;
        }
    }
}

// The listed document type named name (ASCII case ignored), or empty.
std::string knownDocumentType(std::string_view name, const std::vector<std::string>& documentTypes)
{
    for (const std::string& type : documentTypes) {
        if (!type.empty() && str::sameTextStr(type, name)) {
            return type;
        }
    }
    return {};
}

void applyReview(EditorFields& fields, const ReviewAttributes& review, const std::vector<std::string>& documentTypes)
{
    if (fields.documentType.empty() && !review.docType.empty()) {
        fields.documentType = knownDocumentType(review.docType, documentTypes);
    }
    fillEmpty(fields.checkedBy, {review.checkedBy});
    fillEmpty(fields.status, {review.status});
    if (fields.dateChecked.isZero() && !fields.status.empty() && !review.dateChecked.empty()) {
        try {
            fields.dateChecked = metadata::xmpDateToDateTime(review.dateChecked);
        } catch (const Error&) {
            // A date that cannot be read leaves the field as it is.
        }
    }
    fillEmpty(fields.descriptionWriter, {review.descriptionWriter});
}

} // namespace

EditorDefaults applyPdfDefaults(const EditorFields& current, const PdfStage& stage,
                                const std::vector<std::string>& documentTypes)
{
    EditorDefaults result;
    EditorFields& f = result.fields;
    f = current;
    if (stage.pageCount != f.noOfPages) {
        f.noOfPages = stage.pageCount;
        result.modified = true;
    }
    const PacketInterpretation& xmp = stage.xmp;
    fillEmpty(f.author, {firstText(xmp.creators), stage.infoAuthor});
    fillEmpty(f.title, {firstText(xmp.titles), stage.infoTitle});
    fillEmpty(f.description, {firstText(xmp.descriptions), stage.infoSubject});
    fillEmpty(f.keywords, {xmp.keywords, stage.infoKeywords});
    fillEmpty(f.publisher, {firstText(xmp.publishers)});
    if (xmp.hasReview) {
        applyReview(f, xmp.review, documentTypes);
    }
    fillEmpty(f.xmpData, {stage.packet});
    return result;
}

} // namespace kiv::population
