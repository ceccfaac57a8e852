/*
 * Turns folder and document records into lists of field name and text, and sets single fields from
 * typed text. Both directions share the table names, which are matched ignoring letter case and
 * outer blanks. A typed assignment is split first, then its name is looked up, and the value goes
 * through a date or number converter or is stored as it is. Key fields are refused, because they
 * identify the record. Setters change just the record in memory; storing it is left to the caller.
 */
#include "cli/record_fields.h"

#include "util/error.h"
#include "util/strings.h"

#include <fmt/format.h>

namespace kiv::cli {

namespace {

// A zero date stands for "none" and becomes empty text, which dateFrom() reads back as a zero
// date.
std::string dateText(const DateTime& d)
{
    return d.isZero() ? std::string() : d.toIso();
}

// Blank text gives the default date and so clears the field. Text that cannot be parsed is
// reported with the field's name and the value as typed, in place of the parser's own message.
DateTime dateFrom(const std::string& field, const std::string& value)
{
    std::string v = str::trimBlanks(value);
    if (v.empty()) {
        return {};
    }
    try {
        return str::strToDateTimeVar(v);
    } catch (const Error&) {
        throw Error(fmt::format("Field '{}' needs a date: '{}'", field, value));
    }
}

int64_t numberFrom(const std::string& field, const std::string& value)
{
    std::string v = str::trimBlanks(value);
    // A minus is skipped only when something follows it, so "-" alone fails the digit test. "-12"
    // passes; "+5", "1 000" and "12.5" do not.
    size_t i = v.size() > 1 && v[0] == '-' ? 1 : 0;
    // At most 18 characters, sign included, keep the value inside 64 bits, whose largest number
    // has 19 digits. std::stoll therefore cannot overflow below.
    if (v.empty() || v.find_first_not_of("0123456789", i) != std::string::npos || v.size() > 18) {
        throw Error(fmt::format("Field '{}' needs a whole number: '{}'", field, value));
    }
    return std::stoll(v);
}

// Pairs a field name with the string it sets. The target points into the caller's record, so such
// an entry must not outlive the call.
struct TextField
{
    const char* name;
    std::string* target;
};

[[noreturn]] void refuseKey(const std::string& name)
{
    throw Error(fmt::format("Field '{}' is part of the key and cannot be set here", name));
}

} // namespace

std::vector<std::pair<std::string, std::string>> folderFields(const catalogue::FolderRecord& r)
{
    return {{"DriveMap", r.driveMap},       {"Parent folders", r.parentFolders},
            {"Folder", r.folder},           {"Folder Title", r.folderTitle},
            {"Description", r.description}, {"Keywords", r.keywords},
            {"Date", dateText(r.date)},     {"Folder type", r.folderType},
            {"XMP data", r.xmpData},        {"Owner", r.owner}};
}

// These names are also the list that documentFieldName() searches. A field added here needs a
// branch or table entry in setDocumentField() too, as a name found there without one sets nothing.
std::vector<std::pair<std::string, std::string>> documentFields(const catalogue::DocumentRecord& r)
{
    return {{"DriveMap", r.driveMap},
            {"Parent folders", r.parentFolders},
            {"Folder", r.folder},
            {"File name", r.fileName},
            {"Document Type", r.documentType},
            {"Title", r.title},
            {"Author", r.author},
            {"Subject", r.subject},
            {"Category", r.category},
            {"Description", r.description},
            {"Annotation", r.annotation},
            {"Description writer", r.descriptionWriter},
            {"Keywords", r.keywords},
            {"Filedate", dateText(r.filedate)},
            {"Publisher", r.publisher},
            {"XMP data", r.xmpData},
            {"File size", std::to_string(r.fileSize)},
            {"NoOfPages", std::to_string(r.noOfPages)},
            {"Checked by", r.checkedBy},
            {"Date checked", dateText(r.dateChecked)},
            {"Status", r.status}};
}

std::pair<std::string, std::string> splitAssignment(const std::string& text)
{
    size_t eq = text.find('=');
    if (eq == std::string::npos) {
        throw Error(fmt::format("'{}' is not FIELD=VALUE", text));
    }
    // Further "=" signs belong to the value: "Title=a=b" gives "Title" and "a=b". "Title=" gives
    // an empty value, which clears a text or date field.
    return {text.substr(0, eq), text.substr(eq + 1)};
}

// Tests the key names first, then the date, then the plain texts. Text values are stored
// untrimmed, exactly as typed.
void setFolderField(catalogue::FolderRecord& r, const std::string& field, const std::string& value)
{
    std::string f = str::trimBlanks(field);
    for (const char* key : {"DriveMap", "Parent folders", "Folder"}) {
        if (str::sameTextStr(f, key)) {
            refuseKey(key);
        }
    }
    if (str::sameTextStr(f, "Date")) {
        r.date = dateFrom("Date", value);
        return;
    }
    const TextField texts[] = {{"Folder Title", &r.folderTitle}, {"Description", &r.description},
                               {"Keywords", &r.keywords},        {"Folder type", &r.folderType},
                               {"XMP data", &r.xmpData},         {"Owner", &r.owner}};
    for (const auto& t : texts) {
        if (str::sameTextStr(f, t.name)) {
            *t.target = value;
            return;
        }
    }
    throw Error(fmt::format("Table Folders has no field '{}'", field));
}

// Uses the field list of an empty record for its names alone, so lookup and display cannot drift
// apart.
std::string documentFieldName(const std::string& field)
{
    std::string f = str::trimBlanks(field);
    for (const auto& [name, value] : documentFields({})) {
        if (str::sameTextStr(f, name)) {
            return name;
        }
    }
    return {};
}

void setDocumentField(catalogue::DocumentRecord& r, const std::string& field, const std::string& value)
{
    std::string name = documentFieldName(field);
    if (name.empty()) {
        throw Error(fmt::format("Table Documents has no field '{}'", field));
    }
    // The name is already in its canonical spelling here, so exact comparison is enough in this
    // function.
    if (name == "DriveMap" || name == "Parent folders" || name == "Folder" || name == "File name") {
        refuseKey(name);
    }
    if (name == "Filedate") {
        r.filedate = dateFrom(name, value);
    } else if (name == "Date checked") {
        r.dateChecked = dateFrom(name, value);
    } else if (name == "File size") {
        r.fileSize = numberFrom(name, value);
    } else if (name == "NoOfPages") {
        r.noOfPages = numberFrom(name, value);
    } else {
        const TextField texts[] = {{"Document Type", &r.documentType},
                                   {"Title", &r.title},
                                   {"Author", &r.author},
                                   {"Subject", &r.subject},
                                   {"Category", &r.category},
                                   {"Description", &r.description},
                                   {"Annotation", &r.annotation},
                                   {"Description writer", &r.descriptionWriter},
                                   {"Keywords", &r.keywords},
                                   {"Publisher", &r.publisher},
                                   {"XMP data", &r.xmpData},
                                   {"Checked by", &r.checkedBy},
                                   {"Status", &r.status}};
        for (const auto& t : texts) {
            if (name == t.name) {
                *t.target = value;
                return;
            }
        }
    }
}

} // namespace kiv::cli
