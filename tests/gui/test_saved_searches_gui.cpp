// Saved searches in the application: "Save search…" of the search windows (the name, the question
// before replacing, what the catalogue then holds), the Search menu's entries read from the
// catalogue (also a search saved with kiv), running one again with its criteria filled in, and the
// organise dialog under the core's rights.

#include "catalogue/catalogue.h"
#include "catalogue/saved_searches.h"
#include "catalogue/type_records.h"
#include "catalogue/users.h"
#include "gui/dialog_driver.h"
#include "gui/document_criteria_page.h"
#include "gui/document_result_model.h"
#include "gui/document_search_dialog.h"
#include "gui/error_handler.h"
#include "gui/folder_search_criteria.h"
#include "gui/folder_search_dialog.h"
#include "gui/html_view.h"
#include "gui/run_kiv.h"
#include "gui/save_search_prompt.h"
#include "gui/saved_searches_dialog.h"
#include "gui/wired_window.h"
#include "search/saved_search.h"
#include "util/system.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace kiv;
using namespace kiv::gui;

using test::Wired;

namespace {

// Runs act once ready() holds (checked every 20 ms for up to 10 s): a window opened from a saved
// search runs its search after it shows, and its rows are read once that search has ended.
void whenReady(const std::function<bool()>& ready, const std::function<void()>& act, int waited = 0)
{
    if (ready() || waited > 10000) {
        act();
        return;
    }
    QTimer::singleShot(20, [ready, act, waited] { whenReady(ready, act, waited + 20); });
}

// The next search window of type T, once its first search has listed rows and ended.
template <typename T> void onSearchedDialog(std::function<int(T*)> rows, std::function<void(T*)> act)
{
    test::onNextDialog<T>(
        [rows, act](T* d) { whenReady([d, rows] { return rows(d) > 0 && !d->isSearching(); }, [d, act] { act(d); }); });
}

void saveAs(Wired& w, const std::string& userId, const std::string& name, const search::SavedSearch& s)
{
    catalogue::Store& cat = w.session->catalogue();
    search::saveSearch(cat, name, s, false, catalogue::checkUser(cat, userId), DateTime::now());
}

void addUser(Wired& w, const std::string& userId, const std::string& security)
{
    catalogue::UserRecord u;
    u.userId = userId;
    u.userName = userId;
    u.security = security;
    catalogue::addUser(w.session->catalogue(), u);
}

// The document type "Contract" with a form of one text field; a.pdf has the reference K-4711 and
// the title "Annual invoice", b.pdf the reference K-4712.
void addContracts(Wired& w)
{
    catalogue::Store& cat = w.session->catalogue();
    catalogue::TypeConfigRecord t;
    t.typeName = "Contract";
    t.htmlForm = "<html><body><form><input type=\"text\" name=\"wyn:Ref\" value=\"\"></form></body></html>";
    cat.insertTypeRecord(catalogue::TypeKind::Document, t);
    for (const auto& [parent, folder, name, ref] :
         {std::tuple{"", "Top", "a.pdf", "K-4711"}, {"Top", "Sub", "b.pdf", "K-4712"}}) {
        auto rec = *cat.findDocument({"Docs", parent, folder, name});
        rec.documentType = "Contract";
        rec.xmpData = std::string("<x><Ref>") + ref + "</Ref></x>";
        rec.title = rec.fileName == "a.pdf" ? "Annual invoice" : "Order";
        cat.updateDocument(rec);
    }
}

// The folder type "Project" with a form (a hidden entry, a check box, a text field); "Top" is
// Hollis's finished project, "Sub" another client's.
void addProjects(Wired& w)
{
    catalogue::Store& cat = w.session->catalogue();
    catalogue::TypeConfigRecord t;
    t.typeName = "Project";
    t.htmlForm = "<html><body><form>"
                 "<input type=\"hidden\" name=\"wyn:xsd\" value=\"#wyn:xsd\">"
                 "<input type=\"checkbox\" name=\"wyn:metadata/Done\" value=\"yes\">"
                 "<input type=\"text\" name=\"wyn:metadata/Client\" value=\"\">"
                 "</form></body></html>";
    catalogue::addType(cat, catalogue::TypeKind::Folder, t);
    for (const auto& [parent, folder, client] : {std::tuple{"", "Top", "Hollis"}, {"Top", "Sub", "Acme"}}) {
        auto rec = *cat.findFolder({"Docs", parent, folder});
        rec.folderType = "Project";
        rec.xmpData = std::string("<wyn:metadata xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\">"
                                  "<Done>yes</Done><Client>") +
                      client + "</Client></wyn:metadata>";
        cat.updateFolder(rec);
    }
}

QStringList documentNames(DocumentSearchDialog* d)
{
    QStringList names;
    for (int r = 0; r < d->rowCount(); ++r) {
        names << d->cellText(r, ResultColName);
    }
    return names;
}

QStringList folderRows(FolderSearchDialog* d)
{
    QStringList rows;
    for (int r = 0; r < d->resultCount(); ++r) {
        rows << d->resultCell(r, FolderResultColParentFolders) + "|" + d->resultCell(r, FolderResultColFolder);
    }
    return rows;
}

// The Search menu's items as it shows them when it opens ("-" a separator, consecutive ones
// shown as one).
QStringList searchMenuItems(Wired& w)
{
    QMenu* menu = w.window->searchMenu();
    emit menu->aboutToShow();
    QStringList texts;
    for (QAction* a : menu->actions()) {
        const QString text = a->isSeparator() ? "-" : a->text();
        if (text != "-" || texts.isEmpty() || texts.back() != "-") {
            texts << text;
        }
    }
    return texts;
}

QAction* savedSearchEntry(Wired& w, const QString& name)
{
    for (QAction* a : w.window->searchMenu()->actions()) {
        if (a->text() == name) {
            return a;
        }
    }
    return nullptr;
}

// Types the first folder form's text field in the shown form.
bool typeClient(FolderCriteriaPage* page, const QString& client)
{
    return page->formView()
        ->runScriptAndWait(
            QString("document.getElementsByName('wyn:metadata/Client')[0].value = '%1'; true").arg(client))
        .toBool();
}

} // namespace

