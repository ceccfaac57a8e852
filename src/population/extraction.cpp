#include "population/extraction.h"

#include "population/skip_rules.h"
#include "population/summary_info.h"
#include "util/strings.h"

namespace kiv::population {

DocumentMetadata extractDocumentMetadata(const std::string& path, bool retrieveXmp)
{
    DocumentMetadata m;
    SummaryInfo summary = readSummaryInfo(path);
    m.title = std::move(summary.title);
    m.author = std::move(summary.author);
    m.subject = std::move(summary.subject);
    m.comments = std::move(summary.comments);
    m.keywords = std::move(summary.keywords);
    m.pageCount = summary.pageCount;

    if (retrieveXmp && str::sameTextStr(fileExtension(path), ".pdf")) {
        PdfValues pdf;
        DublinCoreValues dc;
        m.xmp = readPdfXmp(path, pdf, dc);
        if (!dc.title.empty()) {
            m.title = dc.title;
        }
        if (!dc.subject.empty()) {
            m.subject = dc.subject;
        }
        if (!pdf.keywords.empty()) {
            m.keywords = pdf.keywords;
        }
        if (!dc.creator.empty()) {
            m.author = dc.creator;
        }
        m.publisher = dc.publisher;
    }
    return m;
}

} // namespace kiv::population
