// The word rules: splitting, folding, stop words, the 60-character cut, and TEXTSEARCH both
// evaluated directly and through the word index of a catalogue.

#include "catalogue/catalogue.h"
#include "catalogue/prepared_words.h"
#include "catalogue/word_index.h"
#include "store_backends.h"
#include "util/error.h"

#include <gtest/gtest.h>

using namespace kiv::catalogue;

namespace {

struct WordsCase
{
    const char* text;
    std::vector<std::string> words;
};

TEST(WordIndex, IndexWordsFollowTheSplittingRules)
{
    const std::string w61(61, 'x');
    const WordsCase cases[] = {
        {"e-mail", {"e", "mail"}},                                         // hyphen is a space character
        {"don't O'Brien's", {"dont", "obriens"}},                          // apostrophes dropped inside the word
        {"The annual report of the board", {"annual", "report", "board"}}, // stop words not indexed
        {"Report REPORT report", {"report"}},                              // case folded, each word once
        {"Café CAFÉ café", {"café"}},                                      // Unicode case folding
        {"Stra\xc3\x9f"
         "e",
         {"strasse"}},                                        // full case folding
        {"e\xcc\x81t\xc3\xa9", {"\xc3\xa9t\xc3\xa9"}},        // decomposed accents composed (NFC)
        {"path\\to/file.pdf", {"path", "file", "pdf"}},       // \ / . separate; "to" is a stop word
        {"50% x@y #tag (note)", {"50", "xy", "tag", "note"}}, // dropped characters
        {"a_b snake_case", {"a_b", "snake_case"}},            // underscore is a word character
        {"`tick`;semi:colon<lt>gt=eq+plus,comma*star",
         {"tick", "semi", "colon", "lt", "gt", "eq", "plus", "comma", "star"}},
        {"tab\there\nnew\rline", {"tab", "here", "new", "line"}}, // control characters separate
        {"!!! ??? ---", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(indexWords(c.text), c.words) << c.text;
    }
    EXPECT_EQ(indexWords(w61), std::vector<std::string>{std::string(60, 'x')});
    // The cut counts characters, not bytes.
    std::string accented;
    for (int i = 0; i < 61; ++i) {
        accented += "\xc3\xa9";
    }
    std::string cut;
    for (int i = 0; i < 60; ++i) {
        cut += "\xc3\xa9";
    }
    EXPECT_EQ(indexWords(accented), std::vector<std::string>{cut});
}

// Words split ahead of a write are exactly the index's words of the same text, in order; a text
// with more words than a file name holds is left to the index.
TEST(WordIndex, PreparedWordsAreTheIndexWordsOfTheirText)
{
    std::string many;
    for (int i = 0; i < 65; ++i) {
        many += "w" + std::to_string(i) + " ";
    }
    const char* texts[] = {"e-mail",   "The annual report of the board", "Report REPORT report.pdf",
                           "Café CAFÉ", "path\\to/file.pdf",              "a_b snake_case",
                           "!!! ---",  "",                               "Stra\xc3\x9f"
                                                                          "e 2024 draft~1.docx"};
    for (const char* text : texts) {
        PreparedWords prepared(text);
        std::vector<std::string> words;
        prepared.forEach([&](const PreparedWords::Word& w) {
            words.emplace_back(w.folded);
            EXPECT_LE(w.begin, w.end);
            EXPECT_LE(w.end, std::string_view(text).size());
            return true;
        });
        EXPECT_TRUE(prepared.ready()) << text;
        EXPECT_EQ(words, indexWords(text)) << text;
        EXPECT_TRUE(prepared.isFor(text));
        EXPECT_FALSE(prepared.isFor(std::string(text) + " "));
    }
    EXPECT_FALSE(PreparedWords(many).ready());
    EXPECT_FALSE(PreparedWords().isFor(""));
}

// Folding remembers the words met last on each thread: a word folds the same the first time,
// again, and after many other words have pushed it out.
TEST(WordIndex, FoldingRepeatedWordsGivesTheSameWords)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"CAFÉ", "café"},
        {"Stra\xc3\x9f"
         "e",
         "strasse"},
        {"e\xcc\x81t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
        {"bad\xff"
         "UTF",
         "bad\xff"
         "utf"},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& [raw, folded] : cases) {
            EXPECT_EQ(foldWord(raw), folded) << raw << " round " << round;
        }
    }
    for (int i = 0; i < 5000; ++i) {
        EXPECT_EQ(foldWord("Ü" + std::to_string(i)), "ü" + std::to_string(i));
    }
    for (const auto& [raw, folded] : cases) {
        EXPECT_EQ(foldWord(raw), folded) << raw << " after many others";
    }
}

