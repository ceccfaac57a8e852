/*
 * Reads, edits and rewrites the line-based settings file, and converts between its text and a
 * UserSettings. Loading parses the text into sections and lines, from which read() fills a
 * UserSettings; in the other direction write() sets keys in those lines, and save() turns them
 * back into text and replaces the file. Comments and unrecognised lines stay in the parsed form,
 * so they survive a rewrite. One key table drives reading, writing, display and typed input, while
 * the table password is handled separately beside it.
 */
#include "catalogue/settings.h"

#include "catalogue/settings_update.h"
#include "util/error.h"
#include "util/strings.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <sodium.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv::catalogue {

namespace {

// The section in which read() and write() look for the known keys.
constexpr const char* kGeneral = "General";
// text() writes this line first and parse() drops a line equal to it, so rewriting does not pile
// up copies. If the wording changes, the line in existing files no longer matches and is kept as
// an ordinary comment below the new one.
constexpr const char* kHeader = ";Automatically generated file. DO NOT MODIFY!!!";

// Selects how a value is converted. Scale has two text forms: halves of the double's bits in the
// file, a decimal number for the user.
enum class Kind { Flag, Int, Scale };

// Ties a key to its UserSettings member. The kind decides which member pointer may be used: flag
// for Flag, integer for Int, and neither for Scale, whose entries hold two nulls and go to
// printScale directly.
struct KeyDesc
{
    const char* fileKey; // spelling used when the key is added to the file
    const char* name;    // spelling shown and accepted by "kiv settings"
    Kind kind;
    bool UserSettings::*flag;
    int32_t UserSettings::*integer;
};

// The persisted keys in the order they are written.
const std::vector<KeyDesc>& keys()
{
    // An entry added here is picked up by read(), write(), settingsForDisplay() and
    // setSettingFromText() together. A range limit needs its own entry in kIntRanges.
    static const std::vector<KeyDesc> k = {
        {"PdfViewer", "PdfViewer", Kind::Flag, &UserSettings::pdfViewer, nullptr},
        {"RetrieveXmp", "RetrieveXmp", Kind::Flag, &UserSettings::retrieveXmp, nullptr},
        {"Singleclick", "SingleClick", Kind::Flag, &UserSettings::singleClick, nullptr},
        {"DeleteAfterImport", "DeleteAfterImport", Kind::Flag, &UserSettings::deleteAfterImport, nullptr},
        {"ShowSubFolders", "ShowSubFolders", Kind::Flag, &UserSettings::showSubFolders, nullptr},
        {"RandomColors", "RandomColors", Kind::Flag, &UserSettings::randomColors, nullptr},
        {"UseThumbNails", "UseThumbNails", Kind::Flag, &UserSettings::useThumbNails, nullptr},
        {"BrightnessFactor", "BrightnessFactor", Kind::Int, nullptr, &UserSettings::brightnessFactor},
        {"PollingInterval", "PollingInterval", Kind::Int, nullptr, &UserSettings::pollingInterval},
        {"ThumbnailSize", "ThumbnailSize", Kind::Int, nullptr, &UserSettings::thumbnailSize},
        {"DocTypeShow", "DocTypeShow", Kind::Flag, &UserSettings::docTypeShow, nullptr},
        {"TitleShow", "TitleShow", Kind::Flag, &UserSettings::titleShow, nullptr},
        {"SizeShow", "SizeShow", Kind::Flag, &UserSettings::sizeShow, nullptr},
        {"FileDateShow", "FileDateShow", Kind::Flag, &UserSettings::fileDateShow, nullptr},
        {"TimeShow", "TimeShow", Kind::Flag, &UserSettings::timeShow, nullptr},
        {"StatusShow", "StatusShow", Kind::Flag, &UserSettings::statusShow, nullptr},
        {"StickyHeaders", "StickyHeaders", Kind::Flag, &UserSettings::stickyHeaders, nullptr},
        {"PrintScale", "PrintScale", Kind::Scale, nullptr, nullptr},
        {"TopMargin", "TopMargin", Kind::Int, nullptr, &UserSettings::topMargin},
        {"LeftMargin", "LeftMargin", Kind::Int, nullptr, &UserSettings::leftMargin},
        {"RightMargin", "RightMargin", Kind::Int, nullptr, &UserSettings::rightMargin},
        {"BottomMargin", "BottomMargin", Kind::Int, nullptr, &UserSettings::bottomMargin},
    };
    return k;
}

// The settings that the options dialog holds to a range; a value typed for one of them must lie
// inside it. (Values read from the file are used as they are.)
struct IntRange
{
    const char* name;
    int32_t min;
    int32_t max;
};
// Both ends are allowed: BrightnessFactor takes 0 and 9 but not 10. The names must match
// KeyDesc::name, since that is how setSettingFromText() finds the range.
constexpr IntRange kIntRanges[] = {
    {"BrightnessFactor", 0, 9},
    {"PollingInterval", 1, 1440},
    {"ThumbnailSize", 50, 250},
};

// Only the words true and false count, in any letter case and with blanks around them. Text such
// as "1" or "yes" gives nullopt, which read() ignores and setSettingFromText() refuses.
std::optional<bool> parseFlag(std::string_view v)
{
    std::string t = str::trimBlanks(v);
    if (str::sameTextStr(t, "true")) {
        return true;
    }
    if (str::sameTextStr(t, "false")) {
        return false;
    }
    return std::nullopt;
}

std::optional<int32_t> parseInt32(std::string_view v)
{
    std::string t = str::trimBlanks(v);
    const char* b = t.data();
    const char* e = t.data() + t.size();
    // from_chars takes a minus sign but no plus sign, so a leading plus is stepped over first.
    if (!t.empty() && t[0] == '+') {
        ++b;
    }
    int32_t n = 0;
    auto [p, ec] = std::from_chars(b, e, n);
    // The whole text must be used up: "12x" stops before the end, and 2147483648 is out of range
    // for int32_t. Both give nullopt rather than a partial or clipped number.
    if (ec != std::errc() || p != e || b == e) {
        return std::nullopt;
    }
    return n;
}

// Section and key names are compared without regard to surrounding blanks or letter case, so
// "Singleclick" and "SingleClick" are the same key.
bool sameName(std::string_view a, std::string_view b)
{
    return str::sameTextStr(str::trimBlanks(a), str::trimBlanks(b));
}

} // namespace

