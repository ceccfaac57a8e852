/*
 * Exercises the reading of PDF metadata at three levels: whole files through readPdfXmp and
 * readPdfInfo, packets given as text through readXmpPacket, and the helpers parsePdfDate and
 * cleanXmpText. The XMP readers add to value objects owned by the caller and report through a
 * status and a message, whereas readPdfInfo returns a fresh PdfInfo and throws kiv::Error for a
 * file it cannot read. Because values accumulate, a new Values object is made for each reading
 * whose result is checked. Most tests are tables of cases, and the failure text names the row.
 * Fixture PDFs come from the directory in KIV_FIXTURES; the header test writes its own files to a
 * temporary directory.
 */
#include "population/pdf_metadata.h"
#include "util/error.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

using namespace kiv::population;

namespace fs = std::filesystem;

namespace {

// Ends in a slash, so a bare file name can be appended. Error messages quote the path as it was
// passed, and the tests rebuild it from this same string.
const std::string kDir = std::string(KIV_FIXTURES) + "/population/";

// Binary mode keeps the bytes of the PDF unchanged. A file that cannot be opened gives an empty
// string rather than an error, which would surface later as a failed status check.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The stream is a temporary that is destroyed at the end of the statement, so the file is flushed
// and closed before the caller reads it.
void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The two targets that a reader fills. They start empty, so whatever a test finds in them was put
// there by the reader or preset by the test.
struct Values
{
    PdfValues pdf;
    DublinCoreValues dc;
};

// Two output forms meet here: title alternatives are joined by a comma and a blank without quotes,
// while creators, subjects, descriptions and publishers are quoted one by one and separated by
// semicolons.
TEST(ReadPdfXmp, PublishedLayoutGivesEveryValue)
{
    Values v;
    XmpResult r = readPdfXmp(kDir + "xmp_basic.pdf", v.pdf, v.dc);
    EXPECT_EQ(r.status, XmpStatus::Read);
    EXPECT_EQ(v.dc.title, "Annual report, Rapport annuel"); // all language alternatives, joined
    EXPECT_EQ(v.dc.creator, "\"Anna Schmidt\";\"John Smith\"");
    EXPECT_EQ(v.dc.description, "\"Figures of the year\""); // a line break in the value is one blank
    EXPECT_EQ(v.dc.subject, "\"finance\";\"2024\"");
    EXPECT_EQ(v.dc.publisher, "\"Acme Ltd\"");
    EXPECT_EQ(v.pdf.keywords, "budget, annual");
}

// Title and creator are appended after the existing text with their own separator, but keywords
// are a single value: "old" is replaced, not extended.
TEST(ReadPdfXmp, ValuesAreAddedToWhatTheCallerHas)
{
    Values v;
    v.dc.title = "Earlier";
    v.dc.creator = "\"Someone\"";
    v.pdf.keywords = "old";
    readPdfXmp(kDir + "xmp_basic.pdf", v.pdf, v.dc);
    EXPECT_EQ(v.dc.title, "Earlier, Annual report, Rapport annuel");
    EXPECT_EQ(v.dc.creator, "\"Someone\";\"Anna Schmidt\";\"John Smith\"");
    EXPECT_EQ(v.pdf.keywords, "budget, annual");
}

TEST(ReadPdfXmp, AccentedTextIsKeptAndCompressedStreamsAreRead)
{
    Values v;
    EXPECT_EQ(readPdfXmp(kDir + "xmp_accented.pdf", v.pdf, v.dc).status, XmpStatus::Read);
    EXPECT_EQ(v.dc.title, "Réunion de clôture — Übersicht");
    EXPECT_EQ(v.dc.creator, "\"José García\"");
    EXPECT_EQ(v.pdf.keywords, "société, bâtiment"); // pdf:Keywords written as an element
}

// A creator written as a structure becomes one quoted entry with the role after an equals sign,
// and a plain creator beside it stays without one.
TEST(ReadPdfXmp, StructuredCreatorGivesValueAndRole)
{
    Values v;
    readPdfXmp(kDir + "xmp_structured_creator.pdf", v.pdf, v.dc);
    EXPECT_EQ(v.dc.creator, "\"Jane=editor\";\"Bob\"");
}

// The title is preset and the other fields are left empty, so the test notices both a reader that
// clears earlier values on failure and one that leaves partial values behind.
TEST(ReadPdfXmp, BadFilesAddNothing)
{
    struct Case
    {
        const char* file;
        XmpStatus status;
        // Only the start is fixed, because the rest carries detail such as the path or the
        // parser's own words. An empty start matches whatever message comes.
        const char* messageStart;
    } cases[] = {
        {"no_xmp.pdf", XmpStatus::NoPacket, ""},
        {"not_xmp.pdf", XmpStatus::NotXmp, "The metadata is not an XMP packet"},
        {"malformed_xmp.pdf", XmpStatus::Malformed, "Error in XML document: "},
        {"truncated.pdf", XmpStatus::Unreadable, "Cannot read PDF file "},
        {"not_a_pdf.pdf", XmpStatus::Unreadable, "Cannot read PDF file "},
        {"does_not_exist.pdf", XmpStatus::Unreadable, "Cannot read PDF file "},
    };
    for (const auto& c : cases) {
        Values v;
        v.dc.title = "kept";
        XmpResult r = readPdfXmp(kDir + c.file, v.pdf, v.dc);
        EXPECT_EQ(r.status, c.status) << c.file;
        // Searching backwards from position 0 can only match at the very start, so a result of 0
        // means that the message begins with the expected text.
        EXPECT_EQ(r.message.rfind(c.messageStart, 0), 0u) << c.file << ": " << r.message;
        EXPECT_EQ(v.dc.title, "kept") << c.file;
        EXPECT_TRUE(v.dc.creator.empty() && v.pdf.keywords.empty()) << c.file;
    }
}

// The information dictionary says "Quarterly figures" where the XMP of the same file says "Annual
// report", so the title check shows that the two sources are not mixed.
TEST(ReadPdfInfo, PageCountAndDocumentInformation)
{
    PdfInfo info = readPdfInfo(kDir + "xmp_basic.pdf");
    EXPECT_EQ(info.pageCount, 3);
    EXPECT_EQ(info.title, "Quarterly figures");
    EXPECT_EQ(info.author, "José"); // a UTF-16 text string
    EXPECT_EQ(info.subject, "Sales");
    EXPECT_EQ(info.keywords, "q1 q2");
    EXPECT_EQ(info.creator, "Writer");
    EXPECT_EQ(info.producer, "make_fixtures");
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // the macro's arguments.
    EXPECT_EQ(info.creationDate, (kiv::DateTime{2024, 3, 15, 9, 30, 0, 0}));
    EXPECT_EQ(info.modDate, kiv::DateTime::date(2024, 4, 1));
    EXPECT_NE(info.xmpPacket.find("<x:xmpmeta"), std::string::npos);

    // A PDF without XMP is no error for readPdfInfo: the page count is still given and the packet
    // is just empty.
    PdfInfo plain = readPdfInfo(kDir + "no_xmp.pdf");
    EXPECT_EQ(plain.pageCount, 2);
    EXPECT_TRUE(plain.xmpPacket.empty());
}

TEST(ReadPdfInfo, NonPdfThrowsWithTheFileName)
{
    try {
        readPdfInfo(kDir + "not_a_pdf.pdf");
        // Reached only when nothing was thrown. FAIL leaves the test function at once.
        FAIL() << "no error";
    } catch (const kiv::Error& e) {
        std::string msg = e.what();
        EXPECT_EQ(msg.rfind("Cannot read PDF file " + kDir + "not_a_pdf.pdf: ", 0), 0u) << msg;
        // The words before the path take 21 characters, so the first mention of the directory
        // starts at position 21. A search from 30 skips it and finds only a second mention.
        EXPECT_EQ(msg.find(kDir, 30), std::string::npos) << "file named twice: " << msg;
    }
}

// A file is handed to the PDF library only when "%PDF-" lies in its first kilobyte: anything
// else (a large sparse file named .pdf) would cost a repair scan over all of it.
TEST(ReadPdfInfo, FilesWithoutAPdfHeaderAreNotParsed)
{
    // The process id keeps test processes that run at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("kiv_pdf_header_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string pdf = readBytes(kDir + "xmp_basic.pdf");
    const std::string sparse = (dir / "sparse.pdf").string();
    // The file has to exist before resize_file can extend it. Growing it to 64 MiB this way writes
    // no data, and the added range reads as zero bytes.
    std::ofstream(sparse).close();
    fs::resize_file(sparse, 64 << 20);
    // With 1100 blanks in front the header falls outside the first 1024 bytes, with 100 it stays
    // inside. The PDF bytes after the blanks are the same in both files, so only the position of
    // the header decides.
    writeBytes(dir / "late_header.pdf", std::string(1100, ' ') + pdf);
    writeBytes(dir / "early_header.pdf", std::string(100, ' ') + pdf);
    for (const char* name : {"sparse.pdf", "late_header.pdf"}) {
        const std::string path = (dir / name).string();
        Values v;
        XmpResult r = readPdfXmp(path, v.pdf, v.dc);
        EXPECT_EQ(r.status, XmpStatus::Unreadable) << name;
        // The whole message is compared here, which tells the header check apart from other
        // reasons for the status Unreadable.
        EXPECT_EQ(r.message, "Cannot read PDF file " + path + ": the file does not start like a PDF file");
    }
    // The offset must not only pass the header check: the title shows that the shifted file is
    // really parsed.
    Values early;
    EXPECT_EQ(readPdfXmp((dir / "early_header.pdf").string(), early.pdf, early.dc).status, XmpStatus::Read);
    EXPECT_EQ(early.dc.title, "Annual report, Rapport annuel");
    // The checks above are non-fatal, so a failed one still reaches this removal.
    fs::remove_all(dir);
}

// An XMP stream larger than the limit, as stored or once decoded, is not read.
TEST(ReadPdfXmp, StreamsAboveTheLimitAreSkippedWithANote)
{
    const std::string compressed = kDir + "xmp_accented.pdf"; // a Flate stream of 388 bytes
    // Measured under the default limit, so that the "just fits" row follows the fixture if its
    // text changes.
    const size_t decoded = readPdfInfo(compressed).xmpPacket.size();
    // The second row depends on this. Were the decoded packet no larger than the stored 388 bytes,
    // a limit of 388 could not show that the decoded size is checked as well.
    ASSERT_GT(decoded, 388u);
    struct Case
    {
        std::string path;
        int64_t limit;
        XmpStatus status;
    };
    // The limit is inclusive. At 388 the stored stream still passes and only its decoded form is
    // too large; at exactly the decoded size the packet is read.
    const Case cases[] = {
        {kDir + "xmp_basic.pdf", 100, XmpStatus::TooLarge},                 // stored size
        {compressed, 388, XmpStatus::TooLarge},                             // decoded size
        {compressed, static_cast<int64_t>(decoded), XmpStatus::Read},       // just fits
        {kDir + "xmp_basic.pdf", PdfLimits{}.maxXmpBytes, XmpStatus::Read}, // the default
    };
    for (const Case& c : cases) {
        Values v;
        PdfLimits limits;
        limits.maxXmpBytes = c.limit;
        XmpResult r = readPdfXmp(c.path, v.pdf, v.dc, limits);
        EXPECT_EQ(r.status, c.status) << c.path << " " << c.limit;
        // Over the limit both readers hold the packet back, but only readPdfXmp explains why.
        // readPdfInfo returns normally with an empty packet.
        if (c.status == XmpStatus::TooLarge) {
            EXPECT_EQ(r.message, "The XMP metadata of " + c.path + " is not read: it is larger than " +
                                     std::to_string(c.limit) + " bytes");
            EXPECT_TRUE(v.dc.title.empty());
            EXPECT_TRUE(readPdfInfo(c.path, limits).xmpPacket.empty());
        } else {
            EXPECT_FALSE(v.dc.title.empty());
        }
    }
}

// The "D:" prefix is optional, and a missing month or day counts as 1, so "D:2005" is 1 January
// 2005. Input that is no date, such as month 13, gives the zero value instead of an exception.
TEST(ParsePdfDate, Forms)
{
    EXPECT_EQ(parsePdfDate("D:20050301"), kiv::DateTime::date(2005, 3, 1));
    EXPECT_EQ(parsePdfDate("D:2005"), kiv::DateTime::date(2005, 1, 1));
    EXPECT_EQ(parsePdfDate("20050301123456Z"), (kiv::DateTime{2005, 3, 1, 12, 34, 56, 0}));
    EXPECT_TRUE(parsePdfDate("D:20051301").isZero());
    EXPECT_TRUE(parsePdfDate("yesterday").isZero());
}

// ---- packets given as text ----

std::string packet(const std::string& descriptionBody, const std::string& attrs = "")
{
    // The body may use the dc, pdf and rdf prefixes, which are bound here. Attributes are joined
    // directly to the last namespace declaration, so they have to begin with a blank.
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"" +
           attrs + ">" + descriptionBody + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// A fragment that binds no prefixes itself: it only parses inside an element that declares dc and
// rdf. Two alternatives are used so that the joining shows in the result.
const std::string kTitleAB = "<dc:title><rdf:Alt><rdf:li>A</rdf:li><rdf:li>B</rdf:li></rdf:Alt></dc:title>";

// The root element, judged by namespace and not by prefix, decides between Read and NotXmp. Read
// does not promise a value: with rdf:Other in place of rdf:Description the status is Read and the
// title stays empty. Declaring entities is enough to be refused, since the first DOCTYPE row never
// refers to the ones it declares.
TEST(ReadXmpPacket, PacketTest)
{
    struct Case
    {
        const char* what;
        std::string text;
        XmpStatus status;
        const char* title;
    } cases[] = {
        {"published layout", packet(kTitleAB), XmpStatus::Read, "A, B"},
        {"another prefix for the meta namespace",
         "<m:xmpmeta xmlns:m=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
             kTitleAB + "</rdf:Description></rdf:RDF></m:xmpmeta>",
         XmpStatus::Read, "A, B"},
        {"rdf:RDF without xmpmeta",
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
             kTitleAB + "</rdf:Description></rdf:RDF>",
         XmpStatus::Read, "A, B"},
        {"xmpmeta in a foreign namespace", "<x:xmpmeta xmlns:x=\"urn:other\"><a/></x:xmpmeta>", XmpStatus::NotXmp, ""},
        {"RDF without the rdf namespace", "<RDF><Description/></RDF>", XmpStatus::NotXmp, ""},
        {"no rdf:Description: dc is not read",
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><rdf:Other>" +
             kTitleAB + "</rdf:Other></rdf:RDF>",
         XmpStatus::Read, ""},
        {"entities are refused",
         "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>" + packet(kTitleAB),
         XmpStatus::Malformed, ""},
        {"external entity is refused",
         "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" +
             packet("<dc:title><rdf:Alt><rdf:li>&e;</rdf:li></rdf:Alt></dc:title>"),
         XmpStatus::Malformed, ""},
        {"empty", "", XmpStatus::NoPacket, ""},
        {"blanks only", " \r\n ", XmpStatus::NoPacket, ""},
        {"not XML", "just text", XmpStatus::Malformed, ""},
    };
    for (const auto& c : cases) {
        Values v;
        XmpResult r = readXmpPacket(c.text, v.pdf, v.dc);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.message;
        EXPECT_EQ(v.dc.title, c.title) << c.what;
    }
}

TEST(ReadXmpPacket, KeywordsOfTheLastDescriptionCarryingThemWin)
{
    // The second Description spells the attribute in lower case. A comparison that respects case
    // would pass over it and leave the value of the first.
    std::string text = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                       "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">"
                       "<rdf:Description pdf:Keywords=\" first \"/>"
                       "<rdf:Description pdf:keywords=\"second\"/>"
                       "<rdf:Description pdf:Producer=\"x\"/>"
                       "</rdf:RDF></x:xmpmeta>";
    Values v;
    readXmpPacket(text, v.pdf, v.dc);
    EXPECT_EQ(v.pdf.keywords, "second"); // attribute names compare ignoring case; a Description without keeps it
}

// What follows the break decides. A newline directly before text is kept, also when it comes from
// a character reference, while a newline followed by indentation shrinks to one blank. Space
// around the whole value is dropped.
TEST(ReadXmpPacket, LineBreaksOfAValueAreKept)
{
    struct Case
    {
        const char* what;
        const char* item;
        const char* description;
    } cases[] = {
        {"typed on several lines", "First line\nSecond line\n\nLast", "\"First line\nSecond line\n\nLast\""},
        {"a character reference", "One&#xA;Two", "\"One\nTwo\""},
        {"a wrapped line of the layout", "Figures of\n    the year", "\"Figures of the year\""},
        {"layout around the value", "\n      Text\n    ", "\"Text\""},
    };
    for (const auto& c : cases) {
        Values v;
        XmpResult r = readXmpPacket(packet(std::string("<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">") +
                                           c.item + "</rdf:li></rdf:Alt></dc:description>"),
                                    v.pdf, v.dc);
        EXPECT_EQ(r.status, XmpStatus::Read) << c.what;
        EXPECT_EQ(v.dc.description, c.description) << c.what;
    }
}

// An item holding only a blank, a self-closed item and one without text are treated alike. None
// leaves an empty pair of quotes or a stray separator behind.
TEST(ReadXmpPacket, EmptyItemsAreLeftOut)
{
    Values v;
    readXmpPacket(packet("<dc:subject><rdf:Bag><rdf:li> </rdf:li><rdf:li>x</rdf:li><rdf:li/></rdf:Bag></dc:subject>"
                         "<dc:title><rdf:Alt><rdf:li></rdf:li><rdf:li>T</rdf:li></rdf:Alt></dc:title>"),
                  v.pdf, v.dc);
    EXPECT_EQ(v.dc.subject, "\"x\"");
    EXPECT_EQ(v.dc.title, "T");
}

TEST(ReadXmpPacket, Utf16PacketsAreRead)
{
    std::string utf8 = packet("<dc:title><rdf:Alt><rdf:li>Été</rdf:li></rdf:Alt></dc:title>");
    // The byte order mark FE FF announces big-endian order, so the high byte of each unit has to
    // be appended first below.
    std::string utf16 = "\xFE\xFF";
    // Big-endian UTF-16 of the (BMP-only) text.
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned cp = c;
        // Handles sequences of one and two bytes, which is all this text contains. For É the bytes
        // C3 89 give 3 << 6 | 9 = C9, written as 00 C9.
        if (c >= 0xC0) {
            cp = (c & 0x1F) << 6 | (utf8[i + 1] & 0x3F);
            i += 2;
        } else {
            ++i;
        }
        // The high byte is zero for the characters used here, so the string is full of embedded
        // zeros and must be passed on with its length, not as a C string.
        utf16 += static_cast<char>(cp >> 8);
        utf16 += static_cast<char>(cp & 0xFF);
    }
    Values v;
    EXPECT_EQ(readXmpPacket(utf16, v.pdf, v.dc).status, XmpStatus::Read);
    EXPECT_EQ(v.dc.title, "Été");
}

// Some literals are split because a hex escape swallows the hex digits after it: "\x0f" followed
// directly by b would be read as one escape. Invalid bytes are replaced one for one, so the three
// bytes of the surrogate become three blanks.
TEST(CleanXmpText, ControlCharactersAndBadBytes)
{
    struct Case
    {
        std::string in;
        std::string out;
    } cases[] = {
        {"a\x0f"
         "b\x12\x13"
         "c",
         "abc"}, // 15, 18, 19 removed
        {"a\tb\x01"
         "c",
         "a b c"},                                                // other codes below 10 become blanks
        {"line\r\nnext", "line\r\nnext"},                         // line ends stay
        {"caf\xc3\xa9 \xe2\x80\x94", "caf\xc3\xa9 \xe2\x80\x94"}, // UTF-8 kept
        {"bad\xff"
         "byte\xc3",
         "bad byte "},           // invalid UTF-8 bytes become blanks
        {"\xed\xa0\x80", "   "}, // an encoded surrogate is not valid UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cleanXmpText(c.in), c.out);
    }
    // A packet with an invalid byte in a value still parses.
    Values v;
    EXPECT_EQ(readXmpPacket(packet("<dc:title><rdf:Alt><rdf:li>A\xff"
                                   "B</rdf:li></rdf:Alt></dc:title>"),
                            v.pdf, v.dc)
                  .status,
              XmpStatus::Read);
    // The blank is what remains of the byte FF, so the packet reader replaces such bytes just as
    // cleanXmpText does.
    EXPECT_EQ(v.dc.title, "A B");
}

} // namespace
