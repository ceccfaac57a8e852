#include "catalogue/catalogue.h"
#include "catalogue/type_records.h"

#include <gtest/gtest.h>

using namespace kiv;
using namespace kiv::catalogue;

TEST(TypeRecordBeforePost, FillsEmptyUserAndDateOnly)
{
    const DateTime now{2024, 5, 6, 7, 8, 9, 0};
    struct Case
    {
        TypeConfigRecord in;
        std::string userId;
        DateTime date;
    } cases[] = {
        {{"Project", "", "", "", "", DateTime{}, ""}, "ann", DateTime::date(2024, 5, 6)},
        {{"Project", "", "", "", "", DateTime::date(2001, 1, 1), "bob"}, "bob", DateTime::date(2001, 1, 1)},
        {{"Project", "", "", "", "", DateTime{}, "  "}, "ann", DateTime::date(2024, 5, 6)},
        {{"", "", "", "", "", DateTime{}, ""}, "", DateTime{}},
    };
    for (auto& c : cases) {
        TypeConfigRecord rec = c.in;
        prepareTypeRecordForPost(rec, "ann", now);
        EXPECT_EQ(rec.userId, c.userId) << c.in.typeName;
        EXPECT_EQ(rec.date, c.date) << c.in.typeName;
    }
}

TEST(TypeRecordBeforePost, PostedRecordKeepsWhatWasFilled)
{
    auto cat = Catalogue::openInMemory();
    TypeConfigRecord rec;
    rec.typeName = "Invoice";
    prepareTypeRecordForPost(rec, "ann", DateTime{2024, 5, 6, 7, 8, 9, 0});
    addType(*cat, TypeKind::Document, rec);
    // Editing later keeps the creator and the date.
    TypeConfigRecord again = *cat->findType(TypeKind::Document, "invoice");
    again.description = "changed";
    prepareTypeRecordForPost(again, "bob", DateTime{2025, 1, 1, 0, 0, 0, 0});
    editType(*cat, TypeKind::Document, again);
    TypeConfigRecord stored = *cat->findType(TypeKind::Document, "Invoice");
    EXPECT_EQ(stored.userId, "ann");
    EXPECT_EQ(stored.date, DateTime::date(2024, 5, 6));
    EXPECT_EQ(stored.description, "changed");
}
