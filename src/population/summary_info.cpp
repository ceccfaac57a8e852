/*
 * Reads and writes the descriptive texts of a file from one of two places: the summary stream of a
 * compound document, or five extended attributes for other files. Both sources are turned into one
 * PropertyList with the same ids and names, so callers need not know where a text came from.
 * Compound documents go through the functions of compoundLibrary() and the property set code, and
 * are rewritten through a temporary file; attributes are set in place and put back on failure.
 * readAttributeSummary and readAttributeSummaryAt skip the compound test and fill a SummaryInfo
 * directly from attributes, returning an errno value when the file cannot be reached.
 */
#include "population/summary_info.h"

#include "population/compound_library.h"
#include "population/property_set.h"
#include "util/error.h"
#include "util/scope_exit.h"
#include "util/strings.h"
#include "util/xattr_at.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kiv::population {

namespace {

constexpr const char* kSummaryStream = "\005SummaryInformation";

// The five texts kept in extended attributes for files that are not compound documents.
struct XattrProperty
{
    // The property id the text would have in a compound document, so that propertyIdName gives
    // both sources the same name.
    uint32_t id;
    const char* attr;
};
// The order is part of the contract: writeSummaryProperties and readAttributes pair these entries
// by index with arrays of title, subject, author, keywords and comments. A change of order here
// must be made there too.
constexpr std::array<XattrProperty, 5> kXattrProperties = {{
    {2, "user.dublincore.title"},
    {3, "user.dublincore.subject"},
    {4, "user.dublincore.creator"},
    {5, "user.xdg.tags"},
    {6, "user.xdg.comment"},
}};

// The bytes of the summary stream of the compound document at path; nullopt when it has none.
// Throws kiv::Error "<what> <path>: <reason>" when the document cannot be opened.
std::optional<std::string> readSummaryStream(const std::string& path, const char* what)
{
    const KivCompoundLibrary& library = compoundLibrary();
    int found = 0;
    char* bytes = nullptr;
    size_t size = 0;
    char reason[512] = "";
    KivCompoundStatus status = library.readSummary(path.c_str(), &found, &bytes, &size, reason, sizeof reason);
    // Lack of memory is kept apart from Error, so handlers that catch Error do not take it for a
    // damaged document.
    if (status == KivCompoundNoMemory) {
        throw std::bad_alloc();
    }
    if (status != KivCompoundOk) {
        throw Error(fmt::format("{} {}: {}", what, path, reason));
    }
    // The buffer belongs to the library and must go back through its own free function. The guard
    // runs after the return value has been built, so the copy is complete by then.
    ScopeExit freeBytes([&] { library.freeBytes(bytes); });
    // A document without the stream gives nullopt, while a stream of zero bytes gives an empty
    // string.
    return found ? std::optional<std::string>(std::string(bytes, size)) : std::nullopt;
}

// Writes the compound document at path to the open file with summary as its summary stream.
// Throws kiv::Error with the reason.
void copyWithSummary(const std::string& path, FILE* file, const std::string& fileName, const std::string& summary)
{
    char reason[512] = "";
    KivCompoundStatus status = compoundLibrary().copyWithSummary(path.c_str(), file, fileName.c_str(), summary.data(),
                                                                 summary.size(), reason, sizeof reason);
    if (status == KivCompoundNoMemory) {
        throw std::bad_alloc();
    }
    if (status != KivCompoundOk) {
        // The reason goes out without the path; rewriteCompound adds its prefix and the path when
        // it catches this.
        throw Error(reason);
    }
}

void copyUserXattrs(const std::string& from, int toFd)
{
    // A call with size 0 returns the space needed for the names. Zero (no attributes) and an error
    // both end the copy quietly, since the document can be rewritten without them.
    ssize_t len = ::listxattr(from.c_str(), nullptr, 0);
    if (len <= 0) {
        return;
    }
    std::string names(static_cast<size_t>(len), '\0');
    len = ::listxattr(from.c_str(), names.data(), names.size());
    // The list is a run of names, each ended by a zero byte, so the step is the name's length plus
    // one. If the second listing failed, len is negative and the loop does not start.
    for (size_t i = 0; len > 0 && i < static_cast<size_t>(len);) {
        std::string name(names.c_str() + i);
        i += name.size() + 1;
        // Attributes of other namespaces, such as "security." or "system.", are left to the system
        // and not copied.
        if (name.rfind("user.", 0) != 0) {
            continue;
        }
        ssize_t vlen = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (vlen < 0) {
            continue;
        }
        std::string value(static_cast<size_t>(vlen), '\0');
        vlen = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        if (vlen >= 0) {
            ::fsetxattr(toFd, name.c_str(), value.data(), static_cast<size_t>(vlen), 0);
        }
    }
}

// The folder part of a path, usable as a prefix for a new name: "/a/b.doc" gives "/a", "/b.doc"
// gives "/" and "b.doc" gives ".".
std::string parentDir(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Rewrites a compound document with a new summary stream, through a temporary file in the same
// folder that replaces the original only when everything was written.
void rewriteCompound(const std::string& path, const FiveTexts& texts)
{
    // Serves both as the start of each message and as the mark by which the handler below
    // recognises a message that is already complete.
    const char* what = "Cannot write summary information of";
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        throw Error(fmt::format("{} {}: {}", what, path, std::strerror(errno)));
    }
    // Replacing a file by rename needs write permission on the folder, not on the file. Without
    // this test a read-only document would be replaced all the same.
    if (::access(path.c_str(), W_OK) != 0) {
        throw Error(fmt::format("{} {}: {}", what, path, std::strerror(errno)));
    }
    // The new stream is built before the temporary file exists, so a document that cannot be read
    // leaves nothing to remove. A document without a summary stream passes an empty string, which
    // gives a new property set.
    std::string summary = updateSummaryStream(readSummaryStream(path, what).value_or(std::string()), texts);

    // The temporary file must be in the document's own folder, because rename cannot move a file
    // across file systems. mkstemp replaces the six X in this string, so tmp holds the real name
    // afterwards.
    std::string tmp = parentDir(path) + "/.kiv-summary-XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        throw Error(fmt::format("{} {}: {}", what, path, std::strerror(errno)));
    }
    // From here the stream owns the descriptor: fd may still be used for calls on the file, but
    // closing is done with fclose alone.
    FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw Error(fmt::format("{} {}: {}", what, path, std::strerror(errno)));
    }
    // mkstemp creates the file for its owner only, so mode, owner and user attributes are carried
    // over from the original before it takes the original's place.
    try {
        ::fchmod(fd, st.st_mode & 07777);
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Only the owner's own files can be given away; keeping the writer as owner is fine.
        }
        copyUserXattrs(path, fd);
        copyWithSummary(path, file, tmp, summary);
        // fflush hands the buffered bytes to the system and fsync then puts them on disk, so the
        // order matters. Both come before the rename, so that the document's name does not move to
        // a file whose content is not yet stored.
        if (std::fflush(file) != 0 || ::fsync(fd) != 0) {
            throw Error(std::strerror(errno));
        }
        if (std::fclose(file) != 0) {
            // fclose gives up the stream even when it fails; clearing the pointer keeps the
            // handler from closing it a second time.
            file = nullptr;
            throw Error(std::strerror(errno));
        }
        file = nullptr;
        // The rename swaps the files in one step: other programs opening the path find either the
        // old document or the complete new one.
        if (::rename(tmp.c_str(), path.c_str()) != 0) {
            throw Error(std::strerror(errno));
        }
    } catch (const Error& e) {
        if (file) {
            std::fclose(file);
        }
        ::unlink(tmp.c_str());
        std::string msg = e.what();
        // A message that already starts with the prefix passes on unchanged; a bare reason gets
        // the prefix and the path, so neither appears twice.
        if (msg.rfind(what, 0) == 0) {
            throw;
        }
        throw Error(fmt::format("{} {}: {}", what, path, msg));
    }
}

