/*
 * Builds small PDFs in a scratch folder, puts a catalogue packet into them with writePdfXmp and
 * reads them back with readPdfStage to compare what is stored with what was there before. Where
 * bytes are compared, the snapshot is taken after makePdf and before the write, so a refused or
 * failed write must leave exactly that snapshot. The merge tests need no file: they hand two
 * packet strings to mergeExtendedPacket. packetDocument turns the packet from either route into a
 * document for the XPath checks.
 */
#include "metadata/xml_document.h"
#include "pdf_builder.h"
#include "population/pdf_stage.h"
#include "population/pdf_xmp_writer.h"
#include "util/error.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kiv::population;
using pdf_builder::checkPdf;
using pdf_builder::makePdf;
using pdf_builder::PdfSpec;
using pdf_builder::Protection;
using pdf_builder::readBytes;

namespace fs = std::filesystem;

namespace {

// Holds two rdf:Description elements on purpose: one gives its values as child elements, the other
// as attributes, so both RDF spellings have to survive a write. The merge test counts these two,
// so adding a third here changes its expected total. The title mixes two-byte and three-byte UTF-8
// characters.
const std::string kPdfXmp =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
    "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Städte: 東京</rdf:li></rdf:Alt></dc:title>\n"
    "<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li>Bob</rdf:li></rdf:Seq></dc:creator>\n"
    "</rdf:Description>\n"
    "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
    "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmp:CreatorTool=\"Writer 1\" pdf:Keywords=\"alpha, beta\"/>\n"
    "</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";

// Author, Addr and Street carry no prefix and there is no default namespace, so XPath selects them
// by bare name below wyn:metadata. Their text has white space around it, as indented XML does.
const std::string kCataloguePacket = "<wyn:metadata xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\">\n"
                                     "  <Author> Müller\n  </Author>\n"
                                     "  <Addr code=\"N1\">\n    <Street> North Road\n    </Street>\n  </Addr>\n"
                                     "</wyn:metadata>\n";

using PdfXmpWriter = pdf_builder::TempDirTest;

// Returns an empty string for blank input; without the npos check substr would throw out_of_range.
// For " Second\n" the first index is 1 and the last is 6, so 6 - 1 + 1 = 6 characters are kept.
std::string trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \r\n\t");
    return first == std::string::npos ? std::string() : s.substr(first, s.find_last_not_of(" \r\n\t") - first + 1);
}

