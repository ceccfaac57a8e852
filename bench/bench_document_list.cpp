// The main window at scale: the document list filled with the 100,000 documents of one folder (with
// and without "Files in sub-folders"), sorted and quick-filtered; the folder tree opening a folder
// of 50,000 sub-folders. Each must stay well under a second.

#include "catalogue/catalogue.h"
#include "catalogue/settings.h"
#include "gui/document_list.h"
#include "gui/folder_tree.h"
#include "gui/quick_filter.h"

#include <QApplication>
#include <QStandardItem>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace kiv;

// Three quarters of these lie in Archive itself and a quarter below it, so a fill covers 75,000
// documents without sub-folders and 100,000 with them.
constexpr int kDocuments = 100000;
constexpr int kFolders = 50000;

// Members are destroyed in reverse order, so list and tree go before the views, settings and
// catalogue they were built on. Keep those declared first.
struct Fixture
{
    std::unique_ptr<catalogue::Catalogue> cat = catalogue::Catalogue::openInMemory();
    catalogue::UserSettings settings;
    QTreeView view;
    QTreeView treeView;
    std::unique_ptr<gui::DocumentList> list;
    std::unique_ptr<gui::FolderTree> tree;

    Fixture()
    {
        // One transaction spans all 150,001 inserts, and it is committed before the list and the
        // tree are built on the catalogue.
        catalogue::Transaction tx(*cat);
        catalogue::FolderRecord folder;
        folder.driveMap = "Bench";
        folder.folder = "Archive";
        cat->insertFolder(folder);
        for (int i = 0; i < kFolders; ++i) {
            catalogue::FolderRecord sub;
            sub.driveMap = "Bench";
            sub.parentFolders = "Archive";
            // Starting at 100000 gives every name six digits, so sorting them as text equals
            // sorting them by number.
            sub.folder = "Case " + std::to_string(100000 + i);
            cat->insertFolder(sub);
        }
        for (int i = 0; i < kDocuments; ++i) {
            catalogue::DocumentRecord d;
            d.driveMap = "Bench";
            // A quarter of the documents lie in 50 sub-folders.
            d.parentFolders = i % 4 == 0 ? "Archive" : "";
            // For example, document 52 goes to Sub 2 under Archive, while document 53 lies in
            // Archive itself.
            d.folder = i % 4 == 0 ? "Sub " + std::to_string(i % 50) : "Archive";
            d.fileName = "Document " + std::to_string(i) + (i % 3 == 0 ? ".pdf" : ".docx");
            d.title = "Title of document number " + std::to_string(i);
            // 7919 shares no factor with 100000, so all sizes differ, and they jump about instead
            // of rising with i: document 13 gets 1000 + 102947 % 100000 = 3947. The largest
            // product, about 792 million, still fits an int.
            d.fileSize = 1000 + (i * 7919) % 100000;
            // Days stop at 28 so that the date exists in every month.
            d.filedate = DateTime{2000 + i % 25, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60, 0};
            d.status = "Unchecked";
            cat->insertDocument(d);
        }
        tx.commit();
        view.resize(1200, 800);
        list = std::make_unique<gui::DocumentList>(&view, nullptr, *cat, settings);
        treeView.resize(400, 800);
        tree = std::make_unique<gui::FolderTree>(&treeView, *cat, settings);
    }
};

// Made in main() once the application exists, and gone before it goes.
Fixture* g_fixture = nullptr;

// Valid only while main() runs the benchmarks, as the pointer is null before and after.
Fixture& fixture()
{
    return *g_fixture;
}

void BM_FillFolder(benchmark::State& state)
{
    Fixture& f = fixture();
    // The fixture is shared, so each benchmark sets this option itself, before its fill, and
    // doesn't depend on which ran earlier.
    f.settings.showSubFolders = state.range(0) != 0;
    for (auto _ : state) {
        f.list->fill({"Bench", "", "Archive"}, "/nonexistent");
        benchmark::DoNotOptimize(f.list->model().rowCount());
    }
    state.counters["rows"] = f.list->model().rowCount();
}
BENCHMARK(BM_FillFolder)->Arg(0)->Arg(1)->ArgName("subfolders")->Unit(benchmark::kMillisecond);

void BM_SortBySize(benchmark::State& state)
{
    Fixture& f = fixture();
    f.settings.showSubFolders = true;
    f.list->fill({"Bench", "", "Archive"}, "/nonexistent");
    // There is no refill between iterations: each sort starts from the state the previous one
    // left.
    for (auto _ : state) {
        f.list->sortByColumn(gui::ColSize);
    }
}
BENCHMARK(BM_SortBySize)->Unit(benchmark::kMillisecond);

void BM_FilterTitleContains(benchmark::State& state)
{
    Fixture& f = fixture();
    f.settings.showSubFolders = true;
    f.list->fill({"Bench", "", "Archive"}, "/nonexistent");
    for (auto _ : state) {
        // The text matches numbers that begin with 99, that is 99, 990-999, 9900-9999 and
        // 99000-99999: 1,111 titles.
        const auto hidden = gui::quickfilter::hiddenRows(f.list->model().rows(), "Title", "Contains", "number 99");
        f.list->model().setHidden(hidden);
        f.list->proxy().setFilterActive(true);
        f.list->proxy().refilter();
        benchmark::DoNotOptimize(f.list->proxy().rowCount());
        // Switched off inside the timed loop, so that every iteration starts unfiltered.
        f.list->proxy().setFilterActive(false);
    }
}
BENCHMARK(BM_FilterTitleContains)->Unit(benchmark::kMillisecond);

// Opening the folder that holds 50,000 sub-folders in the tree (its nodes made again each time).
void BM_OpenWideFolder(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        f.tree->fillDriveMapNodes();
        // Looked up anew in each iteration, since the refill above replaces the nodes. Archive can
        // be found only once the root's children are loaded.
        QStandardItem* root = f.tree->driveMapNode("Bench");
        f.tree->loadSubFolderNodes(root);
        QStandardItem* archive = gui::FolderTree::childNamed(root, "Archive");
        f.tree->loadSubFolderNodes(archive);
        f.treeView.expand(archive->index());
        benchmark::DoNotOptimize(archive->rowCount());
        state.counters["nodes"] = archive->rowCount();
    }
}
BENCHMARK(BM_OpenWideFolder)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform when constructed. A value
    // already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        // The inner block destroys the widgets while the application still exists.
        Fixture f;
        g_fixture = &f;
        benchmark::RunSpecifiedBenchmarks();
        g_fixture = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