TEST(WordIndex, StopWordsAreTheTwentyTwoInOrder)
{
    const std::vector<std::string> expected = {"A",   "AN",   "AND",  "BE",    "FOR",  "HOW", "IN",   "IS",
                                               "IT",  "OF",   "ON",   "OR",    "THAT", "THE", "THIS", "TO",
                                               "WAS", "WHAT", "WHEN", "WHICH", "WHY",  "WILL"};
    EXPECT_EQ(stopWords(), expected);
}

TEST(WordIndex, StopWordTestTakesExactlyTheStopWords)
{
    for (const std::string& w : stopWords()) {
        std::string lower = w;
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        EXPECT_TRUE(isStopWord(lower)) << lower;
    }
    // Neighbours of stop words: shorter, longer, one letter changed, and a NUL or non-ASCII byte.
    const std::string_view others[] = {
        "",        "b",  "th", "thes", "ands", "whic", "whichs", "wil",   "willl",  "ta",
        "at",      "fo", "hw", "thaz", "thb",  "x",    "theme",  "abcde", "abcdef", std::string_view("a\0", 2),
        "\xc3\xa0"};
    for (std::string_view w : others) {
        EXPECT_FALSE(isStopWord(w)) << testing::PrintToString(std::string(w));
    }
}

struct MatchCase
{
    const char* search;
    const char* value;
    bool expected;
};

// Cases of TEXTSEARCH(search in a column holding value).
const MatchCase kMatchCases[] = {
    {"report*", "Reports 2005", true},
    {"report*", "Annual", false},
    {"the annual", "Annual report", true},
    {"annual the", "Report", false},
    {"the of and", "anything at all", true}, // stop words only: every row
    {"the of and", "", true},
    {"!!! ???", "x", true}, // no include characters: every row
    {"", "", true},
    {"e-mail", "mail sent by e", true}, // both words, any order
    {"e-mail", "email", false},
    {"ANNUAL", "annual", true},
    {"annual", "ANNUAL REPORT", true},
    {"café", "CAFÉ crème", true},
    {"cafe", "café", false}, // accents are not letters to drop
    {"don't", "Dont stop", true},
    {"don't", "don t", false},
    {"rep* ann*", "Annual Report", true},
    {"rep* ann*", "Annual", false},
    {"report", "reports", false}, // exact unless a prefix
    {"th*", "the cat", true},     // a prefix of stop words still finds them in the value
    {"the*", "theory", true},
    {"the*", "cat", false},
    {"wh*", "Which one", true},
    {"*", "x", true}, // an empty prefix: any word
    {"*", "", false},
    {"re*port", "report", false}, // an asterisk inside a word never matches
    {"2005", "Reports 2005", true},
    {"o'brien", "OBrien", true},
    {"x-ray*", "X rays", true},
};

TEST(WordIndex, TextMatchesFollowsTheSearchRules)
{
    for (const auto& c : kMatchCases) {
        EXPECT_EQ(textMatches(c.search, c.value), c.expected) << c.search << " in " << c.value;
    }
}