std::string printScaleToText(double scale)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &scale, sizeof bits);
    auto low = static_cast<int32_t>(static_cast<uint32_t>(bits & 0xFFFFFFFFu));
    auto high = static_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
    return fmt::format("{}.{}", low, high);
}

// Reverses printScaleToText(). A decimal typed by a user must not come through here: "1.5" would
// be taken as low half 1 and high half 5. setSettingFromText() parses such text itself.
std::optional<double> printScaleFromText(std::string_view text)
{
    std::string t = str::trimBlanks(text);
    auto dot = t.find('.');
    if (dot == std::string::npos) {
        return std::nullopt;
    }
    auto low = parseInt32(std::string_view(t).substr(0, dot));
    auto high = parseInt32(std::string_view(t).substr(dot + 1));
    if (!low || !high) {
        return std::nullopt;
    }
    // Each half goes through uint32_t before it is combined; widening a negative low half directly
    // would extend its sign and overwrite the high half with ones.
    uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(*high)) << 32) | static_cast<uint32_t>(*low);
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// --- SettingsFile ------------------------------------------------------------------------

void SettingsFile::load()
{
    m_sections.clear();
    m_warnings.clear();
    // Stays false when there is no file, and read() depends on that for singleClick. An existing
    // but empty file still reaches parse(), which sets it to true.
    m_exists = false;
    std::error_code ec;
    if (!std::filesystem::exists(m_path, ec)) {
        return;
    }
    std::ifstream in(m_path, std::ios::binary);
    if (!in) {
        throw Error(fmt::format("Cannot open file {}", m_path));
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        throw Error(fmt::format("Cannot read file {}", m_path));
    }
    parse(ss.str());
}

