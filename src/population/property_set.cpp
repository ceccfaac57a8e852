/*
 * Reads and rewrites the summary section of a binary property set stream held in a string. Both
 * directions first cut the stream into sections and a section into slots of raw bytes; parsing
 * then decodes the slots to numbers and UTF-8 text, while updating swaps the raw bytes of five
 * text properties and rebuilds the stream with new offsets. Working on raw bytes lets an update
 * carry over properties and sections it does not understand. The helpers share no state, and the
 * low-level readers rely on their callers having checked the bounds.
 */
#include "population/property_set.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>

namespace kiv::population {

namespace {

// Kept in stored byte order, so it can be compared with and copied into a stream without
// conversion.
constexpr std::array<unsigned char, 16> kFmtidSummary = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                                         0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
constexpr uint32_t kPidCodepage = 1;
constexpr int kCodepageUnicode = 1200;
constexpr int kCodepageUtf8 = 65001;

// Little-endian whatever the host; the caller guarantees that at + 1 lies inside s.
uint16_t u16(std::string_view s, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

uint32_t u32(std::string_view s, size_t at)
{
    return static_cast<uint32_t>(u16(s, at)) | static_cast<uint32_t>(u16(s, at + 2)) << 16;
}

void put16(std::string& out, uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void put32(std::string& out, uint32_t v)
{
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

// Overwrites four bytes that already exist, for sizes and offsets known only after later data has
// been appended.
void set32(std::string& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

void padTo4(std::string& out)
{
    while (out.size() % 4) {
        out += '\0';
    }
}

void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16LE code units (count of them) to UTF-8; stops at the first NUL.
std::string utf16leToUtf8(std::string_view s, size_t units)
{
    std::string out;
    for (size_t i = 0; i < units && 2 * i + 1 < s.size(); ++i) {
        uint32_t cp = u16(s, 2 * i);
        if (cp == 0) {
            break;
        }
        // A high surrogate with a low one after it makes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, and the extra ++i skips the second unit.
        if (cp >= 0xD800 && cp < 0xDC00 && 2 * i + 3 < s.size()) {
            uint32_t lo = u16(s, 2 * i + 2);
            if (lo >= 0xDC00 && lo < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            } else {
                // i is not advanced here, so the unit after an unpaired high surrogate is still
                // decoded by itself.
                cp = 0xFFFD;
            }
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        appendUtf8(out, cp);
    }
    return out;
}

std::string utf8ToUtf16le(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // Stays U+FFFD with a length of one when the lead byte fits no pattern or the sequence is
        // cut off by the end of the text, so the loop moves on by a single byte.
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
            cp = (c & 0x1F) << 6 | (s[i + 1] & 0x3F);
            len = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < s.size()) {
            cp = (c & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F);
            len = 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < s.size()) {
            cp = (c & 0x07) << 18 | (s[i + 1] & 0x3F) << 12 | (s[i + 2] & 0x3F) << 6 | (s[i + 3] & 0x3F);
            len = 4;
        }
        i += len;
        // Code points above the 16-bit range become a surrogate pair: 0x1F600 less 0x10000 is
        // 0xF600, giving D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put16(out, static_cast<uint16_t>(0xD800 + (cp >> 10)));
            put16(out, static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            put16(out, static_cast<uint16_t>(cp));
        }
    }
    return out;
}

// Single-byte (or multi-byte) code page text to UTF-8. Unknown code pages are read as
// Windows-1252; bytes that cannot be converted become "?".
std::string codepageToUtf8(std::string_view s, int codepage)
{
    if (codepage == kCodepageUtf8) {
        return std::string(s);
    }
    // Zero, which sectionCodepage returns when no code page is stored, selects Windows-1252; 1251
    // becomes "CP1251".
    std::string from = codepage > 0 ? "CP" + std::to_string(codepage) : "CP1252";
    iconv_t cd = iconv_open("UTF-8", from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        cd = iconv_open("UTF-8", "CP1252");
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            // Without any converter the bytes are passed through unchanged.
            return std::string(s);
        }
    }
    std::string out;
    std::string in(s);
    char* inp = in.data();
    size_t inLeft = in.size();
    char buf[256];
    while (inLeft > 0) {
        char* outp = buf;
        size_t outLeft = sizeof buf;
        size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        out.append(buf, static_cast<size_t>(outp - buf));
        // E2BIG only means that buf is full: iconv has already advanced inp and inLeft, so the
        // next pass continues with an empty buffer. Any other error consumes one input byte,
        // without which the loop would never end.
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            out += '?';
            ++inp;
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

struct Section
{
    std::string fmtid;
    std::string bytes; // the whole section, from its size field
};

// Splits a property set stream into its sections. nullopt when damaged.
std::optional<std::vector<Section>> splitStream(std::string_view s)
{
    // The fixed header takes 24 bytes and the section count four more, so 28 is the least that can
    // be read.
    if (s.size() < 28 || u16(s, 0) != 0xFFFE) {
        return std::nullopt;
    }
    uint32_t count = u32(s, 24);
    if (count == 0 || count > 16 || 28 + 20 * static_cast<size_t>(count) > s.size()) {
        return std::nullopt;
    }
    std::vector<Section> sections;
    for (uint32_t i = 0; i < count; ++i) {
        // Each table entry is a 16-byte identifier followed by a 4-byte offset from the start of
        // the stream; entry 1 starts at 48 and its offset is at 64.
        size_t at = 28 + 20 * i;
        uint32_t offset = u32(s, at + 16);
        if (offset + 8 > s.size()) {
            return std::nullopt;
        }
        uint32_t size = u32(s, offset);
        // The size counts its own field and the property count after it, hence at least 8.
        // sectionSlots relies on this when it reads the count.
        if (size < 8 || offset + static_cast<size_t>(size) > s.size()) {
            return std::nullopt;
        }
        sections.push_back({std::string(s.substr(at, 16)), std::string(s.substr(offset, size))});
    }
    return sections;
}

bool isSummary(const Section& sec)
{
    return std::memcmp(sec.fmtid.data(), kFmtidSummary.data(), 16) == 0;
}

// The properties of a section: id, offset and the raw bytes up to the next property.
struct Slot
{
    uint32_t id;
    // Counted from the start of the section, not of the stream.
    uint32_t offset;
    std::string raw;
};

std::optional<std::vector<Slot>> sectionSlots(std::string_view sec)
{
    uint32_t n = u32(sec, 4);
    // The upper limit also keeps the 32-bit products of n below from overflowing.
    if (n > 10000 || 8 + 8 * static_cast<size_t>(n) > sec.size()) {
        return std::nullopt;
    }
    std::vector<Slot> slots;
    std::vector<uint32_t> offsets;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t id = u32(sec, 8 + 8 * i);
        uint32_t off = u32(sec, 12 + 8 * i);
        // A value must start after the table and leave room for its 4-byte type field.
        if (off < 8 + 8 * n || off + 4 > sec.size()) {
            return std::nullopt;
        }
        slots.push_back({id, off, {}});
        offsets.push_back(off);
    }
    // Values may be stored in another order than the table lists them, so a separate sorted copy
    // gives the boundaries while the slots keep table order.
    std::sort(offsets.begin(), offsets.end());
    for (auto& slot : slots) {
        // The next strictly greater offset ends the value, so entries sharing an offset get the
        // same bytes. With offsets 24 and 40 in a section of 60 bytes, the slots get 16 and 20
        // bytes.
        auto next = std::upper_bound(offsets.begin(), offsets.end(), slot.offset);
        size_t end = next == offsets.end() ? sec.size() : *next;
        slot.raw = std::string(sec.substr(slot.offset, end - slot.offset));
    }
    return slots;
}

// Returns 0 when no code page is stored. The value is read as unsigned although its type is a
// signed 16-bit one; otherwise 65001 would come out negative and miss the UTF-8 case.
int sectionCodepage(const std::vector<Slot>& slots)
{
    for (const auto& s : slots) {
        if (s.id == kPidCodepage && s.raw.size() >= 6 && u16(s.raw, 0) == kVtI2) {
            return u16(s.raw, 4);
        }
    }
    return 0;
}

// Other types, and values too short for their type, yield just the id and type, with number and
// text left as RawProperty initialises them.
RawProperty decodeProperty(const Slot& slot, int codepage)
{
    const std::string& r = slot.raw;
    RawProperty p;
    p.id = slot.id;
    p.type = u16(r, 0);
    if (p.type == kVtI2 && r.size() >= 6) {
        p.number = static_cast<int16_t>(u16(r, 4));
    } else if (p.type == kVtI4 && r.size() >= 8) {
        p.number = static_cast<int32_t>(u32(r, 4));
    } else if (p.type == kVtLpstr && r.size() >= 8) {
        // The stored length is in bytes and is clamped to what the slot holds; for the Unicode
        // code page it is halved to get code units.
        size_t size = std::min<size_t>(u32(r, 4), r.size() - 8);
        std::string_view bytes(r.data() + 8, size);
        if (codepage == kCodepageUnicode) {
            p.text = utf16leToUtf8(bytes, size / 2);
        } else {
            // The length may include the terminator and padding, which must not reach the
            // converter.
            bytes = bytes.substr(0, bytes.find('\0'));
            p.text = codepageToUtf8(bytes, codepage);
        }
    } else if (p.type == kVtLpwstr && r.size() >= 8) {
        // Here the stored length counts 16-bit units, not bytes.
        size_t units = std::min<size_t>(u32(r, 4), (r.size() - 8) / 2);
        p.text = utf16leToUtf8(std::string_view(r).substr(8), units);
    }
    return p;
}

// Builds type, length, text, terminator and padding. The length counts the terminator: "Hi" stores
// 3 and takes 4 + 4 + 4 + 2 = 14 bytes, padded to 16. An empty text is still a value, with length
// 1.
std::string wideStringValue(std::string_view text)
{
    std::string utf16 = utf8ToUtf16le(text);
    std::string out;
    put16(out, kVtLpwstr);
    put16(out, 0);
    put32(out, static_cast<uint32_t>(utf16.size() / 2 + 1));
    out += utf16;
    put16(out, 0);
    padTo4(out);
    return out;
}

// Reserves the table first, then fills in each entry as its value is appended. With two properties
// the table ends at 8 + 16 = 24, the first value's offset. Padding after each value keeps the next
// offset a multiple of four.
std::string buildSection(const std::vector<std::pair<uint32_t, std::string>>& props)
{
    std::string sec;
    put32(sec, 0); // size, set below
    put32(sec, static_cast<uint32_t>(props.size()));
    size_t table = sec.size();
    sec.resize(sec.size() + 8 * props.size());
    for (size_t i = 0; i < props.size(); ++i) {
        set32(sec, table + 8 * i, props[i].first);
        set32(sec, table + 8 * i + 4, static_cast<uint32_t>(sec.size()));
        sec += props[i].second;
        padTo4(sec);
    }
    set32(sec, 0, static_cast<uint32_t>(sec.size()));
    return sec;
}

// Keeps the first 24 header bytes and recomputes the count and offsets, since a changed section
// moves those after it. A single section starts at 28 + 20 = 48.
std::string buildStream(std::string_view header, const std::vector<Section>& sections)
{
    std::string out(header.substr(0, 24));
    put32(out, static_cast<uint32_t>(sections.size()));
    size_t table = out.size();
    out.resize(out.size() + 20 * sections.size());
    for (size_t i = 0; i < sections.size(); ++i) {
        std::memcpy(out.data() + table + 20 * i, sections[i].fmtid.data(), 16);
        set32(out, table + 20 * i + 16, static_cast<uint32_t>(out.size()));
        out += sections[i].bytes;
        padTo4(out);
    }
    return out;
}

std::string newHeader()
{
    std::string h;
    put16(h, 0xFFFE);
    put16(h, 0);
    put32(h, 0x00020006); // system identifier: the OS kind and version the format expects
    h.append(16, '\0');   // class id
    return h;
}

} // namespace

// The first summary section decides the result. nullopt means a damaged stream or no readable
// summary, while an empty vector means a summary without reportable properties.
std::optional<std::vector<RawProperty>> parseSummaryStream(std::string_view stream)
{
    auto sections = splitStream(stream);
    if (!sections) {
        return std::nullopt;
    }
    for (const auto& sec : *sections) {
        if (!isSummary(sec)) {
            continue;
        }
        auto slots = sectionSlots(sec.bytes);
        if (!slots) {
            return std::nullopt;
        }
        int codepage = sectionCodepage(*slots);
        std::vector<RawProperty> props;
        for (const auto& slot : *slots) {
            if (slot.id == 0 || slot.id == kPidCodepage || slot.id >= 0x80000000u) {
                continue; // dictionary, code page and the reserved identifiers are not properties
            }
            props.push_back(decodeProperty(slot, codepage));
        }
        return props;
    }
    return std::nullopt;
}

// Sets all five texts, also empty ones, and keeps the other properties and sections. A stream that
// cannot be split is replaced by a new one holding just the summary.
std::string updateSummaryStream(std::string_view stream, const FiveTexts& texts)
{
    const std::map<uint32_t, const std::string*> five = {
        {2, &texts.title}, {3, &texts.subject}, {4, &texts.author}, {5, &texts.keywords}, {6, &texts.comments}};

    std::vector<std::pair<uint32_t, std::string>> props;
    std::vector<Section> sections;
    std::string header = newHeader();
    // Negative until a readable summary section is found; later summary sections are then carried
    // over like any other section.
    int summaryIndex = -1;
    if (auto split = splitStream(stream)) {
        for (size_t i = 0; i < split->size(); ++i) {
            if (isSummary((*split)[i]) && summaryIndex < 0) {
                if (auto slots = sectionSlots((*split)[i].bytes)) {
                    summaryIndex = static_cast<int>(i);
                    for (auto& slot : *slots) {
                        // Every slot is kept, including the dictionary and code page that
                        // parseSummaryStream skips, because the remaining byte strings still need
                        // that code page to be decoded.
                        props.emplace_back(slot.id, std::move(slot.raw));
                    }
                    continue;
                }
                continue; // a damaged summary section is replaced
            }
            sections.push_back((*split)[i]);
        }
        header = std::string(stream.substr(0, 24));
    }
    // A new summary begins with a code page property and goes in front of the other sections.
    if (summaryIndex < 0) {
        std::string cp;
        put16(cp, kVtI2);
        put16(cp, 0);
        put16(cp, static_cast<uint16_t>(kCodepageUnicode));
        put16(cp, 0);
        props.emplace_back(kPidCodepage, cp);
        summaryIndex = 0;
    }
    // Replacing in place preserves the property order. The new values are wide strings, so they do
    // not depend on the section's code page.
    for (auto& [id, raw] : props) {
        if (auto it = five.find(id); it != five.end()) {
            raw = wideStringValue(*it->second);
        }
    }
    for (const auto& [id, text] : five) {
        bool present = std::any_of(props.begin(), props.end(), [&](const auto& p) { return p.first == id; });
        if (!present) {
            props.emplace_back(id, wideStringValue(*text));
        }
    }
    Section summary{std::string(reinterpret_cast<const char*>(kFmtidSummary.data()), 16), buildSection(props)};
    // The index refers to the original list, which may have held dropped damaged sections, so it
    // is clamped to the present size.
    sections.insert(sections.begin() + std::min<size_t>(summaryIndex, sections.size()), summary);
    return buildStream(header, sections);
}

} // namespace kiv::population
