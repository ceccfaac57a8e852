// The settings file: exact format, defaults, matching rules, PrintScale, kept lines.

#include "catalogue/settings.h"
#include "catalogue/settings_update.h"
#include "catalogue_fixture.h"
#include "util/error.h"
#include "util/strings.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

using namespace kiv::catalogue;

namespace {

// Checks how settings travel between memory and the ini file, down to the exact bytes, and what
// happens to lines and values the program did not write itself. Text enters a SettingsFile through
// parse() or load(), read() turns it into a UserSettings record, write() merges a record into the
// kept lines and text() gives the result. loadUserSettings and saveUserSettings work on the file
// in a directory, and updateSettingsFile applies a change to the file's current content. The text
// below is the whole file expected for default values, so a new setting or a changed default has
// to be entered here too.
const char* kDefaultFile = ";Automatically generated file. DO NOT MODIFY!!!\n"
                           "\n"
                           "[General]\n"
                           "PdfViewer=false\n"
                           "RetrieveXmp=false\n"
                           "Singleclick=false\n"
                           "DeleteAfterImport=false\n"
                           "ShowSubFolders=false\n"
                           "RandomColors=true\n"
                           "UseThumbNails=false\n"
                           "BrightnessFactor=6\n"
                           "PollingInterval=5\n"
                           "ThumbnailSize=150\n"
                           "DocTypeShow=false\n"
                           "TitleShow=true\n"
                           "SizeShow=true\n"
                           "FileDateShow=true\n"
                           "TimeShow=true\n"
                           "StatusShow=false\n"
                           "StickyHeaders=true\n"
                           "PrintScale=0.1072693248\n"
                           "TopMargin=20\n"
                           "LeftMargin=20\n"
                           "RightMargin=20\n"
                           "BottomMargin=20\n";

// Binary mode keeps line ends as stored, so a comparison also catches a stray carriage return. A
// file that cannot be opened yields an empty string, not an error.
std::string readFile(const std::string& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class SettingsFiles : public TempDirTest
{
};

TEST_F(SettingsFiles, NoFileGivesDefaultsAndSaveWritesTheExactFormat)
{
    UserSettings s = loadUserSettings(m_dir);
    // Without a file single click is off, but a file that exists and lacks the key turns it on.
    // The two cases have separate defaults and must stay apart.
    EXPECT_FALSE(s.singleClick);
    EXPECT_EQ(s.printScale, 1.0);
    EXPECT_EQ(s.brightnessFactor, 6);
    EXPECT_EQ(s.thumbnailSize, 150);
    EXPECT_TRUE(s.titleShow);
    EXPECT_TRUE(s.tablePassword.empty());
    saveUserSettings(m_dir, s);
    // An empty table password leaves no TablePassword line: the expected text ends at
    // BottomMargin.
    EXPECT_EQ(readFile(path("wynkiv.ini")), kDefaultFile);
    // Saving what was loaded changes nothing.
    saveUserSettings(m_dir, loadUserSettings(m_dir));
    EXPECT_EQ(readFile(path("wynkiv.ini")), kDefaultFile);
}

// Writing into users' PDF files is switched on for one session only: it is never saved.
TEST_F(SettingsFiles, UpdatePdfXmpIsNotSaved)
{
    UserSettings s = loadUserSettings(m_dir);
    s.updatePdfXmp = true;
    saveUserSettings(m_dir, s);
    // Comparing the whole text shows that no line at all is written for this flag, so the next
    // load falls back to off.
    EXPECT_EQ(readFile(path("wynkiv.ini")), kDefaultFile);
    EXPECT_FALSE(loadUserSettings(m_dir).updatePdfXmp);
}

TEST_F(SettingsFiles, FileWithOnlySingleClickFalseAndFileWithoutTheKey)
{
    // The key is spelt SingleClick here but Singleclick in a saved file. If case mattered, the key
    // would count as missing and read as true, so the false below also proves the match.
    kiv::str::saveStrToFile(path("wynkiv.ini"), "[General]\nSingleClick=false\n");
    UserSettings s = loadUserSettings(m_dir);
    EXPECT_FALSE(s.singleClick);
    EXPECT_EQ(s.pollingInterval, 5);
    EXPECT_TRUE(s.randomColors);

    kiv::str::saveStrToFile(path("wynkiv.ini"), "[General]\nPdfViewer=true\n");
    s = loadUserSettings(m_dir);
    EXPECT_TRUE(s.singleClick); // the file exists but lacks the key
    EXPECT_TRUE(s.pdfViewer);
}

TEST(Settings, KeysAndSectionsMatchIgnoringCaseAndBlanks)
{
    SettingsFile f;
    // The input mixes Windows line ends, blanks inside the brackets and around keys and values,
    // and odd capitals. The values differ from the defaults (false, 6, 150, false), so a key that
    // failed to match would show.
    f.parse("[ general ]\r\n  pdfviewer = TRUE \r\nBRIGHTNESSFACTOR=3\r\nthumbnailsize= 42\r\nuseThumbNails=True\r\n");
    UserSettings s = f.read();
    EXPECT_TRUE(s.pdfViewer);
    EXPECT_EQ(s.brightnessFactor, 3);
    EXPECT_EQ(s.thumbnailSize, 42);
    EXPECT_TRUE(s.useThumbNails);
}

TEST(Settings, BadValuesReadAsDefaultsAndOutOfRangeValuesAreKept)
{
    SettingsFile f;
    // A number is taken whole or not at all: 3.5 is not cut to 3 but gives the default 150. One
    // that parses is kept even where typed input would be refused, such as 99999 for a
    // PollingInterval that may be typed only up to 1440.
    f.parse("[General]\nBrightnessFactor=abc\nTitleShow=yes\nPollingInterval=99999\nThumbnailSize=3.5\n"
            "PrintScale=garbage\nTopMargin=-7\nLeftMargin=9999999999\n");
    // read() does not throw on these lines, so a damaged file still yields a complete record.
    UserSettings s = f.read();
    EXPECT_EQ(s.brightnessFactor, 6);
    EXPECT_TRUE(s.titleShow);
    EXPECT_EQ(s.pollingInterval, 99999);
    EXPECT_EQ(s.thumbnailSize, 150);
    EXPECT_EQ(s.printScale, 1.0);
    EXPECT_EQ(s.topMargin, -7);
    EXPECT_EQ(s.leftMargin, 20); // does not fit in 32 bits
}

TEST(Settings, PrintScaleHalvesRoundTrip)
{
    // The text is not a decimal number but the two 32-bit halves of the double, low half first,
    // each as a signed integer. 1.0 has the bits 0x3FF00000 00000000: low half 0, high half
    // 0x3FF00000 = 1072693248.
    EXPECT_EQ(printScaleToText(1.0), "0.1072693248");
    // 1.1 has a low half above 2^31, written as a negative number.
    EXPECT_EQ(printScaleToText(1.1), "-1717986918.1072798105");
    // The bits of 1.1 are 0x3FF19999 9999999A. The low half is 2576980378, less 2^32 that is
    // -1717986918; the high half is 1072798105. All 64 bits come back, so exact comparison is
    // right here.
    EXPECT_EQ(printScaleFromText("-1717986918.1072798105"), 1.1);
    EXPECT_EQ(printScaleFromText("0.1072693248"), 1.0);
    // Without a dot there is just one half, and letters are no integer: both give an empty result
    // instead of a guess.
    EXPECT_FALSE(printScaleFromText("1"));
    EXPECT_FALSE(printScaleFromText("a.b"));

    SettingsFile f;
    f.parse("[General]\nPrintScale=-1717986918.1072798105\n");
    // Read as an ordinary decimal this value would be about -1.7 billion. Writing the record back
    // must restore the same characters.
    UserSettings s = f.read();
    EXPECT_EQ(s.printScale, 1.1);
    f.write(s);
    EXPECT_NE(f.text().find("PrintScale=-1717986918.1072798105\n"), std::string::npos);
}

TEST(Settings, UnknownKeysSectionsAndGarbageAreKept)
{
    SettingsFile f;
    f.parse(";Automatically generated file. DO NOT MODIFY!!!\n\n[Robot]\nLastRun=2005-01-31\n[General]\n"
            "robotkey=1\npdfviewer=true\nthis line is garbage\n; a comment\n");
    // The one warning is for the garbage line. The unknown section, robotkey and the comment raise
    // none.
    EXPECT_EQ(f.warnings().size(), 1u);
    // Singleclick is missing from this text, so read() gives true; hence Singleclick=true in the
    // expected output, where the default file has false.
    UserSettings s = f.read();
    s.pollingInterval = 10;
    s.tablePassword = "abc123xyz";
    // write() leaves a known key where it stands, in its old spelling (pdfviewer), and adds the
    // missing ones at the end of [General] in the order of the default file. The password comes
    // last.
    f.write(s);
    // A blank line now separates the two sections although the input had none.
    const std::string expected = ";Automatically generated file. DO NOT MODIFY!!!\n"
                                 "\n"
                                 "[Robot]\n"
                                 "LastRun=2005-01-31\n"
                                 "\n"
                                 "[General]\n"
                                 "robotkey=1\n"
                                 "pdfviewer=true\n"
                                 "this line is garbage\n"
                                 "; a comment\n"
                                 "RetrieveXmp=false\n"
                                 "Singleclick=true\n"
                                 "DeleteAfterImport=false\n"
                                 "ShowSubFolders=false\n"
                                 "RandomColors=true\n"
                                 "UseThumbNails=false\n"
                                 "BrightnessFactor=6\n"
                                 "PollingInterval=10\n"
                                 "ThumbnailSize=150\n"
                                 "DocTypeShow=false\n"
                                 "TitleShow=true\n"
                                 "SizeShow=true\n"
                                 "FileDateShow=true\n"
                                 "TimeShow=true\n"
                                 "StatusShow=false\n"
                                 "StickyHeaders=true\n"
                                 "PrintScale=0.1072693248\n"
                                 "TopMargin=20\n"
                                 "LeftMargin=20\n"
                                 "RightMargin=20\n"
                                 "BottomMargin=20\n"
                                 "TablePassword=abc123xyz\n";
    EXPECT_EQ(f.text(), expected);
}

TEST(Settings, DisplayAndSetFromText)
{
    UserSettings s;
    // Keys match as they do in the file, ignoring case and outer blanks. PrintScale differs from
    // the file: it is typed as a plain decimal, not as two halves.
    setSettingFromText(s, "singleclick", "TRUE");
    setSettingFromText(s, " PollingInterval ", "15");
    setSettingFromText(s, "PrintScale", "1.5");
    EXPECT_TRUE(s.singleClick);
    EXPECT_EQ(s.pollingInterval, 15);
    EXPECT_EQ(s.printScale, 1.5);
    // Typed input is refused where the same text in the file would quietly read as the default.
    EXPECT_THROW(setSettingFromText(s, "PdfViewer", "yes"), kiv::Error);
    EXPECT_THROW(setSettingFromText(s, "ThumbnailSize", "12px"), kiv::Error);
    EXPECT_THROW(setSettingFromText(s, "NoSuchKey", "1"), kiv::Error);
    // The file does hold this key, yet it cannot be set from text.
    EXPECT_THROW(setSettingFromText(s, "TablePassword", "x"), kiv::Error);
    s.tablePassword = "secret123";
    for (const auto& [k, v] : settingsForDisplay(s)) {
        EXPECT_NE(k, "TablePassword");
        EXPECT_EQ(v.find("secret"), std::string::npos);
    }
    // 22 is the number of keys in the default file, so a new setting changes both.
    EXPECT_EQ(settingsForDisplay(s).size(), 22u);
}

TEST(Settings, TablePasswordIsA256BitKeyInHex)
{
    std::string a = generateTablePassword();
    // 64 hex digits of 4 bits each make 256 bits.
    ASSERT_EQ(a.size(), 64u);
    for (char c : a) {
        EXPECT_TRUE((c >= 'a' && c <= 'f') || (c >= '0' && c <= '9')) << a;
    }
    // A fixed key would pass the checks above, so two calls must also differ.
    EXPECT_NE(a, generateTablePassword());
}

} // namespace

namespace {

// Writers that change the settings file at the same time lose none of each other's keys and
// never the table password: each re-reads the file under the settings lock.
TEST_F(SettingsFiles, ConcurrentUpdatesKeepEveryKeyAndThePassword)
{
    const std::string file = path("wynkiv.ini");
    // The password goes in before the threads start, so each load by the reader must find it.
    updateSettingsFile(file, [](SettingsFile& f) { f.setValue("General", "TablePassword", "secret123"); });
    auto writer = [&](const char* key) {
        for (int i = 1; i <= 200; ++i) {
            // The change sets a single key. Were an old copy of the file written back with it, one
            // thread would undo the other's latest number.
            updateSettingsFile(file, [&](SettingsFile& f) { f.setValue("General", key, std::to_string(i)); });
        }
    };
    std::atomic<bool> done{false};
    std::atomic<int> withoutPassword{0};
    std::thread reader([&] {
        while (!done.load()) {
            // The reader loads the file directly, without updateSettingsFile. If a save emptied
            // the file and then refilled it in place, a load in between would find no password and
            // be counted.
            SettingsFile f(file);
            f.load();
            if (f.value("General", "TablePassword") != std::optional<std::string>("secret123")) {
                ++withoutPassword;
            }
        }
    });
    std::thread a(writer, "ThumbnailSize");
    std::thread b(writer, "PollingInterval");
    // The writers end before done is set, so the reader watches the whole run. Joining the reader
    // before setting done would wait forever.
    a.join();
    b.join();
    done.store(true);
    reader.join();
    SettingsFile f(file);
    f.load();
    // Each loop ends by writing 200, so a smaller number means that the other thread overwrote the
    // last update.
    EXPECT_EQ(f.value("General", "ThumbnailSize"), std::optional<std::string>("200"));
    EXPECT_EQ(f.value("General", "PollingInterval"), std::optional<std::string>("200"));
    EXPECT_EQ(withoutPassword.load(), 0);
    // No temporary file is left behind.
    for (const auto& e : std::filesystem::directory_iterator(m_dir)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "wynkiv.ini" || name == "wynkiv.ini.lock") << name;
    }
}

TEST_F(SettingsFiles, AnUpdateNeverDropsThePasswordAndAFailedChangeWritesNothing)
{
    const std::string file = path("wynkiv.ini");
    updateSettingsFile(file, [](SettingsFile& f) {
        f.setValue("General", "TablePassword", "secret123");
        f.setValue("General", "ThumbnailSize", "90");
    });
    // A whole record without a password (a window that never read one) keeps the stored one.
    updateSettingsFile(file, [](SettingsFile& f) { f.write(UserSettings{}); });
    EXPECT_EQ(loadUserSettings(m_dir).tablePassword, "secret123");
    // Nor does a window that read the file before the users table was sealed under a new key
    // write its old copy back.
    updateSettingsFile(file, [](SettingsFile& f) {
        UserSettings stale;
        stale.tablePassword = "oldcopy12";
        // write() adds a password to a file that has none, but here the stored one wins over the
        // record's.
        f.write(stale);
    });
    EXPECT_EQ(loadUserSettings(m_dir).tablePassword, "secret123");
    const std::string before = readFile(file);
    EXPECT_THROW(updateSettingsFile(file,
                                    [](SettingsFile& f) {
                                        // The error comes from setSettingFromText, before write()
                                        // is reached, and has to pass through updateSettingsFile
                                        // to the caller.
                                        UserSettings s = f.read();
                                        setSettingFromText(s, "ThumbnailSize", "many");
                                        f.write(s);
                                    }),
                 kiv::Error);
    EXPECT_EQ(readFile(file), before);
}

} // namespace