// Splits the text into sections of lines. Blank lines are dropped because text() puts its own
// between sections; comments and lines that are not settings are stored raw with an empty key,
// which is how the other methods recognise them.
void SettingsFile::parse(std::string_view text)
{
    m_sections.clear();
    m_warnings.clear();
    m_exists = true;
    // This unnamed section also guarantees that m_sections.back() exists when a line comes before
    // any header.
    m_sections.push_back(Section{}); // lines before the first section
    size_t lineNo = 0;
    size_t pos = 0;
    // The bound includes text.size(), so text ending in a newline yields one last empty line,
    // which is skipped. After a line without a newline, pos is set past the size to end the loop.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        std::string t = str::trimBlanks(line);
        if (t.empty() || t == kHeader) {
            continue;
        }
        if (t.front() == '[' && t.back() == ']') {
            m_sections.push_back(Section{str::trimBlanks(t.substr(1, t.size() - 2)), {}});
            continue;
        }
        auto eq = line.find('=');
        if (t.front() == ';' || eq == std::string_view::npos || str::trimBlanks(line.substr(0, eq)).empty()) {
            // A comment is kept silently; other lines without a usable key are kept too, but with
            // a warning.
            if (t.front() != ';') {
                m_warnings.push_back(fmt::format("{}: line {} is not a setting and was left as it is: {}",
                                                 m_path.empty() ? std::string(kSettingsFile) : m_path, lineNo, t));
            }
            m_sections.back().lines.push_back(Line{{}, {}, std::string(line)});
            continue;
        }
        // The key is trimmed but the value keeps its blanks, so "A = 1" is written back as "A= 1".
        // Only the first equals sign separates, so a value may contain more of them.
        m_sections.back().lines.push_back(
            Line{str::trimBlanks(line.substr(0, eq)), std::string(line.substr(eq + 1)), std::string(line)});
    }
}

std::string SettingsFile::text() const
{
    std::string out = std::string(kHeader) + "\n\n";
    bool first = true;
    for (const auto& s : m_sections) {
        // Leaves out the leading section when nothing came before the first header, which would
        // otherwise add a stray blank line.
        if (s.name.empty() && s.lines.empty()) {
            continue;
        }
        if (!first) {
            out += "\n";
        }
        first = false;
        if (!s.name.empty()) {
            out += "[" + s.name + "]\n";
        }
        for (const auto& l : s.lines) {
            // Keyed lines are rebuilt from key and value, so a change made by setValue() shows
            // even though raw still holds the old line.
            out += l.key.empty() ? l.raw : l.key + "=" + l.value;
            out += "\n";
        }
    }
    return out;
}

