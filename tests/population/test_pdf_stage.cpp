/*
 * Follows a PDF's metadata from the file to the defaults of an editor form. interpretPdfPacket
 * turns packet text into lists of values with their qualifiers, readPdfStage combines that with
 * the page count and the information entries of a file, and applyPdfDefaults merges such a stage
 * into the fields a record already has. The first two groups of tests use packet text, generated
 * PDFs and fixtures. The last group builds its stages in memory with stageOf, so it needs no file.
 * Packet problems travel as a status inside the stage, while a file that cannot be read throws.
 */
#include "pdf_builder.h"
#include "population/pdf_stage.h"
#include "util/error.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kiv::population;
using pdf_builder::makePdf;
using pdf_builder::PdfSpec;

namespace fs = std::filesystem;

namespace {

const std::string kDir = std::string(KIV_FIXTURES) + "/population/";

// An XMP packet with the given properties inside one rdf:Description.
std::string xmpPacket(const std::string& properties, const std::string& attributes = "")
{
    // The attributes follow a blank, so callers pass them without a leading one. The wyn prefix is
    // bound here for properties that use it. The indented closing tag of rdf:RDF stands on its own
    // line, and a test below searches for exactly that text to insert more elements.
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
           "    xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\" " +
           attributes + ">\n" + properties +
           "  </rdf:Description>\n"
           " </rdf:RDF>\n"
           "</x:xmpmeta>\n"
           "<?xpacket end=\"w\"?>";
}

// The values contain "=" and ";" on purpose: code that joined the entries into one string and
// split it again would break them apart. The second creator is a structure with a role, the first
// is plain text.
const std::string kTitlesAndCreators =
    "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">A=B; C</rdf:li>"
    "<rdf:li xml:lang=\"fr\">Titre</rdf:li></rdf:Alt></dc:title>\n"
    "<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li>"
    "<rdf:li><rdf:Description><rdf:value>Bob</rdf:value><role>editor</role></rdf:Description></rdf:li>"
    "</rdf:Seq></dc:creator>\n"
    "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">About; it=all</rdf:li></rdf:Alt></dc:description>\n"
    "<dc:publisher><rdf:Bag><rdf:li>Acme</rdf:li><rdf:li>Other</rdf:li></rdf:Bag></dc:publisher>\n";

using PdfStageRead = pdf_builder::TempDirTest;

// The qualifier is the language for a title and the role for a creator, and it is empty where
// there is none. A description gets an empty qualifier even though its item carries xml:lang.
TEST(InterpretPdfPacket, ListsKeepTheirQualifiersAndWholeValues)
{
    PacketInterpretation x = interpretPdfPacket(xmpPacket(kTitlesAndCreators, "pdf:Keywords=\"k1, k2\""));
    // Stops the test here with the parser's message, since the list checks below would only add
    // noise after a failed parse.
    ASSERT_EQ(x.status, XmpStatus::Read) << x.message;
    EXPECT_EQ(x.titles, (std::vector<QualifiedText>{{"A=B; C", "x-default"}, {"Titre", "fr"}}));
    EXPECT_EQ(x.creators, (std::vector<QualifiedText>{{"Ann", ""}, {"Bob", "editor"}}));
    EXPECT_EQ(x.descriptions, (std::vector<QualifiedText>{{"About; it=all", ""}}));
    EXPECT_EQ(x.publishers, (std::vector<QualifiedText>{{"Acme", ""}, {"Other", ""}}));
    EXPECT_EQ(x.keywords, "k1, k2");
    EXPECT_FALSE(x.hasReview);
}

TEST(InterpretPdfPacket, LaterDescriptionsOverrideKeywordsAndReviewAttributesAreRead)
{
    std::string packet = xmpPacket("", "pdf:Keywords=\"first\"");
    // Replacing zero characters is an insertion. The new elements land after the first Description
    // and before the end of rdf:RDF, so document order makes "second" the later value.
    packet.replace(packet.find(" </rdf:RDF>"), 0,
                   "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" "
                   "pdf:Keywords=\"second\"/>\n"
                   "<rdf:Description rdf:about=\"\" xmlns:my=\"http://ns.wynkiv.org/metadata/1.0/\">"
                   "<my:xmp my:docType=\"Invoice\" my:checkedBy=\"ann\" my:dateChecked=\"2024-05-06T10:20:30\" "
                   "my:descriptionWriter=\"bob\" my:status=\"Checked\"/></rdf:Description>\n");
    PacketInterpretation x = interpretPdfPacket(packet);
    ASSERT_EQ(x.status, XmpStatus::Read) << x.message;
    EXPECT_EQ(x.keywords, "second");
    ASSERT_TRUE(x.hasReview); // found by namespace, whatever its prefix
    // The date is still the text of the attribute at this point. It becomes a DateTime only when
    // the defaults are applied.
    EXPECT_EQ(x.review, (ReviewAttributes{"Invoice", "ann", "2024-05-06T10:20:30", "bob", "Checked"}));
}

TEST(InterpretPdfPacket, PacketsThatAreNotXmpEndTheInterpretationWithTheirMessage)
{
    // The second packet does contain a dc:title, yet no title may come out of it because its root
    // is not XMP. The third breaks off with its elements still open.
    struct Case
    {
        std::string packet;
        XmpStatus status;
        std::string messageStart;
    } cases[] = {
        {"", XmpStatus::NoPacket, ""},
        {"<catalogue><dc:title xmlns:dc=\"http://purl.org/dc/elements/1.1/\">T</dc:title></catalogue>",
         XmpStatus::NotXmp, "The metadata is not an XMP packet"},
        {"<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF>", XmpStatus::Malformed, "Error in XML document: "},
    };
    for (const Case& c : cases) {
        PacketInterpretation x = interpretPdfPacket(c.packet);
        EXPECT_EQ(x.status, c.status) << c.packet;
        EXPECT_EQ(x.message.rfind(c.messageStart, 0), 0u) << x.message;
        EXPECT_TRUE(x.titles.empty() && x.creators.empty() && !x.hasReview) << c.packet;
    }
}

// The text is written to a real PDF and read back, so the check covers storing and decoding as
// well as the interpretation.
TEST_F(PdfStageRead, NonAsciiTextSurvivesAndInvalidControlCharactersGo)
{
    const std::string path = file("text.pdf");
    PdfSpec spec;
    spec.pages = 4;
    // The name is spelt as UTF-8 bytes, followed by the control codes 1 and 11 at the end of the
    // value. The title expected below shows that they leave no trailing blank either.
    spec.xmp = xmpPacket("<dc:title><rdf:Alt><rdf:li xml:lang=\"de\">M\xC3\xBCller \xE6\x9D\xB1\xE4\xBA\xAC\x01\x0B"
                         "</rdf:li></rdf:Alt></dc:title>\n");
    // These entries differ from the XMP title, because a stage carries both sources side by side.
    // Choosing between them is left to applyPdfDefaults.
    spec.info = {{"/Author", "Zoë"}, {"/Title", "Info title"}, {"/Subject", "Info subject"}, {"/Keywords", "a b"}};
    makePdf(path, spec);

    PdfStage stage = readPdfStage(path);
    ASSERT_EQ(stage.xmp.status, XmpStatus::Read) << stage.xmp.message;
    EXPECT_EQ(stage.xmp.titles, (std::vector<QualifiedText>{{"Müller 東京", "de"}}));
    EXPECT_NE(stage.packet.find("Müller 東京"), std::string::npos);
    // The packet kept in the stage is the cleaned text, not the raw bytes of the stream. It still
    // begins with the xpacket line, so the wrapper around the XMP is not cut off.
    EXPECT_EQ(stage.packet.find('\x01'), std::string::npos);
    EXPECT_EQ(stage.packet.find('\x0B'), std::string::npos);
    EXPECT_EQ(stage.packet.rfind("<?xpacket", 0), 0u) << stage.packet;
    EXPECT_EQ(stage.pageCount, 4);
    EXPECT_EQ(stage.infoAuthor, "Zoë");
    EXPECT_EQ(stage.infoTitle, "Info title");
    EXPECT_EQ(stage.infoSubject, "Info subject");
    EXPECT_EQ(stage.infoKeywords, "a b");
}

TEST_F(PdfStageRead, AWrappedValueReadsAsOneLine)
{
    PdfStage stage = readPdfStage(kDir + "xmp_basic.pdf");
    EXPECT_EQ(stage.xmp.descriptions, (std::vector<QualifiedText>{{"Figures of the year", ""}}));
    // readPdfXmp joins these two alternatives into one string. Here each stays an entry of its own
    // with its language.
    EXPECT_EQ(stage.xmp.titles, (std::vector<QualifiedText>{{"Annual report", "x-default"}, {"Rapport annuel", "fr"}}));
}

// A packet that is present but is not XMP stays available as text beside its status. One over the
// size limit leaves the packet empty, but does not stop the page count from being read.
TEST_F(PdfStageRead, BadPacketsAreReportedAndBadFilesThrow)
{
    PdfStage notXmp = readPdfStage(kDir + "not_xmp.pdf");
    EXPECT_EQ(notXmp.xmp.status, XmpStatus::NotXmp);
    EXPECT_FALSE(notXmp.packet.empty());
    PdfStage malformed = readPdfStage(kDir + "malformed_xmp.pdf");
    EXPECT_EQ(malformed.xmp.status, XmpStatus::Malformed);
    EXPECT_EQ(malformed.xmp.message.rfind("Error in XML document: ", 0), 0u);

    PdfLimits small;
    small.maxXmpBytes = 16;
    PdfStage tooLarge = readPdfStage(kDir + "xmp_basic.pdf", small);
    EXPECT_EQ(tooLarge.xmp.status, XmpStatus::TooLarge);
    EXPECT_TRUE(tooLarge.packet.empty());
    EXPECT_EQ(tooLarge.pageCount, 3);

    for (const char* bad : {"does_not_exist.pdf", "not_a_pdf.pdf", "truncated.pdf"}) {
        try {
            readPdfStage(kDir + bad);
            // Records the failure without leaving the test, so the remaining files are still
            // tried.
            ADD_FAILURE() << "no error for " << bad;
        } catch (const kiv::Error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Cannot read PDF file " + kDir + bad + ": ", 0), 0u) << e.what();
        }
    }
}

// ---- the editor's defaults ------------------------------------------------------------------

PdfStage stageOf(const std::string& packet, int pages = 12)
{
    // Builds a stage without a PDF. The information entries are recognisable by their text, so a
    // test can tell which source filled a field, and the interpretation comes from the same packet
    // that is stored.
    PdfStage stage;
    stage.packet = packet;
    stage.pageCount = pages;
    stage.infoAuthor = "Info author";
    stage.infoTitle = "Info title";
    stage.infoSubject = "Info subject";
    stage.infoKeywords = "info keywords";
    stage.xmp = interpretPdfPacket(packet);
    return stage;
}

// The first entry of a list is taken alone: "Ann" and not "Bob", "Acme" and not "Other". The
// subject stays empty although the stage has an information subject.
TEST(ApplyPdfDefaults, EmptyFieldsTakeTheFirstEntriesWhole)
{
    PdfStage stage = stageOf(xmpPacket(kTitlesAndCreators, "pdf:Keywords=\"k1, k2\""));
    EditorFields empty;
    // Equal to the default page count of stageOf. Otherwise the page count alone would set the
    // modified flag that is checked below.
    empty.noOfPages = 12;
    EditorDefaults d = applyPdfDefaults(empty, stage, {});
    EXPECT_EQ(d.fields.author, "Ann");
    EXPECT_EQ(d.fields.title, "A=B; C");
    EXPECT_EQ(d.fields.description, "About; it=all");
    EXPECT_EQ(d.fields.keywords, "k1, k2");
    EXPECT_EQ(d.fields.publisher, "Acme");
    EXPECT_EQ(d.fields.subject, "");
    EXPECT_EQ(d.fields.xmpData, stage.packet);
    // Filling empty fields from the PDF does not count as a modification.
    EXPECT_FALSE(d.modified);

    // Each field that this stage could fill has a value of its own here, so comparing the whole
    // structure shows that not one is overwritten.
    EditorFields filled;
    filled.noOfPages = 12;
    filled.author = "Kept author";
    filled.title = "Kept title";
    filled.description = "Kept description";
    filled.keywords = "kept";
    filled.publisher = "Kept publisher";
    filled.xmpData = "<wyn:metadata/>";
    EXPECT_EQ(applyPdfDefaults(filled, stage, {}).fields, filled);
}

// Two situations lead to the same result: a packet that is not XMP, and a proper one that holds no
// values. The publisher stays empty because the information entries offer nothing for it.
TEST(ApplyPdfDefaults, WithoutXmpValuesTheInformationEntriesFill)
{
    const std::string notXmp = "<catalogue/>";
    for (const std::string& packet : {notXmp, xmpPacket("")}) {
        PdfStage stage = stageOf(packet);
        EditorDefaults d = applyPdfDefaults(EditorFields{}, stage, {});
        EXPECT_EQ(d.fields.author, "Info author") << packet;
        EXPECT_EQ(d.fields.title, "Info title");
        EXPECT_EQ(d.fields.description, "Info subject"); // key 3 feeds the description
        EXPECT_EQ(d.fields.keywords, "info keywords");
        EXPECT_EQ(d.fields.publisher, "");
        EXPECT_EQ(d.fields.subject, "");
    }
}

// Unlike the other fields, the page count is overwritten even when the record has one: 10 becomes
// 12 and the record is marked modified. With 12 on both sides nothing changes. The packet is empty
// here, so the count does not depend on any XMP.
TEST(ApplyPdfDefaults, PageCountOfThePdfWinsAndMarksTheRecordModified)
{
    struct Case
    {
        int64_t recordPages;
        int pdfPages;
        bool modified;
    } cases[] = {{10, 12, true}, {12, 12, false}, {0, 3, true}};
    for (const Case& c : cases) {
        EditorFields fields;
        fields.noOfPages = c.recordPages;
        EditorDefaults d = applyPdfDefaults(fields, stageOf("", c.pdfPages), {});
        EXPECT_EQ(d.fields.noOfPages, c.pdfPages);
        EXPECT_EQ(d.modified, c.modified) << c.recordPages << " -> " << c.pdfPages;
    }
}

TEST(ApplyPdfDefaults, ReviewAttributesFillOnlyEmptyFields)
{
    // The type is written in lower case to show that it is matched against the list ignoring case,
    // and that the spelling of the list is what ends up in the field.
    const std::string packet =
        xmpPacket("<wyn:xmp wyn:docType=\"invoice\" wyn:checkedBy=\"ann\" wyn:dateChecked=\"2024-05-06T10:20:30\" "
                  "wyn:descriptionWriter=\"bob\" wyn:status=\"Checked\"/>\n");
    const kiv::DateTime readDate{2024, 5, 6, 10, 20, 30, 0};
    const kiv::DateTime ownDate = kiv::DateTime::date(2020, 1, 2);
    struct Case
    {
        const char* name;
        EditorFields before;
        std::vector<std::string> types;
        EditorFields expected;
    };
    // The expected results are derived from one another by copying and changing single fields, so
    // each variable shows only how its case differs from the full result.
    EditorFields empty;
    EditorFields own;
    own.documentType = "Letter";
    own.checkedBy = "carl";
    own.status = "Rescan";
    own.dateChecked = ownDate;
    own.descriptionWriter = "dora";
    EditorFields filled;
    filled.documentType = "Invoice"; // spelt as the list has it
    filled.checkedBy = "ann";
    filled.status = "Checked";
    filled.dateChecked = readDate;
    filled.descriptionWriter = "bob";
    // A type that is not in the list is dropped and the field stays empty. The other attributes
    // are still taken.
    EditorFields unknownType = filled;
    unknownType.documentType = "";
    // The type, the checker and the writer are filled from the packet, while the record's own
    // status and date stay together.
    EditorFields ownStatus = filled;
    ownStatus.status = "Rescan";
    ownStatus.dateChecked = ownDate;
    EditorFields ownStatusBefore;
    ownStatusBefore.status = "Rescan";
    ownStatusBefore.dateChecked = ownDate;
    Case cases[] = {
        {"all empty", empty, {"Letter", "Invoice"}, filled},
        {"type not listed", empty, {"Letter"}, unknownType},
        {"own values kept", own, {"Letter", "Invoice"}, own},
        {"own status and date kept", ownStatusBefore, {"Invoice"}, ownStatus},
    };
    for (Case& c : cases) {
        // The same page count as in the stage, and an XMP text already present, keep those two
        // fields out of the way of what is tested.
        c.before.noOfPages = 12;
        c.before.xmpData = c.expected.xmpData = "<wyn:metadata/>";
        c.expected.noOfPages = 12;
        EditorDefaults d = applyPdfDefaults(c.before, stageOf(packet), c.types);
        EXPECT_EQ(d.fields.documentType, c.expected.documentType) << c.name;
        EXPECT_EQ(d.fields.checkedBy, c.expected.checkedBy) << c.name;
        EXPECT_EQ(d.fields.status, c.expected.status) << c.name;
        EXPECT_EQ(d.fields.dateChecked, c.expected.dateChecked) << c.name;
        EXPECT_EQ(d.fields.descriptionWriter, c.expected.descriptionWriter) << c.name;
    }
}

// A date without a status is ignored, although checkedBy from the same element is taken. The other
// way round, a status is kept when its date cannot be read, and the date then stays zero.
TEST(ApplyPdfDefaults, DateCheckedNeedsAStatus)
{
    const std::string noStatus = xmpPacket("<wyn:xmp wyn:checkedBy=\"ann\" wyn:dateChecked=\"2024-05-06\"/>\n");
    EditorDefaults d = applyPdfDefaults(EditorFields{}, stageOf(noStatus), {});
    EXPECT_EQ(d.fields.checkedBy, "ann");
    EXPECT_TRUE(d.fields.dateChecked.isZero());

    const std::string badDate = xmpPacket("<wyn:xmp wyn:status=\"Checked\" wyn:dateChecked=\"someday\"/>\n");
    EditorDefaults bad = applyPdfDefaults(EditorFields{}, stageOf(badDate), {});
    EXPECT_EQ(bad.fields.status, "Checked");
    EXPECT_TRUE(bad.fields.dateChecked.isZero());
}

} // namespace
