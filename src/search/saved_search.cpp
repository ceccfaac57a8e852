/*
 * Turns a folder or document search into escaped key=value text, reads that text back, and passes
 * it to and from the catalogue. Writing and reading both go through fieldsOf, which ties each key
 * to the member it stands for, so kind and mode must be set in the object before it is called.
 * Reading runs in stages: readLines checks the header and splits the lines, single fetches kind
 * and mode, and readField assigns the rest. Saving builds the search before it stores anything,
 * and loading compares the parsed kind with the one in the record.
 */
#include "search/saved_search.h"

#include "catalogue/saved_searches.h"
#include "util/error.h"
#include "util/strings.h"

#include <fmt/format.h>
#include <set>

namespace kiv::search {

namespace {

// The trailing space is part of the match; the version digits follow it directly.
constexpr std::string_view kHeader = "WynKiv saved search ";
// The format this version writes and reads. A later version that adds fields writes a higher
// number, so this one refuses its texts instead of running them without those fields.
constexpr int kFormatVersion = 1;

constexpr const char* kFullText = "full-text";
constexpr const char* kMetadata = "metadata";

// The fields of a saved search's kind and mode, pointing into one SavedSearch: so that writing
// and reading share one list of keys.
struct Fields
{
    // The targets stay valid only while the SavedSearch given to fieldsOf is alive and in place.
    std::vector<std::pair<const char*, std::string*>> texts;
    // Both form pointers are null for a full-text search, so they are tested before use.
    bool* formShown = nullptr;
    metadata::FormData* formLines = nullptr;
};

// The order of the entries is the order in which savedSearchText writes them. The keys stand in
// texts already stored, so after renaming one here readField would refuse those texts. The mode is
// tested first because a full-text search has the single key "text" for either kind.
Fields fieldsOf(SavedSearch& s)
{
    Fields f;
    if (s.mode == SavedSearchMode::FullText) {
        f.texts = {{"text", &s.text}};
    } else if (s.kind == SavedSearchKind::Folders) {
        auto& c = s.folders;
        f.texts = {{"drive", &c.driveMap},          {"parent", &c.parentFolders}, {"type", &c.folderType},
                   {"folder", &c.folder},           {"owner", &c.owner},          {"title", &c.folderTitle},
                   {"description", &c.description}, {"keywords", &c.keywords},    {"date", &c.date}};
        f.formShown = &c.formShown;
        f.formLines = &c.formLines;
    } else {
        auto& c = s.documents;
        f.texts = {{"file-name", &c.fileName},      {"title", &c.title},
                   {"type", &c.documentType},       {"subject", &c.subject},
                   {"category", &c.category},       {"author", &c.author},
                   {"description", &c.description}, {"keywords", &c.keywords},
                   {"date", &c.fileDate},           {"size", &c.fileSize}};
        f.formShown = &c.formShown;
        f.formLines = &c.formLines;
    }
    return f;
}

[[noreturn]] void unreadable(size_t lineNo, std::string_view why)
{
    throw Error(fmt::format("Cannot read line {} of the saved search: {}", lineNo, why));
}

std::string unescape(std::string_view v, size_t lineNo)
{
    auto out = str::backslashUnescape(v);
    if (!out) {
        unreadable(lineNo, "a backslash that starts no known escape");
    }
    return *out;
}

// One line split at its first "=": the key as written, the value already unescaped.
struct Line
{
    std::string key;
    std::string value;
};

// Reads the number after the header words. Digits must run to the end of the line, so a trailing
// space or CR is refused; leading zeros pass, and "01" reads as 1.
int formatVersion(std::string_view header)
{
    if (header.substr(0, kHeader.size()) != kHeader) {
        throw Error("The text is not a saved search");
    }
    const std::string_view number = header.substr(kHeader.size());
    int version = 0;
    for (char ch : number) {
        // The size is tested before the multiplication, so version reaches at most 100000 * 10 + 9
        // = 1000009 and cannot overflow; one more digit is then refused.
        if (ch < '0' || ch > '9' || version > 100000) {
            throw Error("The text is not a saved search");
        }
        version = version * 10 + (ch - '0');
    }
    // Catches a header with no digits at all, and the number 0.
    if (number.empty() || version < 1) {
        throw Error("The text is not a saved search");
    }
    return version;
}

// The "key=value" lines after the header, values unescaped.
std::vector<Line> readLines(std::string_view text)
{
    std::vector<std::string_view> raw;
    // A newline at the very end adds no empty line, because start then equals the size and the
    // loop stops. An empty line further up is kept, and is refused below for having no "=".
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end;
        raw.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (raw.empty()) {
        throw Error("The text is not a saved search");
    }
    // The version is judged before the other lines are looked at, so a later format gets its own
    // message and not a complaint about some line.
    const int version = formatVersion(raw[0]);
    if (version > kFormatVersion) {
        throw Error(fmt::format("The saved search was made by a newer version of WynKiv (format {}; this version "
                                "reads format {})",
                                version, kFormatVersion));
    }
    std::vector<Line> lines;
    for (size_t i = 1; i < raw.size(); ++i) {
        // Only the first "=" separates: "title=a=b" gives the key "title" and the value "a=b".
        // raw[0] is the header, so i + 1 is the line number counted from 1.
        const size_t eq = raw[i].find('=');
        if (eq == std::string_view::npos || eq == 0) {
            unreadable(i + 1, "it is not KEY=VALUE");
        }
        lines.push_back({std::string(raw[i].substr(0, eq)), unescape(raw[i].substr(eq + 1), i + 1)});
    }
    return lines;
}

// The value of the one line with key (which must be there exactly once).
const std::string& single(const std::vector<Line>& lines, const char* key)
{
    const std::string* found = nullptr;
    // The scan goes on after a match, since that is how a second line with the key is noticed.
    for (const auto& l : lines) {
        if (l.key == key) {
            if (found) {
                throw Error(fmt::format("The saved search gives the field {} twice", key));
            }
            found = &l.value;
        }
    }
    if (!found) {
        throw Error(fmt::format("The saved search has no field {}", key));
    }
    // The reference points into lines, which must outlive its use.
    return *found;
}

// Compares with the names that savedSearchText writes, letter case included.
SavedSearchKind parseKind(const std::string& value)
{
    if (value == savedSearchKindName(SavedSearchKind::Folders)) {
        return SavedSearchKind::Folders;
    }
    if (value == savedSearchKindName(SavedSearchKind::Documents)) {
        return SavedSearchKind::Documents;
    }
    throw Error(fmt::format("The saved search is of an unknown kind: {}", value));
}

SavedSearchMode parseMode(const std::string& value)
{
    if (value == kFullText) {
        return SavedSearchMode::FullText;
    }
    if (value == kMetadata) {
        return SavedSearchMode::Metadata;
    }
    throw Error(fmt::format("The saved search has an unknown mode: {}", value));
}

// Sets one field of f from a line; a repeated field other than "line" and an unknown one throw.
void readField(const Fields& f, const Line& l, std::set<std::string>& seen)
{
    // Form lines may repeat, so they are handled before the duplicate test and keep their order.
    // For a full-text search formLines is null, and the key "line" runs on to the final error.
    if (f.formLines && l.key == "line") {
        f.formLines->push_back(l.value);
        return;
    }
    if (!seen.insert(l.key).second) {
        throw Error(fmt::format("The saved search gives the field {} twice", l.key));
    }
    // No other value of "form" is accepted: "form=hidden" matches nothing in texts and ends in the
    // error below.
    if (f.formShown && l.key == "form" && l.value == "shown") {
        *f.formShown = true;
        return;
    }
    for (const auto& [key, target] : f.texts) {
        if (l.key == key) {
            *target = l.value;
            return;
        }
    }
    throw Error(
        fmt::format("The saved search holds the field {}={}, which this version of WynKiv cannot use", l.key, l.value));
}

// Only the value is escaped, so a key must hold no "=" and no line break.
std::string line(const char* key, std::string_view value)
{
    return std::string(key) + "=" + str::backslashEscape(value) + "\n";
}

} // namespace

const char* savedSearchKindName(SavedSearchKind kind)
{
    return kind == SavedSearchKind::Folders ? "folders" : "documents";
}

// The mode is not set here; it relies on FullText being the default in SavedSearch.
SavedSearch fullTextSavedSearch(SavedSearchKind kind, std::string text)
{
    SavedSearch s;
    s.kind = kind;
    s.text = std::move(text);
    return s;
}

SavedSearch metadataSavedSearch(FolderCriteria criteria)
{
    SavedSearch s = fullTextSavedSearch(SavedSearchKind::Folders, {});
    // Without this the criteria would be ignored, as fieldsOf and savedFolderSearch look at the
    // mode first.
    s.mode = SavedSearchMode::Metadata;
    s.folders = std::move(criteria);
    return s;
}

SavedSearch metadataSavedSearch(DocumentCriteria criteria)
{
    SavedSearch s = fullTextSavedSearch(SavedSearchKind::Documents, {});
    s.mode = SavedSearchMode::Metadata;
    s.documents = std::move(criteria);
    return s;
}

std::string savedSearchText(const SavedSearch& search)
{
    // fieldsOf hands out writable pointers, so it works on a copy and search stays const.
    SavedSearch copy = search;
    const Fields f = fieldsOf(copy);
    std::string out = std::string(kHeader) + std::to_string(kFormatVersion) + "\n";
    out += line("kind", savedSearchKindName(search.kind));
    out += line("mode", search.mode == SavedSearchMode::FullText ? kFullText : kMetadata);
    for (const auto& [key, value] : f.texts) {
        // An empty value is left out; reading then leaves that member as a new SavedSearch has it.
        if (!value->empty()) {
            out += line(key, *value);
        }
    }
    if (f.formShown && *f.formShown) {
        out += line("form", "shown");
    }
    // Form lines are written whether or not the form is shown, and an empty one still gives
    // "line=".
    if (f.formLines) {
        for (const auto& l : *f.formLines) {
            out += line("line", l);
        }
    }
    return out;
}

SavedSearch parseSavedSearch(std::string_view text)
{
    const std::vector<Line> lines = readLines(text);
    SavedSearch s;
    s.kind = parseKind(single(lines, "kind"));
    s.mode = parseMode(single(lines, "mode"));
    // Must come after kind and mode are set, since they decide which keys exist. They are looked
    // up by key, so their position in the text does not matter.
    const Fields f = fieldsOf(s);
    std::set<std::string> seen;
    for (const auto& l : lines) {
        // These two are already used and are not in f, so readField would refuse them as unknown.
        if (l.key != "kind" && l.key != "mode") {
            readField(f, l, seen);
        }
    }
    return s;
}

FolderSearch savedFolderSearch(const SavedSearch& search)
{
    if (search.kind != SavedSearchKind::Folders) {
        throw Error("The saved search is a document search");
    }
    return search.mode == SavedSearchMode::FullText ? folderFullTextSearch(search.text)
                                                    : folderMetadataSearch(search.folders);
}

DocumentSearch savedDocumentSearch(const SavedSearch& search)
{
    if (search.kind != SavedSearchKind::Documents) {
        throw Error("The saved search is a folder search");
    }
    return search.mode == SavedSearchMode::FullText ? documentFullTextSearch(search.text)
                                                    : documentMetadataSearch(search.documents);
}

void saveSearch(catalogue::Store& store, const std::string& name, const SavedSearch& search, bool replace,
                const catalogue::UserRecord& user, const DateTime& now)
{
    // The built search is dropped; the call is made for the exceptions it may throw.
    if (search.kind == SavedSearchKind::Folders) {
        savedFolderSearch(search);
    } else {
        savedDocumentSearch(search);
    }
    catalogue::SavedSearchRecord rec;
    rec.name = name;
    // The definition holds the kind as well, and loadSavedSearch refuses a record where the two
    // differ.
    rec.kind = savedSearchKindName(search.kind);
    rec.definition = savedSearchText(search);
    catalogue::storeSavedSearch(store, rec, replace, user, now);
}

SavedSearch loadSavedSearch(const catalogue::Store& store, const std::string& name)
{
    // Stays outside the try, so an error from the lookup does not get the prefix added below.
    const catalogue::SavedSearchRecord rec = catalogue::requireSavedSearch(store, name);
    try {
        SavedSearch s = parseSavedSearch(rec.definition);
        if (rec.kind != savedSearchKindName(s.kind)) {
            throw Error(fmt::format("it is listed as {} but searches {}", rec.kind, savedSearchKindName(s.kind)));
        }
        return s;
    } catch (const Error& e) {
        throw Error(fmt::format("Saved search {}: {}", rec.name, e.what()));
    }
}

} // namespace kiv::search