namespace {

// Writes every byte of text to fd; false (errno set) when a write fails.
bool writeAll(int fd, std::string_view text)
{
    // write() may take fewer bytes than offered, so the loop drops what was taken and goes on with
    // the rest; a call interrupted by a signal is repeated.
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

void SettingsFile::save() const
{
    if (m_path.empty()) {
        throw Error("The settings file has no path");
    }
    // Write a sibling file of this writer's own and rename it over the old one: a failed write
    // never leaves a truncated settings file, and two writers never share a temporary file.
    std::string tmp = m_path + ".XXXXXX";
    // mkstemp replaces the X characters in tmp with a unique name. The file lies in the same
    // directory as the target, since rename() cannot move a file across file systems.
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        throw Error(fmt::format("Cannot write file {}: {}", m_path, std::strerror(errno)));
    }
    std::error_code ec;
    // The file holds the table password: readable by the owner and the group only.
    auto perms = std::filesystem::status(m_path, ec).permissions();
    // With no old file to copy the mode from, the new one gets read and write for the owner and
    // read for the group.
    if (ec || perms == std::filesystem::perms::unknown) {
        perms = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read;
    }
    ::fchmod(fd, static_cast<mode_t>(perms & ~std::filesystem::perms::others_all));
    const std::string content = text();
    // The data is flushed before the rename, so a write error that shows up only at fsync still
    // leaves the old file in place.
    const bool written = writeAll(fd, content) && ::fsync(fd) == 0;
    // Saved at once, because close() and unlink() may overwrite errno before the message is built.
    const int err = errno;
    ::close(fd);
    if (!written) {
        ::unlink(tmp.c_str());
        throw Error(fmt::format("Cannot write file {}: {}", m_path, std::strerror(err)));
    }
    if (::rename(tmp.c_str(), m_path.c_str()) != 0) {
        const int renameErr = errno;
        ::unlink(tmp.c_str());
        throw Error(fmt::format("Cannot write file {}: {}", m_path, std::strerror(renameErr)));
    }
}

// The first match in file order wins, also across repeated sections of the same name. Nullopt
// means the key is absent; a key with nothing after its equals sign gives an empty string.
std::optional<std::string> SettingsFile::value(std::string_view section, std::string_view key) const
{
    for (const auto& s : m_sections) {
        if (!sameName(s.name, section)) {
            continue;
        }
        for (const auto& l : s.lines) {
            if (!l.key.empty() && sameName(l.key, key)) {
                return l.value;
            }
        }
    }
    return std::nullopt;
}

// Changes the same line that value() would find, so the new value is the one read back even if the
// key occurs twice. A missing key is appended to the first section of that name, and a missing
// section is added at the end.
void SettingsFile::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    Section* target = nullptr;
    for (auto& s : m_sections) {
        if (!sameName(s.name, section)) {
            continue;
        }
        for (auto& l : s.lines) {
            if (!l.key.empty() && sameName(l.key, key)) {
                l.value = std::string(value);
                return;
            }
        }
        if (!target) {
            target = &s;
        }
    }
    if (!target) {
        m_sections.push_back(Section{std::string(section), {}});
        // Taken after push_back, which may move the sections in memory.
        target = &m_sections.back();
    }
    target->lines.push_back(Line{std::string(key), std::string(value), {}});
}

// A key that is absent or cannot be parsed leaves the UserSettings default in place, without an
// error.
UserSettings SettingsFile::read() const
{
    UserSettings s;
    for (const auto& k : keys()) {
        auto v = value(kGeneral, k.fileKey);
        if (!v) {
            continue;
        }
        switch (k.kind) {
        case Kind::Flag:
            if (auto f = parseFlag(*v)) {
                s.*(k.flag) = *f;
            }
            break;
        case Kind::Int:
            if (auto n = parseInt32(*v)) {
                s.*(k.integer) = *n;
            }
            break;
        case Kind::Scale:
            if (auto d = printScaleFromText(*v)) {
                s.printScale = *d;
            }
            break;
        }
    }
    // SingleClick: off without a file, on when the file lacks the key (or holds no flag).
    auto sc = value(kGeneral, "Singleclick");
    // Replaces whatever the loop above stored for this flag, since its fallback depends on whether
    // a file was parsed and not on the UserSettings default.
    s.singleClick = m_exists ? parseFlag(sc.value_or("")).value_or(true) : false;
    if (auto pw = value(kGeneral, "TablePassword")) {
        s.tablePassword = str::trimBlanks(*pw);
    }
    return s;
}

void SettingsFile::write(const UserSettings& s)
{
    for (const auto& k : keys()) {
        switch (k.kind) {
        case Kind::Flag:
            setValue(kGeneral, k.fileKey, s.*(k.flag) ? "true" : "false");
            break;
        case Kind::Int:
            setValue(kGeneral, k.fileKey, std::to_string(s.*(k.integer)));
            break;
        case Kind::Scale:
            setValue(kGeneral, k.fileKey, printScaleToText(s.printScale));
            break;
        }
    }
    // An empty password is not written, so saving settings that carry none leaves the one in the
    // file untouched.
    if (!s.tablePassword.empty()) {
        setValue(kGeneral, "TablePassword", s.tablePassword);
    }
}