TEST(WordIndex, SearchTermsDropStopWordsButKeepPrefixes)
{
    auto terms = searchTerms("The Annual rep* THE* annual");
    ASSERT_EQ(terms.size(), 3u);
    EXPECT_EQ(terms[0].word, "annual");
    EXPECT_FALSE(terms[0].prefix);
    EXPECT_EQ(terms[1].word, "rep");
    EXPECT_TRUE(terms[1].prefix);
    EXPECT_EQ(terms[2].word, "the");
    EXPECT_TRUE(terms[2].prefix);
}

// The same cases through the catalogue's statements, for a word-indexed column (Title), for a
// column without a word index (Status), and for a folder column.
class WordIndexStore : public StoreTest
{
};
KIV_STORE_TEST_SUITE(WordIndexStore);

TEST_P(WordIndexStore, TextSearchThroughTheCatalogueAgreesWithTheRules)
{
    auto cat = newStore();
    int n = 0;
    for (const auto& c : kMatchCases) {
        DocumentRecord d;
        d.driveMap = "M";
        d.fileName = "f" + std::to_string(n);
        d.title = c.value;
        d.status = c.value;
        cat->insertDocument(d);
        FolderRecord f;
        f.driveMap = "M";
        f.folder = "f" + std::to_string(n++);
        f.folderTitle = c.value;
        cat->insertFolder(f);
    }
    n = 0;
    for (const auto& c : kMatchCases) {
        std::string name = "f" + std::to_string(n++);
        for (const char* column : {"Title", "Status"}) {
            SearchQuery q;
            q.where(Condition::compare("File name", CompareOp::Equal, name));
            q.where(Condition::textSearch(column, c.search));
            EXPECT_EQ(cat->searchDocuments(q).size(), c.expected ? 1u : 0u)
                << c.search << " in " << column << " holding " << c.value;
        }
        SearchQuery fq;
        fq.where(Condition::textSearch("Folder Title", c.search));
        fq.where(Condition::compare("Folder", CompareOp::Equal, name));
        EXPECT_EQ(cat->searchFolders(fq).size(), c.expected ? 1u : 0u) << c.search << " in folder " << c.value;
    }
    cat->verifyWordIndex();
}

TEST_P(WordIndexStore, IndexFollowsInsertUpdateDeleteAndRollback)
{
    auto cat = newStore();
    auto count = [&](const char* column, const char* words) {
        SearchQuery q;
        q.where(Condition::textSearch(column, words));
        return cat->searchDocuments(q).size();
    };
    DocumentRecord d;
    d.driveMap = "M";
    d.folder = "A";
    d.fileName = "alpha.pdf";
    d.title = "Annual report";
    cat->insertDocument(d);
    EXPECT_EQ(count("Title", "annual"), 1u);

    d.title = "Quarterly figures";
    cat->updateDocument(d);
    EXPECT_EQ(count("Title", "annual"), 0u);
    EXPECT_EQ(count("Title", "quarterly"), 1u);

    // A key change keeps the words with the record.
    DocumentRecord moved = d;
    moved.folder = "B";
    moved.fileName = "beta.pdf";
    cat->updateDocument(d.key(), moved);
    EXPECT_EQ(count("File name", "beta"), 1u);
    EXPECT_EQ(count("File name", "alpha"), 0u);

    {
        Transaction tx(*cat);
        cat->deleteDocument(moved.key());
        EXPECT_EQ(count("Title", "quarterly"), 0u);
    } // rolled back
    EXPECT_EQ(count("Title", "quarterly"), 1u);
    cat->verifyWordIndex();

    cat->deleteDocument(moved.key());
    EXPECT_EQ(count("Title", "quarterly"), 0u);
    cat->verifyWordIndex();
}