// The stage's packet as a document with the prefixes the tests select by.
kiv::metadata::XmlDocument packetDocument(const std::string& packet)
{
    kiv::metadata::XmlDocument doc;
    // EXPECT is used because ASSERT macros need a function returning void. On a parse failure the
    // reason and the packet are printed and the caller's selections then fail as well.
    EXPECT_TRUE(doc.loadXml(packet)) << doc.parseError().reason << "\n" << packet;
    // XPath compares namespace URIs, not prefixes, so "wyn" here also finds elements that a packet
    // wrote with another prefix such as "w".
    doc.setSelectionNamespaces("xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                               "xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\" "
                               "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"");
    return doc;
}

// Runs the same write over four layouts of the source PDF, since the packet may be plain,
// compressed, in a file with object streams, or absent.
TEST_F(PdfXmpWriter, WrittenFilesKeepTheirContentAndReadBack)
{
    struct Case
    {
        const char* name;
        std::string xmp;
        bool compress;
        bool objectStreams;
    } cases[] = {
        {"classic", kPdfXmp, false, false},
        {"compressed packet", kPdfXmp, true, false},
        {"object streams", kPdfXmp, false, true},
        {"no packet", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(std::string(c.name) + ".pdf");
        PdfSpec spec;
        spec.pages = 3;
        spec.xmp = c.xmp;
        spec.compressXmp = c.compress;
        spec.objectStreams = c.objectStreams;
        spec.info = {{"/Title", "Info title"}, {"/Author", "Info author"}};
        makePdf(path, spec);
        ::chmod(path.c_str(), 0640);
        // Taken after chmod and before the write, so it is the reference for the byte comparison
        // below.
        const std::string before = readBytes(path);

        ReviewAttributes review{"Invoice", "ann", "2024-05-06T10:20:30", "", "Checked"};
        writePdfXmp(path, kCataloguePacket, review);

        EXPECT_EQ(checkPdf(path), "");
        const std::string after = readBytes(path);
        // The old file must be an exact prefix of the new one: changes are appended, not written
        // over earlier bytes. A shorter result also compares unequal.
        EXPECT_EQ(after.compare(0, before.size(), before), 0) << "the original bytes are not kept";
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask 07777 drops the file type bits of st_mode and leaves the permissions, which
        // must still be 0640 although the default mode of a new file would usually differ.
        EXPECT_EQ(st.st_mode & 07777, 0640u);

        PdfStage stage = readPdfStage(path);
        ASSERT_EQ(stage.xmp.status, XmpStatus::Read) << stage.xmp.message;
        EXPECT_EQ(stage.pageCount, 3);
        EXPECT_EQ(stage.infoTitle, "Info title");
        EXPECT_EQ(stage.infoAuthor, "Info author");
        EXPECT_TRUE(stage.xmp.hasReview);
        EXPECT_EQ(stage.xmp.review, review);
        auto doc = packetDocument(stage.packet);
        // Selecting Street through the code attribute shows that nesting and attributes of the
        // catalogue packet survive, not just its text.
        EXPECT_EQ(doc.selectNodes("//wyn:packet/wyn:metadata/Addr[@code='N1']/Street").size(), 1u);
        EXPECT_NE(stage.packet.find("Müller"), std::string::npos);
        // The case without a packet has no titles, creators or keywords of its own to compare.
        if (!c.xmp.empty()) {
            EXPECT_EQ(stage.xmp.titles, (std::vector<QualifiedText>{{"Städte: 東京", "x-default"}}));
            // The second member is the xml:lang qualifier; the creators have none, so it is empty.
            // Their order must be that of the rdf:Seq.
            EXPECT_EQ(stage.xmp.creators, (std::vector<QualifiedText>{{"Ann", ""}, {"Bob", ""}}));
            EXPECT_EQ(stage.xmp.keywords, "alpha, beta");
            EXPECT_EQ(doc.selectNodes("//rdf:Description/@xmp:CreatorTool").size(), 1u);
        }
        EXPECT_EQ(names().size(), 1u); // no temporary file left
        fs::remove(path);
    }
}

// The first write stores review attributes and the second omits them, so anything left over from
// the first would show as a second wyn:packet or as a review.
TEST_F(PdfXmpWriter, WritingAgainReplacesTheDescriptionOfOurs)
{
    const std::string path = file("twice.pdf");
    PdfSpec spec;
    spec.xmp = kPdfXmp;
    makePdf(path, spec);
    writePdfXmp(path, kCataloguePacket, {"Invoice", "ann", "", "", ""});
    const std::string second = "<wyn:metadata xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\">"
                               "<Author>Second</Author></wyn:metadata>";
    writePdfXmp(path, second);

    EXPECT_EQ(checkPdf(path), "");
    PdfStage stage = readPdfStage(path);
    auto doc = packetDocument(stage.packet);
    EXPECT_EQ(doc.selectNodes("//rdf:Description[wyn:packet]").size(), 1u) << stage.packet;
    EXPECT_EQ(doc.selectNodes("//wyn:packet").size(), 1u);
    EXPECT_EQ(trimmed(doc.selectSingleNode("//wyn:packet/wyn:metadata/Author").text()), "Second");
    EXPECT_FALSE(stage.xmp.hasReview); // the second write recorded no review attributes
    // Ann and Bob come from the PDF's own description, which two writes must leave in place.
    EXPECT_EQ(stage.xmp.creators.size(), 2u);
}

TEST(MergeExtendedPacket, OurPropertiesInOtherDescriptionsAreDropped)
{
    std::string pdfPacket = kPdfXmp;
    // Replacing zero characters inserts before the closing tag. The first added description mixes
    // our properties with a foreign dc:rights, the second holds nothing but ours, and both bind
    // the namespace to the prefix w.
    pdfPacket.replace(pdfPacket.find("</rdf:RDF>"), 0,
                      "<rdf:Description rdf:about=\"\" xmlns:w=\"http://ns.wynkiv.org/metadata/1.0/\" "
                      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" w:status=\"Old\">"
                      "<dc:rights>Kept</dc:rights><w:packet>old</w:packet></rdf:Description>"
                      "<rdf:Description rdf:about=\"\" xmlns:w=\"http://ns.wynkiv.org/metadata/1.0/\">"
                      "<w:xmp w:status=\"Old\"/></rdf:Description>");
    auto doc = packetDocument(mergeExtendedPacket(pdfPacket, kCataloguePacket));
    EXPECT_EQ(doc.selectNodes("//wyn:packet").size(), 1u);
    EXPECT_EQ(doc.selectNodes("//wyn:xmp").size(), 0u);
    EXPECT_EQ(doc.selectNodes("//@wyn:status").size(), 0u);
    // The mixed description stays because of dc:rights, while the one that held only our property
    // goes: 2 + 1 + 1 = 4.
    EXPECT_EQ(doc.selectNodes("//rdf:Description").size(), 4u); // two of the PDF, the mixed one, ours
}

TEST(MergeExtendedPacket, AnXmpPacketFromTheRecordReplacesThePdfsPacket)
{
    const std::string recordPacket = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                                     "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                                     "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                                     "xmp:CreatorTool=\"Edited\"/></rdf:RDF></x:xmpmeta>";
    // A record packet that is itself an x:xmpmeta is taken as the whole result: the two
    // descriptions of kPdfXmp disappear and no wyn:packet is wrapped around it.
    auto doc = packetDocument(mergeExtendedPacket(kPdfXmp, recordPacket));
    EXPECT_EQ(doc.selectNodes("//wyn:packet").size(), 0u);
    EXPECT_EQ(doc.selectNodes("//rdf:Description").size(), 1u);
    EXPECT_EQ(trimmed(doc.selectSingleNode("//@xmp:CreatorTool").text()), "Edited");
}

TEST_F(PdfXmpWriter, RefusedWritesLeaveTheFileAsItWas)
{
    struct Case
    {
        const char* name;
        Protection protection;
        std::string packet;
        // Text expected right after the path; empty means that the general message about the
        // packet is expected instead.
        std::string message;
    } cases[] = {
        {"encrypted", Protection::Encrypted, kCataloguePacket, " is encrypted: its metadata cannot be written"},
        {"signed", Protection::Signed, kCataloguePacket, " is signed: writing would break its signature"},
        {"malformed packet", Protection::None, "<wyn:metadata><Author>", ""},
        {"empty packet", Protection::None, "  \n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(std::string(c.name) + ".pdf");
        PdfSpec spec;
        spec.xmp = kPdfXmp;
        spec.protection = c.protection;
        makePdf(path, spec);
        const std::string before = readBytes(path);
        try {
            writePdfXmp(path, c.packet);
            ADD_FAILURE() << "no error";
        } catch (const kiv::Error& e) {
            // The end of a packet error is left open, so the comparison is by prefix: rfind with
            // position 0 can match only at the start and gives 0 when the message begins with the
            // expected text.
            const std::string expected =
                c.message.empty() ? "Cannot write the XMP metadata of " + path + ": the packet " : path + c.message;
            EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
        }
        EXPECT_EQ(readBytes(path), before);
    }
    // One PDF for each of the four cases and nothing else, so no refused write left a temporary
    // file.
    EXPECT_EQ(names().size(), 4u);
}

TEST_F(PdfXmpWriter, AFailedWriteLeavesTheOriginalAndNoTemporaryFile)
{
    const std::string path = file("limited.pdf");
    PdfSpec spec;
    spec.xmp = kPdfXmp;
    makePdf(path, spec);
    const std::string before = readBytes(path);

    // Files may not grow beyond a few bytes: the temporary file's write fails.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the file size limit raises SIGXFSZ, which by default ends the process. Ignored, it
    // lets the write fail with EFBIG, which writePdfXmp can report as an error.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The outcome is kept in a flag and checked once limit and handler are restored, because they
    // apply to the whole test process.
    bool threw = false;
    try {
        writePdfXmp(path, kCataloguePacket);
    } catch (const kiv::Error& e) {
        threw = true;
        EXPECT_EQ(std::string(e.what()).rfind("Cannot write the XMP metadata of " + path + ": ", 0), 0u) << e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(threw);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(names(), std::vector<std::string>{"limited.pdf"});

    if (::geteuid() != 0) { // root writes into read-only directories
        // Without write permission on the folder no new file can be created in it, while the PDF
        // can still be read, so the failure comes at another step than above.
        fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(writePdfXmp(path, kCataloguePacket), kiv::Error);
        EXPECT_EQ(readBytes(path), before);
    }
}

} // namespace