class TestSavedSearchesGui : public QObject
{
    Q_OBJECT

  private slots:
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    // The words of a documents full-text search are saved under the name typed, as the user running
    // the program, and read back as that search.
    void aDocumentsFullTextSearchIsSavedWithItsWords()
    {
        Wired w;
        QVERIFY(startMainWindow(w.context()));
        bool offeredWithoutWords = true;
        bool offeredWithWords = false;
        test::onNextDialog<DocumentSearchDialog>([&](DocumentSearchDialog* d) {
            offeredWithoutWords = d->saveEnabled();
            d->setSearchText("annual invoice");
            offeredWithWords = d->saveEnabled();
            prompts().queueChoice({"Invoices"});
            runGuarded([d] { d->saveSearch(); });
            d->reject();
        });
        w.window->runCommand("DocFullTextSearch");
        QVERIFY(!offeredWithoutWords);
        QVERIFY(offeredWithWords);
        QCOMPARE(prompts().askedTexts(), QStringList{kSaveSearchLabel});
        QCOMPARE(test::lastError(), QString());

        catalogue::Store& cat = w.session->catalogue();
        QCOMPARE(search::loadSavedSearch(cat, "invoices"),
                 search::fullTextSavedSearch(search::SavedSearchKind::Documents, "annual invoice"));
        const auto rec = cat.findSavedSearch("Invoices");
        QCOMPARE(rec->userId, std::string("TESTER"));
        QCOMPARE(rec->kind, std::string("documents"));
    }