std::optional<std::string> readXattr(const std::string& path, const char* name)
{
    // The value can grow between asking for its size and reading it, which gives ERANGE. The pair
    // of calls is then repeated, three times at most, before the attribute counts as unreadable.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ssize_t len = ::getxattr(path.c_str(), name, nullptr, 0);
        if (len < 0) {
            return std::nullopt;
        }
        std::string value(static_cast<size_t>(len), '\0');
        len = ::getxattr(path.c_str(), name, value.data(), value.size());
        if (len >= 0) {
            // The value may also have become shorter since its size was asked; the cut removes the
            // zero bytes left at the end.
            value.resize(static_cast<size_t>(len));
            return value;
        }
        if (errno != ERANGE) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool isRegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// Gives the display name under which a property is listed and later found by getListValue, so a
// changed name here must also change in the lookups.
std::string propertyIdName(uint32_t id)
{
    static constexpr std::array<const char*, 18> names = {"Title",
                                                          "Subject",
                                                          "Author",
                                                          "Keywords",
                                                          "Comments",
                                                          "Template",
                                                          "Last Saved By",
                                                          "Revision Number",
                                                          "Total Editing Time",
                                                          "Last Printed",
                                                          "Create Time/Date",
                                                          "Last Saved Time/Date",
                                                          "Number of Pages",
                                                          "Number of Words",
                                                          "Number of Characters",
                                                          "Thumbnail",
                                                          "Creating Application",
                                                          "Security"};
    // The table starts at id 2: id 14 takes names[12], "Number of Pages". An id outside 2 to 19 is
    // shown in hexadecimal, so 20 gives "$00000014".
    if (id >= 2 && id <= 19) {
        return names[id - 2];
    }
    return fmt::format("${:08X}", id);
}

std::string getListValue(const PropertyList& list, std::string_view name, std::string_view def)
{
    // The first entry with the name decides. If its value is empty the default is returned, and
    // later entries of the same name are not looked at.
    for (const auto& p : list) {
        if (str::sameTextStr(p.name, name)) {
            return p.value.empty() ? std::string(def) : p.value;
        }
    }
    return std::string(def);
}

std::vector<CompoundEntry> readCompoundEntries(const std::string& path)
{
    const KivCompoundLibrary& library = compoundLibrary();
    KivCompoundEntries entries{};
    char reason[512] = "";
    KivCompoundStatus status = library.listEntries(path.c_str(), &entries, reason, sizeof reason);
    if (status == KivCompoundNoMemory) {
        throw std::bad_alloc();
    }
    if (status != KivCompoundOk) {
        throw Error(fmt::format("Cannot read {}: {}", path, reason));
    }
    // The entries stay the library's property until this guard runs, so the loop below copies each
    // path, class id and data block into the result.
    ScopeExit freeEntries([&] { library.freeEntries(&entries); });
    std::vector<CompoundEntry> out;
    // The root has no item of its own in the library's array; it is added as the first element, so
    // the result holds one entry more than entries.count.
    CompoundEntry root;
    root.isStorage = true;
    if (entries.rootHasClassId) {
        root.classId.assign(reinterpret_cast<const char*>(entries.rootClassId), 16);
    }
    out.push_back(root);
    for (size_t i = 0; i < entries.count; ++i) {
        const KivCompoundEntry& e = entries.items[i];
        CompoundEntry c;
        c.path = e.path;
        c.isStorage = e.isStorage != 0;
        if (e.hasClassId) {
            c.classId.assign(reinterpret_cast<const char*>(e.classId), 16);
        }
        if (!c.isStorage) {
            // The empty literal stands in for a null pointer, which assign must not be given; this
            // fits a stream of size 0.
            c.data.assign(e.data ? e.data : "", e.size);
        }
        out.push_back(std::move(c));
    }
    return out;
}

bool hasCompoundExtension(std::string_view fileName)
{
    // The folder part is cut off first so that a period in a folder name does not count:
    // "/a.b/README" has no extension, while "/a/X.DOC" is compared as ".doc".
    const size_t slash = fileName.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string ext = str::lowerStr(std::string(name.substr(dot)));
    return std::find(kCompoundExtensions.begin(), kCompoundExtensions.end(), ext) != kCompoundExtensions.end();
}

// Tests the size before reading, so files too short for a header cost no read. pread leaves the
// descriptor's offset where it was, so the caller can go on reading from its own position.
bool isCompoundDocument(int fd, int64_t size)
{
    static constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    unsigned char head[8];
    return size >= kCompoundHeaderSize && ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
           std::memcmp(head, kSignature, sizeof head) == 0;
}

bool isCompoundDocument(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting when the path is a pipe without a writer; the fstat
    // test then rejects everything but regular files. A file that cannot be opened counts as not
    // compound.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    bool compound = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && isCompoundDocument(fd, st.st_size);
    ::close(fd);
    return compound;
}

// Asks for an attribute that need not exist and judges by the error. Nothing is written to the
// file.
bool supportsUserXattrs(const std::string& path)
{
    std::string probe = path;
    // For a path that does not exist yet the folder is asked instead, as a file created there
    // would be on the same file system.
    if (::access(probe.c_str(), F_OK) != 0) {
        probe = parentDir(path);
    }
    if (::getxattr(probe.c_str(), "user.kiv.probe", nullptr, 0) >= 0) {
        return true;
    }
    // ENODATA means that the file system knows user attributes and this one is merely absent.
    // EACCES says that reading was refused, not that attributes are unsupported. Errors such as
    // ENOTSUP give false.
    return errno == ENODATA || errno == ERANGE || errno == EACCES;
}

PropertyList readSummaryProperties(const std::string& path)
{
    PropertyList list;
    if (isCompoundDocument(path)) {
        auto stream = readSummaryStream(path, "Cannot read summary information of");
        // A compound document without a summary stream, or with one that cannot be parsed, gives
        // an empty list; extended attributes are not tried in its place.
        if (!stream) {
            return list;
        }
        auto props = parseSummaryStream(*stream);
        if (!props) {
            return list;
        }
        // Numbers are kept beside the text: a numeric property has an empty value and its number
        // in the last field, where readSummaryInfo finds the page count.
        for (auto& p : *props) {
            list.push_back({p.id, propertyIdName(p.id), p.text.value_or(std::string()), p.number});
        }
        return list;
    }
    // One call tells which attributes exist; most files have none of them.
    char names[1024];
    ssize_t len = ::listxattr(path.c_str(), names, sizeof names);
    // ERANGE means that there are more names than the buffer holds, not that reading failed. The
    // function then goes on without a name list and tries each of the five attributes.
    if (len == 0 || (len < 0 && errno != ERANGE)) {
        return list;
    }
    std::string_view present = len > 0 ? std::string_view(names, static_cast<size_t>(len)) : std::string_view();
    for (const auto& x : kXattrProperties) {
        // The closing zero byte is part of the search, so "user.xdg.comment" is not found in a
        // longer name such as "user.xdg.comments".
        std::string needle = std::string(x.attr) + '\0';
        if (len > 0 && present.find(needle) == std::string_view::npos) {
            continue;
        }
        if (auto value = readXattr(path, x.attr)) {
            list.push_back({x.id, propertyIdName(x.id), *value, std::nullopt});
        }
    }
    return list;
}

void writeSummaryProperties(const std::string& path, const PropertyList& list)
{
    // The texts are looked up by name, and one that is missing from the list becomes empty.
    // Writing a partial list therefore clears the other texts instead of keeping them.
    FiveTexts texts{getListValue(list, "Title"), getListValue(list, "Subject"), getListValue(list, "Author"),
                    getListValue(list, "Keywords"), getListValue(list, "Comments")};
    if (isCompoundDocument(path)) {
        rewriteCompound(path, texts);
        return;
    }
    // A missing file also fails the compound test above, so it arrives here and is refused, as are
    // folders and devices.
    if (!isRegularFile(path)) {
        throw Error(fmt::format("Cannot write summary information of {}: {}", path, std::strerror(ENOENT)));
    }
    // Same order as kXattrProperties, since the loop below uses one index for both. An empty text
    // is stored as an attribute with an empty value, not removed.
    const std::array<const std::string*, 5> values = {&texts.title, &texts.subject, &texts.author, &texts.keywords,
                                                      &texts.comments};
    // The attributes are set one by one: the values they had are read first, so that a failure
    // part-way puts them back (and removes those that were absent) and the file stays unchanged.
    std::array<std::optional<std::string>, kXattrProperties.size()> previous;
    for (size_t i = 0; i < kXattrProperties.size(); ++i) {
        previous[i] = readXattr(path, kXattrProperties[i].attr);
    }
    for (size_t i = 0; i < kXattrProperties.size(); ++i) {
        if (::setxattr(path.c_str(), kXattrProperties[i].attr, values[i]->data(), values[i]->size(), 0) != 0) {
            // The calls that restore the old values may change errno, so the cause of the failure
            // is kept first.
            int err = errno;
            // Only the attributes before the failed one were changed: a failure at index 2 puts
            // back title and subject.
            for (size_t j = 0; j < i; ++j) {
                const char* attr = kXattrProperties[j].attr;
                if (previous[j]) {
                    ::setxattr(path.c_str(), attr, previous[j]->data(), previous[j]->size(), 0);
                } else {
                    ::removexattr(path.c_str(), attr);
                }
            }
            throw Error(fmt::format("Cannot write summary information of {}: {}", path, std::strerror(err)));
        }
    }
}

SummaryInfo readSummaryInfo(const std::string& path)
{
    SummaryInfo info;
    // Anything but a regular file gives an info with its default values instead of an error.
    if (!isRegularFile(path)) {
        return info;
    }
    PropertyList list = readSummaryProperties(path);
    info.title = getListValue(list, "Title");
    info.author = getListValue(list, "Author");
    info.subject = getListValue(list, "Subject");
    info.comments = getListValue(list, "Comments");
    info.keywords = getListValue(list, "Keywords");
    for (const auto& p : list) {
        // Id 14 is "Number of Pages". The bounds drop zero and negative counts and make sure that
        // the value fits an int, whose largest value is 2147483647.
        if (p.id == 14 && p.number && *p.number > 0 && *p.number < (1LL << 31)) {
            info.pageCount = static_cast<int>(*p.number);
        }
    }
    return info;
}

namespace {

// readAttributeSummary with the calls that list the attribute names of the file and read one
// attribute, in the manner of listxattr and getxattr.
template <class List, class Get> int readAttributes(const List& list, const Get& get, SummaryInfo& info)
{
    // Returns 0 when the attributes were read or there are none to read, and the errno value when
    // the file is gone or access is refused. Texts that are not found leave their fields in info
    // as they were.
    char names[1024];
    ssize_t len = list(names, sizeof names);
    if (len == 0) {
        return 0;
    }
    if (len < 0 && errno != ERANGE) {
        // Other errors, such as a file system without attributes, mean that there is nothing to
        // read and count as success.
        return errno == ENOENT || errno == ENOTDIR || errno == EACCES ? errno : 0;
    }
    std::string_view present = len > 0 ? std::string_view(names, static_cast<size_t>(len)) : std::string_view();
    // The targets follow the order of kXattrProperties, because index i selects both the attribute
    // and the field.
    const std::array<std::string*, 5> targets = {&info.title, &info.subject, &info.author, &info.keywords,
                                                 &info.comments};
    for (size_t i = 0; i < kXattrProperties.size(); ++i) {
        const char* attr = kXattrProperties[i].attr;
        // The length plus one takes in the literal's closing zero byte, so a whole name must end
        // there. After ERANGE len is negative, and each attribute is asked for directly.
        if (len > 0 && present.find(std::string_view(attr, std::strlen(attr) + 1)) == std::string_view::npos) {
            continue;
        }
        for (int attempt = 0; attempt < 3; ++attempt) {
            ssize_t vlen = get(attr, nullptr, 0);
            if (vlen < 0) {
                if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) {
                    // The file itself can no longer be reached, so the remaining attributes are
                    // not tried. Fields filled before this point keep their new values.
                    return errno;
                }
                break;
            }
            std::string value(static_cast<size_t>(vlen), '\0');
            vlen = get(attr, value.data(), value.size());
            if (vlen >= 0) {
                value.resize(static_cast<size_t>(vlen));
                *targets[i] = std::move(value);
                break;
            }
            // Only ERANGE, a value that grew between the two calls, is worth another attempt;
            // after any other error the field is left alone.
            if (errno != ERANGE) {
                break;
            }
        }
    }
    return 0;
}

} // namespace