// Words handed to a write through a hint are indexed only for the text they were split from:
// with a hint for another text the record's own words are indexed, and the index stays in step.
TEST_P(WordIndexStore, PreparedWordsNeverChangeWhatIsIndexed)
{
    auto cat = newStore();
    auto count = [&](const char* words) {
        SearchQuery q;
        q.where(Condition::textSearch("File name", words));
        return cat->searchDocuments(q).size();
    };
    const PreparedWords same("minutes of the board.doc");
    const PreparedWords other("alpha beta.doc");
    DocumentRecord d;
    d.driveMap = "M";
    d.fileName = "minutes of the board.doc";
    {
        PreparedWordsHint hint(&same);
        cat->insertDocument(d);
    }
    d.fileName = "gamma.doc";
    d.title = "alpha beta.doc"; // the hint's text, in a column of its own
    {
        PreparedWordsHint hint(&other);
        PreparedWordsHint none(nullptr); // the innermost hint counts
        cat->insertDocument(d);
    }
    d.fileName = "delta.doc";
    d.title.clear();
    {
        PreparedWordsHint hint(&other);
        cat->insertDocument(d);
    }
    EXPECT_EQ(count("board minutes"), 1u);
    EXPECT_EQ(count("gamma"), 1u);
    EXPECT_EQ(count("delta"), 1u);
    EXPECT_EQ(count("alpha"), 0u);
    cat->verifyWordIndex();
}

// A word that comes again in a column is indexed once for it; long columns (thousands of words,
// many repeated) and the short ones after them must still index every word and delete cleanly.
TEST_P(WordIndexStore, RepeatedWordsAndLongColumnsStayInStep)
{
    auto cat = newStore();
    auto count = [&](const char* column, const std::string& words) {
        SearchQuery q;
        q.where(Condition::textSearch(column, words));
        return cat->searchDocuments(q).size();
    };
    std::string longText;
    for (int i = 0; i < 5000; ++i) {
        longText += "w" + std::to_string(i % 1700) + (i % 3 ? " " : " Word" + std::to_string(i % 1700) + " ");
    }
    DocumentRecord d;
    d.driveMap = "M";
    d.fileName = "report report.pdf";
    d.title = "Budget budget BUDGET Büdget büdget plan";
    d.xmpData = longText;
    d.description = "after the long one: zeta";
    cat->insertDocument(d);
    EXPECT_EQ(count("Title", "budget plan"), 1u);
    EXPECT_EQ(count("Title", "BÜDGET"), 1u);
    EXPECT_EQ(count("File name", "report pdf"), 1u);
    EXPECT_EQ(count("XMP data", "w0 w1699 word1699"), 1u);
    EXPECT_EQ(count("XMP data", "w1700"), 0u);
    EXPECT_EQ(count("Description", "zeta"), 1u);
    cat->verifyWordIndex();

    d.title = "plan plan";
    d.xmpData = "short";
    cat->updateDocument(d);
    EXPECT_EQ(count("Title", "budget"), 0u);
    EXPECT_EQ(count("XMP data", "w5"), 0u);
    EXPECT_EQ(count("XMP data", "short"), 1u);
    cat->verifyWordIndex();
    cat->deleteDocument(d.key());
    EXPECT_EQ(count("Title", "plan"), 0u);
    cat->verifyWordIndex();
}

TEST_P(WordIndexStore, SearchValuesAreBoundNotSql)
{
    auto cat = newStore();
    DocumentRecord d;
    d.driveMap = "M";
    d.fileName = "x";
    d.title = "x";
    cat->insertDocument(d);
    for (const char* evil : {"x' OR 1=1 --", "\" OR 1=1 --", "x\") OR (\"1\"=\"1", "title : x OR y"}) {
        SearchQuery q;
        q.where(Condition::compare("Title", CompareOp::Equal, std::string(evil)));
        EXPECT_TRUE(cat->searchDocuments(q).empty()) << evil;
    }
    // Word search text with FTS5 syntax is only words.
    SearchQuery q;
    q.where(Condition::textSearch("Title", "x OR NOT NEAR(\"y\")"));
    EXPECT_TRUE(cat->searchDocuments(q).empty()); // "or" is a stop word; "not", "near", "y" are required
    SearchQuery bad;
    bad.where(Condition::compare("Title\" OR 1=1 --", CompareOp::Equal, std::string("x")));
    EXPECT_THROW(cat->searchDocuments(bad), kiv::Error);
}

} // namespace
