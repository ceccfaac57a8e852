// kiv pdf: metadata of PDF files.

#include "cli/common.h"
#include "cli/pdf_stage_output.h"
#include "cli/registry.h"
#include "cli/table_writer.h"
#include "cli/xml_input.h"
#include "population/pdf_metadata.h"
#include "population/pdf_stage.h"
#include "population/pdf_xmp_writer.h"
#include "util/error.h"

#include <iostream>
#include <nlohmann/json.hpp>

namespace kiv::cli {

namespace {

// Prints the six values as a Field/Value table, or with --json as one object.
void printFields(const population::DublinCoreValues& dc, const population::PdfValues& pdf, const GlobalOptions& options)
{
    // Pairs each printed name with a pointer to its value, so that both formats show the same
    // fields in the same order without copying them.
    const std::pair<const char*, const std::string*> fields[] = {
        {"Title", &dc.title},     {"Creator", &dc.creator},     {"Description", &dc.description},
        {"Subject", &dc.subject}, {"Publisher", &dc.publisher}, {"Keywords", &pdf.keywords},
    };
    if (options.json) {
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        for (const auto& [name, value] : fields) {
            j[name] = *value;
        }
        // The replace handler puts a substitute character in place of bytes that are not valid
        // UTF-8. With the default handler, dump() would throw on such text from a PDF.
        std::cout << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return;
    }
    writeTsvLine(std::cout, {"Field", "Value"});
    for (const auto& [name, value] : fields) {
        writeTsvLine(std::cout, {name, *value});
    }
}

void pdfXmp(const std::string& file, const GlobalOptions& options)
{
    population::PdfValues pdf;
    population::DublinCoreValues dc;
    population::XmpResult result = population::readPdfXmp(file, pdf, dc);
    // The one status that stops before any output, since there are no values to show; main then
    // exits with kExitFailed.
    if (result.status == population::XmpStatus::Unreadable) {
        throw Error(result.message);
    }
    // A missing packet or one that is not XMP is only noted on stderr. The table still follows and
    // the command ends as done.
    if (result.status == population::XmpStatus::NoPacket) {
        std::cerr << "kiv: No XMP metadata in " << file << '\n';
    } else if (result.status == population::XmpStatus::NotXmp) {
        std::cerr << "kiv: " << result.message << '\n';
    }
    // Has to come before the throw below, or a damaged packet would also hide the values that were
    // found.
    printFields(dc, pdf, options);
    // A packet that does not parse or is too large to read is a problem, as it is for a
    // population: the fields above are what the file's information dictionary held.
    if (result.status == population::XmpStatus::Malformed || result.status == population::XmpStatus::TooLarge) {
        throw FinishedWithProblems(result.message);
    }
}

// Follows the same order as pdfXmp(): notes to stderr, then the result, then the exception that
// changes the exit status.
void pdfStage(const std::string& file, bool withPacket, const GlobalOptions& options)
{
    population::PdfStage stage = population::readPdfStage(file);
    const population::XmpStatus status = stage.xmp.status;
    if (status == population::XmpStatus::NoPacket) {
        std::cerr << "kiv: No XMP metadata in " << file << '\n';
    } else if (status == population::XmpStatus::NotXmp) {
        std::cerr << "kiv: " << stage.xmp.message << '\n';
    }
    printPdfStage(stage, withPacket, options);
    // As with pdf xmp: a packet that does not parse or is too large is a problem; the rest of
    // the stage (pages, information entries) is printed above.
    if (status == population::XmpStatus::Malformed || status == population::XmpStatus::TooLarge) {
        throw FinishedWithProblems(stage.xmp.message);
    }
}

// The review options are bound straight to the members of review, so an option that is not given
// leaves its member as it was constructed.
struct WriteXmpArgs
{
    std::string file;
    std::string packetFile;
    population::ReviewAttributes review;
};

void addStage(CLI::App& pdf, GlobalOptions& options)
{
    auto* stage = pdf.add_subcommand("stage", "What the metadata of a PDF file gives the document metadata editor: "
                                              "pages, information entries, the XMP lists and review attributes");
    // Both values are shared with the callback, which runs after addStage() has returned.
    // withPacket starts as false, so the packet is printed only when the flag is given.
    auto file = std::make_shared<std::string>();
    auto withPacket = std::make_shared<bool>(false);
    stage->add_option("FILE", *file, "PDF file")->required();
    stage->add_flag("--packet", *withPacket, "Also print the XMP packet as laid out for the editor");
    stage->callback([file, withPacket, &options] { pdfStage(*file, *withPacket, options); });
}

// Takes no GlobalOptions, because the command prints no result that --json could change.
void addWriteXmp(CLI::App& pdf)
{
    auto* write = pdf.add_subcommand("write-xmp", "Writes a catalogue packet into the XMP metadata of a PDF file, "
                                                  "keeping the file's other metadata");
    auto args = std::make_shared<WriteXmpArgs>();
    write->add_option("FILE", args->file, "PDF file")->required();
    write->add_option("PACKET_FILE", args->packetFile, "The packet (\"-\" for stdin)")->required();
    write->add_option("--doc-type", args->review.docType, "Document type to record with it");
    write->add_option("--checked-by", args->review.checkedBy, "Checked by to record with it");
    write->add_option("--date-checked", args->review.dateChecked, "Date checked (an XMP date) to record with it");
    write->add_option("--status", args->review.status, "Status to record with it");
    write->add_option("--description-writer", args->review.descriptionWriter, "Description writer to record with it");
    // The packet file is read while the arguments are evaluated, before writePdfXmp() starts. If
    // that read throws, the PDF has not been touched.
    write->callback([args] { population::writePdfXmp(args->file, readInputFile(args->packetFile), args->review); });
}

// The subcommands hang below "pdf", and exactly one of them must be given. The xmp command is
// built here and the other two by their helpers.
Registrar reg("pdf", [](CLI::App& app, GlobalOptions& options) {
    auto* pdf = app.add_subcommand("pdf", "Metadata of PDF files");
    pdf->require_subcommand(1);
    auto* xmp = pdf->add_subcommand("xmp", "The title, creator, description, subject, publisher and keywords that "
                                           "the XMP packet of a PDF file holds");
    auto file = std::make_shared<std::string>();
    xmp->add_option("FILE", *file, "PDF file")->required();
    xmp->callback([file, &options] { pdfXmp(*file, options); });
    addStage(*pdf, options);
    addWriteXmp(*pdf);
});

} // namespace

} // namespace kiv::cli