int readAttributeSummary(const std::string& path, int fd, SummaryInfo& info)
{
    // With an open descriptor the attributes come from that very file, even if the path has been
    // renamed or replaced since. A negative fd selects the path.
    if (fd >= 0) {
        return readAttributes(
            [fd](char* buf, size_t size) { return ::flistxattr(fd, buf, size); },
            [fd](const char* attr, void* buf, size_t size) { return ::fgetxattr(fd, attr, buf, size); }, info);
    }
    const char* p = path.c_str();
    return readAttributes([p](char* buf, size_t size) { return ::listxattr(p, buf, size); },
                          [p](const char* attr, void* buf, size_t size) { return ::getxattr(p, attr, buf, size); },
                          info);
}

int readAttributeSummaryAt(int dirFd, const char* name, const std::string& path, SummaryInfo& info)
{
    // Without a folder descriptor, or where the calls relative to a folder do not work, the full
    // path is used. name below dirFd and path must therefore mean the same file.
    if (dirFd < 0 || !sys::xattrAtCallsWork()) {
        return readAttributeSummary(path, -1, info);
    }
    return readAttributes([dirFd, name](char* buf, size_t size) { return sys::listXattrAt(dirFd, name, buf, size); },
                          [dirFd, name](const char* attr, void* buf, size_t size) {
                              return sys::getXattrAt(dirFd, name, attr, buf, size);
                          },
                          info);
}