    // "Save search…" is enabled exactly for criteria the core would run: nothing filled in and a
    // size that is not one are refused.
    void saveIsOfferedForCriteriaTheCoreAccepts_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("offered");
        QTest::newRow("nothing") << ""
                                 << "" << false;
        QTest::newRow("a title") << "invoice"
                                 << "" << true;
        QTest::newRow("a size") << ""
                                << "<=1000" << true;
        QTest::newRow("not a size") << "invoice"
                                    << "lots" << false;
    }

    void saveIsOfferedForCriteriaTheCoreAccepts()
    {
        QFETCH(QString, title);
        QFETCH(QString, size);
        QFETCH(bool, offered);
        Wired w;
        QVERIFY(startMainWindow(w.context()));
        bool enabled = !offered;
        test::onNextDialog<DocumentSearchDialog>([&](DocumentSearchDialog* d) {
            d->criteriaPage()->titleEdit()->setText(title);
            d->criteriaPage()->fileSizeEdit()->setText(size);
            enabled = d->saveEnabled();
            d->reject();
        });
        w.window->runCommand("DocMetadataSearch");
        QCOMPARE(enabled, offered);
    }

    // A name already saved (letter case and blanks aside) asks before replacing it, No by default:
    // No keeps the saved search, Yes replaces it.
    void anExistingNameAsksBeforeReplacing_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No keeps it") << false;
        QTest::newRow("Yes replaces it") << true;
    }

    void anExistingNameAsksBeforeReplacing()
    {
        QFETCH(bool, yes);
        Wired w;
        saveAs(w, "TESTER", "Invoices", search::fullTextSavedSearch(search::SavedSearchKind::Documents, "old words"));
        QVERIFY(startMainWindow(w.context()));
        test::onNextDialog<DocumentSearchDialog>([&](DocumentSearchDialog* d) {
            d->setSearchText("new words");
            prompts().queueChoice({" invoices "});
            prompts().queueAnswer(yes ? Answer::Yes : Answer::No);
            runGuarded([d] { d->saveSearch(); });
            d->reject();
        });
        w.window->runCommand("DocFullTextSearch");
        const QString question = "Replace the saved search \"Invoices\"?";
        QCOMPARE(prompts().askedTexts(), (QStringList{kSaveSearchLabel, question}));
        QVERIFY(prompts().record().back().defaultNo);
        QCOMPARE(test::lastError(), QString());
        catalogue::Store& cat = w.session->catalogue();
        QCOMPARE(cat.savedSearches().size(), size_t(1));
        QCOMPARE(search::loadSavedSearch(cat, "Invoices").text, std::string(yes ? "new words" : "old words"));
    }

    // A search saved with kiv on another workstation is in the Search menu the next time it opens;
    // choosing it opens the document search in metadata mode with the type chosen, and lists what
    // kiv's search lists. Its form value (typed on kiv's command line, not from this form) cannot go
    // into the form: the search still runs with it.
    void aSearchSavedWithKivRunsFromTheSearchMenu()
    {
        Wired w;
        addContracts(w);
        addUser(w, sys::getLoginUser("colleague"), "User");
        QVERIFY(startMainWindow(w.context()));
        const QStringList searches{"Folder search", "Document search", "Document status", "-"};
        QCOMPARE(searchMenuItems(w), searches + QStringList{"Organise saved searches…"});

        const QString dir = w.dir.path() + "/cat";
        const test::KivRun save = test::runKivOn(
            dir, {"search", "save", "K-4711 & co", "documents", "--type", "Contract", "--xmp", "K-4711"});
        QVERIFY2(save.exitCode == 0, qPrintable(save.err));
        const test::KivRun listed = test::runKivOn(dir, {"search", "--saved", "K-4711 & co", "--format", "csv"});
        QVERIFY2(listed.out.contains("a.pdf") && !listed.out.contains("b.pdf"), qPrintable(listed.out + listed.err));

        QCOMPARE(searchMenuItems(w), (searches + QStringList{"K-4711 && co", "-", "Organise saved searches…"}));
        QStringList names;
        search::DocumentCriteria shown;
        onSearchedDialog<DocumentSearchDialog>([](DocumentSearchDialog* d) { return d->rowCount(); },
                                               [&](DocumentSearchDialog* d) {
                                                   names = documentNames(d);
                                                   runGuarded([&] { shown = d->criteriaPage()->criteria(); });
                                                   d->reject();
                                               });
        savedSearchEntry(w, "K-4711 && co")->trigger();
        QCOMPARE(names, QStringList{"a.pdf"});
        QCOMPARE(shown.documentType, std::string("Contract"));
        QVERIFY(shown.formShown);
        QCOMPARE(test::lastError(), QString());
    }

    // A folders metadata search with the folder type's form, saved and run again from the Search
    // menu, lists the same rows, with the form's fields filled in as they were.
    void aFolderMetadataSearchRunsAgainWithTheSameRows()
    {
        Wired w;
        addProjects(w);
        QVERIFY(startMainWindow(w.context()));
        QStringList first;
        search::FolderCriteria typed;
        test::onNextDialog<FolderSearchDialog>([&](FolderSearchDialog* d) {
            FolderCriteriaPage* page = d->criteriaPage();
            page->chooseFolderType("Project");
            if (!typeClient(page, "Hollis")) {
                d->reject();
                return;
            }
            runGuarded([&] { typed = page->criteria(); });
            runGuarded([d] { d->search(); });
            first = folderRows(d);
            prompts().queueChoice({"Hollis projects"});
            runGuarded([d] { d->saveSearch(); });
            d->reject();
        });
        w.window->runCommand("FolderMetadataSearch");
        QCOMPARE(first, QStringList{"|Top"});
        QCOMPARE(typed.formLines, (metadata::FormData{"wyn:metadata/Client=Hollis"}));
        QCOMPARE(search::loadSavedSearch(w.session->catalogue(), "Hollis projects").folders, typed);

        QStringList again;
        search::FolderCriteria shown;
        onSearchedDialog<FolderSearchDialog>([](FolderSearchDialog* d) { return d->resultCount(); },
                                             [&](FolderSearchDialog* d) {
                                                 again = folderRows(d);
                                                 runGuarded([&] { shown = d->criteriaPage()->criteria(); });
                                                 d->reject();
                                             });
        searchMenuItems(w);
        savedSearchEntry(w, "Hollis projects")->trigger();
        QCOMPARE(again, first);
        QCOMPARE(shown, typed);
        QCOMPARE(test::lastError(), QString());
    }

    // The organise dialog lists who saved what; a plain user may delete a search of their own but not
    // an Admin's (the core's refusal shows, the search stays).
    void aPlainUserCannotDeleteAnAdminsSearch()
    {
        Wired w("CLERK2");
        addUser(w, "CLERK2", "User");
        saveAs(w, "TESTER", "Invoices", search::fullTextSavedSearch(search::SavedSearchKind::Documents, "invoice"));
        saveAs(w, "CLERK2", "Mine", search::fullTextSavedSearch(search::SavedSearchKind::Folders, "top"));
        QVERIFY(startMainWindow(w.context()));
        QStringList before;
        QString refusal;
        QStringList after;
        test::onNextDialog<SavedSearchesDialog>([&](SavedSearchesDialog* d) {
            for (int r = 0; r < d->rowCount(); ++r) {
                before << d->cell(r, SavedSearchesDialog::ColName) + "|" + d->cell(r, SavedSearchesDialog::ColKind) +
                              "|" + d->cell(r, SavedSearchesDialog::ColUser);
            }
            d->selectRow(0); // the Admin's
            prompts().queueAnswer(Answer::Yes);
            QVERIFY(!runGuarded([d] { d->deleteSelected(); }));
            refusal = test::lastError();
            d->selectRow(1); // the user's own
            prompts().queueAnswer(Answer::Yes);
            QVERIFY(runGuarded([d] { d->deleteSelected(); }));
            for (int r = 0; r < d->rowCount(); ++r) {
                after << d->cell(r, SavedSearchesDialog::ColName);
            }
            d->reject();
        });
        w.window->runCommand("OrganiseSavedSearches");
        QCOMPARE(before, (QStringList{"Invoices|Documents, full text|TESTER", "Mine|Folders, full text|CLERK2"}));
        QCOMPARE(refusal, QString("The saved search Invoices belongs to TESTER; only an Admin can delete it"));
        QCOMPARE(after, QStringList{"Invoices"});
        QCOMPARE(prompts().askedTexts().count(SavedSearchesDialog::kDeleteQuestion), 2);
        QVERIFY(prompts().record().front().defaultNo);
    }

    // "Run" in the organise dialog closes it and opens the search window with the saved words,
    // which lists its rows at once.
    void runInTheOrganiseDialogOpensTheSearch()
    {
        Wired w;
        saveAs(w, "TESTER", "Top folders", search::fullTextSavedSearch(search::SavedSearchKind::Folders, "top"));
        QVERIFY(startMainWindow(w.context()));
        test::onNextDialog<SavedSearchesDialog>([](SavedSearchesDialog* d) {
            d->selectRow(0);
            d->runSelected();
        });
        QStringList rows;
        onSearchedDialog<FolderSearchDialog>([](FolderSearchDialog* d) { return d->resultCount(); },
                                             [&](FolderSearchDialog* d) {
                                                 rows = folderRows(d);
                                                 d->reject();
                                             });
        w.window->runCommand("OrganiseSavedSearches");
        QCOMPARE(rows, (QStringList{"|Top", "Top|Sub"}));
        QCOMPARE(test::lastError(), QString());
    }
};

QTEST_MAIN(TestSavedSearchesGui)
#include "test_saved_searches_gui.moc"
