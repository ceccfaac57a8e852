#pragma once

// Summary information of documents: title, subject, author, keywords, comments and more.
//
// Compound (OLE2) documents keep it in their "\005SummaryInformation" property set, read and
// written through libgsf wherever the file lies. Other files keep the five texts in user
// extended attributes with the freedesktop names: user.dublincore.title, user.dublincore.subject,
// user.dublincore.creator (Author), user.xdg.tags (Keywords) and user.xdg.comment (Comments).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::population {

// One property of a property list: its identifier, its name (propertyIdName) and its value,
// which is the text for string properties (single-byte and wide alike) and empty otherwise.
struct SummaryProperty
{
    uint32_t id = 0;
    std::string name;
    std::string value;
    std::optional<int64_t> number; // integer properties (e.g. "Number of Pages")
};
using PropertyList = std::vector<SummaryProperty>;

// The name of a summary-information property identifier: 2 "Title" … 19 "Security"; any other
// identifier gives "$" and the identifier as 8 hexadecimal digits.
std::string propertyIdName(uint32_t id);

// The value of the first property of the list named name (letter case ignored), or def when
// there is none or its value is empty.
std::string getListValue(const PropertyList& list, std::string_view name, std::string_view def = {});

// A compound document begins with a header of this many bytes: a shorter file is not one,
// whatever its first bytes are.
constexpr int64_t kCompoundHeaderSize = 512;

// The file name extensions of compound documents: Word, Excel and PowerPoint 97-2003 files and
// their templates and add-ins, Outlook messages and templates, Visio drawings, stencils and
// templates, Publisher, Project, Works and Windows Installer files. Population opens a file to look
// for the compound-document signature only when its extension is one of these, so that a run over
// a tree opens no other file unless it needs the file's content (XMP of PDFs, thumbnails).
inline constexpr std::array<std::string_view, 21> kCompoundExtensions = {
    ".doc", ".dot", ".xls", ".xlt", ".xlw", ".xla", ".ppt", ".pps", ".pot", ".ppa", ".msg",
    ".oft", ".vsd", ".vss", ".vst", ".vsw", ".pub", ".mpp", ".mpt", ".wps", ".msi"};

// True when the extension of fileName (letter case ignored) is one of kCompoundExtensions.
bool hasCompoundExtension(std::string_view fileName);

// True when the file is long enough for a compound-document header and begins with the
// compound-document signature D0 CF 11 E0 A1 B1 1A E1.
bool isCompoundDocument(const std::string& path);
// The same test on an open file of the given size.
bool isCompoundDocument(int fd, int64_t size);

// True when the file system holding path (or, for a path that does not exist, its folder)
// supports user extended attributes. This stands for the "NTFS volume" test: it says whether a
// file that is not a compound document can carry summary information.
bool supportsUserXattrs(const std::string& path);

// Reads the summary information of a file, in the order the file keeps it. A compound document
// without a summary property set, and any other file without the attributes (or on a file
// system without them), give an empty list. Throws kiv::Error "Cannot read summary information
// of <path>: <reason>" when a compound document cannot be opened (e.g. it is damaged).
PropertyList readSummaryProperties(const std::string& path);

// Writes the list's values of "Title", "Subject", "Author", "Keywords" and "Comments" (empty for
// a name missing from the list) into the file's summary information. Every other summary
// property and every other stream of a compound document is kept; the file is rewritten
// through a temporary file in its folder that replaces it (mode and user attributes kept).
// Throws kiv::Error "Cannot write summary information of <path>: <reason>" on failure; the file
// is then unchanged (attributes set before the failing one get their old values back, and those
// that were absent are removed).
void writeSummaryProperties(const std::string& path, const PropertyList& list);

// One storage or stream of a compound document.
struct CompoundEntry
{
    std::string path; // names of the storages and the entry joined by "/"; "" for the root
    bool isStorage = false;
    std::string classId; // 16 bytes for storages, empty for streams
    std::string data;    // the bytes of a stream
};

// Every storage and stream of a compound document, depth first in the file's order. Throws
// kiv::Error "Cannot read <path>: <reason>" when it cannot be opened.
std::vector<CompoundEntry> readCompoundEntries(const std::string& path);

// What the catalogue takes from a file's summary information.
struct SummaryInfo
{
    std::string title;
    std::string author;
    std::string subject;
    std::string comments;
    std::string keywords;
    int pageCount = 0; // compound documents only; 0 when unknown
};

// The summary information of a file for its catalogue record: a compound document's property
// set, else (when the file exists) its extended attributes. Throws like readSummaryProperties.
SummaryInfo readSummaryInfo(const std::string& path);

// The five texts of a file that is not a compound document, from its user extended attributes:
// those of the open descriptor fd, or of path when fd < 0 (one system call when the file has
// none). Returns 0, or the errno of the failure: ENOENT or ENOTDIR when the file is gone, EACCES
// when its attributes may not be read. A file system without extended attributes gives 0 and
// no texts. Never throws.
int readAttributeSummary(const std::string& path, int fd, SummaryInfo& info);

// readAttributeSummary for the file name below the open directory dirFd, path naming the same
// file: one name is looked up instead of the whole path, which counts when every file of a
// large tree is read. Reads by path when dirFd < 0 or the kernel lacks the calls (util/xattr_at.h).
int readAttributeSummaryAt(int dirFd, const char* name, const std::string& path, SummaryInfo& info);

// ---- showing and writing for one file ----

// The summary information shown for a file, in the file's order; nullopt when the file does not
// exist, or is not a compound document and lies on a file system without user extended
// attributes (nothing to show). Throws like readSummaryProperties.
std::optional<PropertyList> summaryToShow(const std::string& path);

// The text shown for a list: each property as "Name=value" followed by CR LF, or "No summary
// information available" when the list is empty.
std::string summaryMessage(const PropertyList& list);

// The catalogue fields written into a file's summary information.
struct SummaryFields
{
    std::string title;
    std::string author;
    std::string subject;
    std::string keywords;
    std::string description; // written as "Comments"
};

// The five lines written for the fields, in this order: Title, Author, Subject, Keywords,
// Comments.
PropertyList summaryLinesFor(const SummaryFields& fields);

// Writes the fields into the file's summary information. Returns false, writing nothing, when
// the file does not exist or is not a compound document and its file system has no user
// extended attributes. Throws like writeSummaryProperties. The file's modification time after
// the write is what the catalogue should record (a compound document is rewritten; attributes
// leave it unchanged).
bool writeSummaryInfo(const std::string& path, const SummaryFields& fields);

} // namespace kiv::population