std::optional<PropertyList> summaryToShow(const std::string& path)
{
    // nullopt says that the file cannot hold summary information at all; a file that could hold
    // some but has none gives an empty list.
    if (!isRegularFile(path) || (!isCompoundDocument(path) && !supportsUserXattrs(path))) {
        return std::nullopt;
    }
    return readSummaryProperties(path);
}

std::string summaryMessage(const PropertyList& list)
{
    std::string text;
    // Each property gives one line, so a title "Report" becomes "Title=Report" and a line end. A
    // property with an empty value still gives its line, so the closing message stands for an
    // empty list.
    for (const auto& p : list) {
        text += p.name;
        text += '=';
        text += p.value;
        text += "\r\n";
    }
    return text.empty() ? std::string("No summary information available") : text;
}

// Maps the catalogue's description to "Comments". The names must be those that
// writeSummaryProperties looks up, and all five are present, so an empty field empties the text in
// the file.
PropertyList summaryLinesFor(const SummaryFields& fields)
{
    return {
        {2, "Title", fields.title, std::nullopt},          {4, "Author", fields.author, std::nullopt},
        {3, "Subject", fields.subject, std::nullopt},      {5, "Keywords", fields.keywords, std::nullopt},
        {6, "Comments", fields.description, std::nullopt},
    };
}

bool writeSummaryInfo(const std::string& path, const SummaryFields& fields)
{
    // An unsuitable file is answered with false before anything is written, while a failure during
    // the write is thrown as an Error.
    if (!isRegularFile(path) || (!isCompoundDocument(path) && !supportsUserXattrs(path))) {
        return false;
    }
    writeSummaryProperties(path, summaryLinesFor(fields));
    return true;
}

} // namespace kiv::population
