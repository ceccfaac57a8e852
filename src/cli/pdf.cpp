// kiv pdf: metadata of PDF files.

#include "cli/common.h"
#include "cli/registry.h"
#include "cli/table_writer.h"
#include "population/pdf_metadata.h"
#include "util/error.h"

#include <iostream>
#include <nlohmann/json.hpp>

namespace kiv::cli {

namespace {

// Prints the six values as a Field/Value table, or with --json as one object.
void printFields(const population::DublinCoreValues& dc, const population::PdfValues& pdf, const GlobalOptions& options)
{
    const std::pair<const char*, const std::string*> fields[] = {
        {"Title", &dc.title},     {"Creator", &dc.creator},     {"Description", &dc.description},
        {"Subject", &dc.subject}, {"Publisher", &dc.publisher}, {"Keywords", &pdf.keywords},
    };
    if (options.json) {
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        for (const auto& [name, value] : fields) {
            j[name] = *value;
        }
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
    if (result.status == population::XmpStatus::Unreadable) {
        throw Error(result.message);
    }
    if (result.status == population::XmpStatus::NoPacket) {
        std::cerr << "kiv: No XMP metadata in " << file << '\n';
    } else if (result.status == population::XmpStatus::NotXmp) {
        std::cerr << "kiv: " << result.message << '\n';
    }
    printFields(dc, pdf, options);
    // A packet that does not parse or is too large to read is a problem, as it is for a
    // population: the fields above are what the file's information dictionary held.
    if (result.status == population::XmpStatus::Malformed || result.status == population::XmpStatus::TooLarge) {
        throw FinishedWithProblems(result.message);
    }
}

Registrar reg("pdf", [](CLI::App& app, GlobalOptions& options) {
    auto* pdf = app.add_subcommand("pdf", "Metadata of PDF files");
    pdf->require_subcommand(1);
    auto* xmp = pdf->add_subcommand("xmp", "The title, creator, description, subject, publisher and keywords that "
                                           "the XMP packet of a PDF file holds");
    auto file = std::make_shared<std::string>();
    xmp->add_option("FILE", *file, "PDF file")->required();
    xmp->callback([file, &options] { pdfXmp(*file, options); });
});

} // namespace

} // namespace kiv::cli