// A missing file is not an error: the result is then the defaults with singleClick off. A file
// that exists but cannot be opened throws.
UserSettings loadUserSettings(const std::string& catalogueDir)
{
    SettingsFile f((std::filesystem::path(catalogueDir) / kSettingsFile).string());
    f.load();
    return f.read();
}

void saveUserSettings(const std::string& catalogueDir, const UserSettings& s)
{
    // Passes the change as a callback on a SettingsFile instead of building a file from s alone;
    // write() touches only the known keys, so other lines in that SettingsFile remain.
    updateSettingsFile((std::filesystem::path(catalogueDir) / kSettingsFile).string(),
                       [&s](SettingsFile& f) { f.write(s); });
}

// The table password is absent from the result because keys() has no entry for it.
std::vector<std::pair<std::string, std::string>> settingsForDisplay(const UserSettings& s)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& k : keys()) {
        switch (k.kind) {
        case Kind::Flag:
            out.emplace_back(k.name, s.*(k.flag) ? "true" : "false");
            break;
        case Kind::Int:
            out.emplace_back(k.name, std::to_string(s.*(k.integer)));
            break;
        case Kind::Scale:
            // Shown as a plain decimal, the form setSettingFromText() accepts, and not as the
            // file's pair of integers.
            out.emplace_back(k.name, fmt::format("{}", s.printScale));
            break;
        }
    }
    return out;
}

// Changes s only after the value has passed its checks, so a thrown Error leaves s as it was.
// Nothing is saved here.
void setSettingFromText(UserSettings& s, std::string_view key, std::string_view value)
{
    // Tested ahead of the table so that this key gets its own message instead of being reported as
    // unknown.
    if (sameName(key, "TablePassword")) {
        throw Error("TablePassword cannot be changed: it opens the users table");
    }
    for (const auto& k : keys()) {
        if (!sameName(key, k.name)) {
            continue;
        }
        switch (k.kind) {
        case Kind::Flag: {
            auto f = parseFlag(value);
            if (!f) {
                throw Error(fmt::format("{} takes true or false, not '{}'", k.name, value));
            }
            s.*(k.flag) = *f;
            return;
        }
        case Kind::Int: {
            auto n = parseInt32(value);
            if (!n) {
                throw Error(fmt::format("{} takes a whole number, not '{}'", k.name, value));
            }
            // Settings without an entry in kIntRanges, such as the margins, accept any int32_t.
            for (const IntRange& r : kIntRanges) {
                if (sameName(k.name, r.name) && (*n < r.min || *n > r.max)) {
                    throw Error(
                        fmt::format("{} takes a whole number from {} to {}, not '{}'", k.name, r.min, r.max, value));
                }
            }
            s.*(k.integer) = *n;
            return;
        }
        case Kind::Scale: {
            std::string t = str::trimBlanks(value);
            char* end = nullptr;
            double d = std::strtod(t.c_str(), &end);
            // strtod stops at the first character it cannot use, so end must reach the end of the
            // text: "1.5x" is refused. The empty text needs its own test, because there the start
            // is already the end. Infinity and NaN parse as numbers and are ruled out by isfinite.
            if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(d) || d <= 0) {
                throw Error(fmt::format("{} takes a positive number, not '{}'", k.name, value));
            }
            s.printScale = d;
            return;
        }
        }
    }
    throw Error(fmt::format("Unknown setting: {}", key));
}

std::string generateTablePassword()
{
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure and repeated calls are fine.
    if (sodium_init() < 0) {
        throw Error("The cryptography library cannot be initialised");
    }
    unsigned char key[32];
    randombytes_buf(key, sizeof key);
    // Two hex digits for each byte plus the terminating null: 32 bytes give a password of 64
    // characters.
    char hex[2 * sizeof key + 1];
    sodium_bin2hex(hex, sizeof hex, key, sizeof key);
    // Unlike a plain memset on a buffer that is not read again, sodium_memzero is not optimised
    // away.
    sodium_memzero(key, sizeof key);
    return hex;
}

} // namespace kiv::catalogue
