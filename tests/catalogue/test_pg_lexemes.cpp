// The lexemes a catalogue on a server stores for a record's words (no server needed): each word
// of a column once, in order, the indexed columns apart from the others, and the same lexemes
// whether a record is split alone or after others in one statement's rows.

#include "catalogue/pg_records.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace kiv::catalogue;
using namespace kiv::catalogue::detail;

namespace {

DocumentRecord document(const std::string& folder, const std::string& name)
{
    DocumentRecord d;
    d.driveMap = "Office";
    d.parentFolders = "Sales\\2024";
    d.folder = folder;
    d.fileName = name;
    d.fileSize = 2048;
    d.filedate = kiv::DateTime{2024, 3, 1, 9, 30, 0, 0};
    return d;
}

} // namespace

// Columns are lettered from 'a' (DriveMap); File name ('d') and Description ('j') are indexed.
TEST(PgLexemes, EachWordOfAColumnOnceInTheOrderItComes)
{
    DocumentRecord d = document("Offers", "Offer offer OFFER final.pdf");
    std::string many;
    std::string want;
    for (int i = 0; i < 30; ++i) {
        many += fmt::format("w{:02d} ", i);
        want += fmt::format("{}jw{:02d}", i ? " " : "", i);
    }
    d.description = many + "w00 w29 w05";
    const PgLexemes l = pgWordLexemes(Table::Documents, pgWordValues(d));
    EXPECT_EQ(l.indexed, "doffer dfinal dpdf " + want);
    EXPECT_EQ(l.other, "aoffice bsales b2024 coffers n2024 n03 n01 n09 n30 n00 q2048 r0");
}

// One maker over the rows of a statement, with columns that keep and change their values from
// one record to the next, gives each record the lexemes it has alone.
TEST(PgLexemes, AMakerOverManyRecordsAgreesWithEachRecordAlone)
{
    std::vector<DocumentRecord> rows;
    for (const char* folder : {"Offers", "Offers", "Orders", "Orders", ""}) {
        rows.push_back(document(folder, fmt::format("{} {}.pdf", folder, rows.size())));
    }
    rows[1].title = "Spring offer";
    rows[3].fileSize = 0;
    rows[4].driveMap = "Archive";
    rows[4].parentFolders.clear();
    PgLexemeMaker maker(Table::Documents);
    PgWordTexts texts;
    for (size_t i = 0; i < rows.size(); ++i) {
        const PgLexemes alone = pgWordLexemes(Table::Documents, pgWordValues(rows[i]));
        const PgLexemes& made = maker.make(pgWordViews(rows[i], texts));
        EXPECT_EQ(made.indexed, alone.indexed) << i;
        EXPECT_EQ(made.other, alone.other) << i;
    }
}