namespace {

// A value typed for a setting that the options dialog holds to a range must lie inside it.
TEST(Settings, TypedValuesKeepToTheDialogsRanges)
{
    // Ranges are tried at their edges: 50 and 250 pass, 251 fails. -1 is a whole number too, so it
    // is the range that refuses it.
    const struct
    {
        const char* key;
        const char* value;
        const char* error; // empty: accepted
    } cases[] = {
        {"ThumbnailSize", "-1", "ThumbnailSize takes a whole number from 50 to 250, not '-1'"},
        {"ThumbnailSize", "50", ""},
        {"ThumbnailSize", "250", ""},
        {"ThumbnailSize", "251", "ThumbnailSize takes a whole number from 50 to 250, not '251'"},
        {"BrightnessFactor", "0", ""},
        {"BrightnessFactor", "10", "BrightnessFactor takes a whole number from 0 to 9, not '10'"},
        {"PollingInterval", "0", "PollingInterval takes a whole number from 1 to 1440, not '0'"},
        {"PollingInterval", "1440", ""},
        {"TopMargin", "0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        UserSettings s;
        try {
            setSettingFromText(s, c.key, c.value);
            // Reached only if nothing was thrown, and then the case must expect no error. The
            // std::string makes this compare text; two bare pointers would be compared by address.
            EXPECT_EQ(std::string(c.error), "");
        } catch (const kiv::Error& e) {
            // A case that should be accepted but throws fails here, since its expected text is
            // empty.
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

} // namespace
