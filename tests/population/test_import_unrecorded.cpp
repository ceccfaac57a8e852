// An import that copied files but could not record them names those files.

#include "catalogue/catalogue.h"
#include "population/archive.h"
#include "tree_fixture.h"
#include "util/error.h"

#include <sqlite3.h>

using namespace kiv;
using namespace kiv::population;
namespace fs = std::filesystem;

namespace {

class ImportUnrecordedTest : public kivtest::TreeTest
{
};

std::string threw(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST_F(ImportUnrecordedTest, CatalogueErrorNamesTheCopiedFilesWithoutRecord)
{
    const std::string catDir = (tmp() / "cat").string();
    catalogue::Catalogue::create(catDir, "tester")->insertDriveMap({"D", root(), {}});
    // The engine refuses the records of files named c*.txt, as a full disk would refuse them all.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((catDir + "/kiv.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           R"(CREATE TRIGGER refuse BEFORE INSERT ON "Documents" WHEN NEW."File name" LIKE 'c%.txt'
                              BEGIN SELECT RAISE(ABORT, 'record refused'); END;)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    fs::create_directories(tmp() / "src");
    std::vector<std::string> sources;
    for (const char* name : {"a.txt", "c1.txt", "c2.txt", "c3.txt"}) {
        sources.push_back((tmp() / "src" / name).string());
        std::ofstream(sources.back()) << name;
    }
    auto cat = catalogue::Catalogue::open(catDir);
    dir("Arch");
    const ArchiveFolder folder{{"D", "", "Arch"}, false};
    ArchiveSettings settings;
    // One refused record of two copied files: the message names it and the error's cause.
    EXPECT_EQ(threw([&] {
                  importFiles(*cat, folder, {sources[0], sources[1]}, settings, {});
              }),
              "File " + path("Arch/c1.txt") + " was copied but not recorded: record refused");
    EXPECT_TRUE(fs::exists(path("Arch/c1.txt")));
    EXPECT_TRUE(cat->findDocument({"D", "", "Arch", "a.txt"}));
    // Several without records are all named.
    EXPECT_EQ(threw([&] {
                  importFiles(*cat, folder, {sources[2], sources[3]}, settings, {});
              }),
              "Files " + path("Arch/c2.txt") + ", " + path("Arch/c3.txt") +
                  " were copied but not recorded: record refused");
}

} // namespace
