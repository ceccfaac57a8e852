/*
 * Prints one PdfStage either as a single JSON object or as a three-column table. Small helpers
 * pair the output names with pointers into the stage, and both formats walk these same pairs, so
 * their fields come in the same order. The pointers hold only as long as the stage does, which is
 * why they are used within the printing call.
 */
#include "cli/pdf_stage_output.h"

#include "cli/table_writer.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kiv::cli {

namespace {

using population::QualifiedText;

// Only list entries fill qualifier; the other rows leave it empty to keep three columns.
struct Row
{
    std::string field;
    std::string value;
    std::string qualifier;
};

// A stage with two creators gives two "Creator" rows in the table, but one "Creators" array with
// two objects in JSON.
struct NamedList
{
    const char* field; // the table's row name
    const char* key;   // the JSON key
    const std::vector<QualifiedText>* entries;
};

std::vector<NamedList> lists(const population::PdfStage& stage)
{
    return {{"Title", "Titles", &stage.xmp.titles},
            {"Creator", "Creators", &stage.xmp.creators},
            {"Description", "Descriptions", &stage.xmp.descriptions},
            {"Publisher", "Publishers", &stage.xmp.publishers}};
}

std::vector<std::pair<const char*, const std::string*>> information(const population::PdfStage& stage)
{
    return {{"Author", &stage.infoAuthor},
            {"Title", &stage.infoTitle},
            {"Subject", &stage.infoSubject},
            {"Keywords", &stage.infoKeywords}};
}

std::vector<std::pair<const char*, const std::string*>> review(const population::PdfStage& stage)
{
    const population::ReviewAttributes& r = stage.xmp.review;
    return {{"Document type", &r.docType},
            {"Checked by", &r.checkedBy},
            {"Date checked", &r.dateChecked},
            {"Description writer", &r.descriptionWriter},
            {"Status", &r.status}};
}

void printJson(const population::PdfStage& stage, bool withPacket)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["Pages"] = stage.pageCount;
    j["Information"] = nlohmann::ordered_json::object();
    for (const auto& [name, value] : information(stage)) {
        j["Information"][name] = *value;
    }
    for (const NamedList& list : lists(stage)) {
        // Set before the loop, so a list without entries is printed as [] and its key is still
        // there.
        j[list.key] = nlohmann::ordered_json::array();
        for (const QualifiedText& entry : *list.entries) {
            j[list.key].push_back({{"Value", entry.text}, {"Qualifier", entry.qualifier}});
        }
    }
    j["Keywords"] = stage.xmp.keywords;
    // Without review attributes the key stays as null, so a reader of the JSON can tell that case
    // from attributes with empty values.
    j["Review"] = nullptr;
    if (stage.xmp.hasReview) {
        j["Review"] = nlohmann::ordered_json::object();
        for (const auto& [name, value] : review(stage)) {
            j["Review"][name] = *value;
        }
    }
    if (withPacket) {
        j["Packet"] = stage.packet;
    }
    // Invalid UTF-8 in the PDF's texts is replaced here; the default handler would throw.
    std::cout << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

} // namespace

void printPdfStage(const population::PdfStage& stage, bool withPacket, const GlobalOptions& options)
{
    if (options.json) {
        printJson(stage, withPacket);
        return;
    }
    std::vector<Row> rows;
    rows.push_back({"Pages", std::to_string(stage.pageCount), {}});
    for (const auto& [name, value] : information(stage)) {
        // The prefix keeps "Information Title" apart from the "Title" rows of the XMP list.
        rows.push_back({std::string("Information ") + name, *value, {}});
    }
    for (const NamedList& list : lists(stage)) {
        for (const QualifiedText& entry : *list.entries) {
            rows.push_back({list.field, entry.text, entry.qualifier});
        }
    }
    rows.push_back({"Keywords", stage.xmp.keywords, {}});
    // Where JSON shows null, the table has no review rows.
    if (stage.xmp.hasReview) {
        for (const auto& [name, value] : review(stage)) {
            rows.push_back({name, *value, {}});
        }
    }
    if (withPacket) {
        rows.push_back({"Packet", stage.packet, {}});
    }
    writeTsvLine(std::cout, {"Field", "Value", "Qualifier"});
    // The rows are written only after all of them have been built, under one header line.
    for (const Row& row : rows) {
        writeTsvLine(std::cout, {row.field, row.value, row.qualifier});
    }
}

} // namespace kiv::cli
