// The folder type and document type dialogs: a new type gets its creator and date, description
// changes are stored by Save and dropped by Discard, the form tab shows the current type's form,
// the Edit menu's definition, form and style sheet edits, the printed report, and the commands
// that open the dialogs for Admin users only.

#include "browser_fixture.h"
#include "catalogue/catalogue.h"
#include "catalogue/type_records.h"
#include "gui/catalogue_session.h"
#include "gui/data_grid.h"
#include "gui/dialog_driver.h"
#include "gui/html_view.h"
#include "gui/input_memo_dialog.h"
#include "gui/main_wiring.h"
#include "gui/prompts.h"
#include "gui/type_config_dialog.h"
#include "metadata/definition_package.h"
#include "reports/report_text.h"
#include "reports/type_report.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

using namespace kiv;
using namespace kiv::gui;
using namespace kiv::gui::test;
using catalogue::TypeConfigRecord;
using catalogue::TypeKind;

// Lets a QVariant carry the kind, which addColumn and QFETCH need. The macro has to stand outside
// any namespace, with the full type name, and before the first use.
Q_DECLARE_METATYPE(kiv::catalogue::TypeKind)

namespace {

// A form unlike the empty default of storeType, so a test can tell a type with a form from one
// without.
const char* kForm = "<html><body><form><input name=\"Colour\"></form></body></html>";
// A definition with one field. It differs from the "<xmpdata/>" that storeType writes, so a stored
// change can be recognised.
const char* kDefinition = "<xmpdata><Colour type=\"EditBox\" label=\"Colour\">\r\n</Colour>\r\n</xmpdata>";

// Stores a type made by ANN on 2001-02-03.
void storeType(catalogue::Catalogue& cat, TypeKind kind, const std::string& name, const std::string& description,
               const std::string& form = {})
{
    // The creator and the date differ from the dialog's user TESTER and from today, so a save that
    // wrongly filled them in again would show. The short style sheet and definition are the values
    // the tests expect to find where nothing was changed.
    TypeConfigRecord rec;
    rec.typeName = name;
    rec.description = description;
    rec.htmlForm = form;
    rec.xslDoc = "<xsl/>";
    rec.xmpDefinition = "<xmpdata/>";
    rec.userId = "ANN";
    rec.date = DateTime::date(2001, 2, 3);
    catalogue::addType(cat, kind, rec);
}

// Finds the row by its exact name, so the tests need not know how the grid orders its types. The
// result is -1 when no row has the name.
int rowOfType(TypeConfigDialog& d, const QString& name)
{
    for (int r = 0; r < d.model()->rowCount(); ++r) {
        if (d.model()->rowValues(r).value(TypeConfigModel::NameColumn) == name) {
            return r;
        }
    }
    return -1;
}

// For tests that run the same steps on both kinds. Called from a test's _data slot, which Qt Test
// runs before the test itself; the test then runs once for each row.
void addKindRows()
{
    QTest::addColumn<TypeKind>("kind");
    QTest::newRow("folder types") << TypeKind::Folder;
    QTest::newRow("document types") << TypeKind::Document;
}

} // namespace

class TestTypeConfigDialog : public QObject
{
    Q_OBJECT

  private slots:
    void init()
    {
        // Scripted prompts take their answers from a queue. The record is cleared as well, so
        // askedTexts() holds only the questions of the current test.
        prompts().setScripted(true);
        prompts().clearRecord();
    }
    void cleanup() { prompts().setScripted(false); }

    void eachKindHasItsOwnWindow_data()
    {
        // The column names are the link to the test: QFETCH looks its variables up by these names,
        // and the types must agree too.
        QTest::addColumn<TypeKind>("kind");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("nameHeader");
        QTest::newRow("folder types") << TypeKind::Folder << "FolderCfgFm"
                                      << "Folder configuration"
                                      << "FolderType";
        QTest::newRow("document types") << TypeKind::Document << "DocConfigFm"
                                        << "Document type configuration"
                                        << "Document Type";
    }

    void eachKindHasItsOwnWindow()
    {
        QFETCH(TypeKind, kind);
        QFETCH(QString, objectName);
        QFETCH(QString, title);
        QFETCH(QString, nameHeader);
        auto cat = memoryCatalogue();
        storeType(*cat, kind, "Mine", "");
        // A type of the other kind goes into the same catalogue. Without it the check for a single
        // row could not show that the dialog keeps the kinds apart.
        storeType(*cat, kind == TypeKind::Folder ? TypeKind::Document : TypeKind::Folder, "Other", "");
        TypeConfigDialog dialog(*cat, kind, "TESTER");
        QCOMPARE(dialog.objectName(), objectName);
        QCOMPARE(dialog.windowTitle(), title);
        QCOMPARE(dialog.model()->headerData(0, Qt::Horizontal).toString(), nameHeader);
        // Only the types of its own kind.
        QCOMPARE(dialog.model()->rowCount(), 1);
        QCOMPARE(dialog.model()->rowValues(0).value(0), QString("Mine"));
        QCOMPARE(dialog.tabs()->tabText(0), QString("Description"));
        QCOMPARE(dialog.tabs()->tabText(1), QString("Extended metadata form"));
    }

    void creatingATypeFillsUserAndDate_data() { addKindRows(); }

    void creatingATypeFillsUserAndDate()
    {
        QFETCH(TypeKind, kind);
        auto cat = memoryCatalogue();
        TypeConfigDialog dialog(*cat, kind, "TESTER");
        dialog.show();
        QVERIFY(dialog.navigator()->insertRow());
        // Ends any cell editor that is open on the new row before the name is set through the
        // model. An editor committed later could write its own text over that name.
        dialog.grid()->commitPendingEditor();
        // Taken while the row is still pending. The number stays good for the checks after
        // posting, as this is the only row.
        const int row = dialog.model()->pendingRow();
        QVERIFY(dialog.model()->setData(dialog.model()->index(row, TypeConfigModel::NameColumn), "Invoice"));
        // Only the name and the description are entered. The user and the date are left for the
        // dialog to fill in when the row is posted.
        dialog.descriptionEdit()->setPlainText("Bills we pay");
        QVERIFY(dialog.navigator()->postRow());
        // The grid shows the filled values at once; nothing is stored before Save.
        QCOMPARE(dialog.model()->rowValues(row).value(TypeConfigModel::UserIdColumn), QString("TESTER"));
        // The first ten characters of the ISO text are the date, as in 2001-02-03; the time after
        // them is cut off.
        QCOMPARE(dialog.model()->rowValues(row).value(TypeConfigModel::DateColumn),
                 QString::fromStdString(DateTime::now().toIso().substr(0, 10)));
        // A posted row lives only in the dialog's model. No transaction is held open in the
        // meantime, so a dialog left standing does not tie up the catalogue.
        QVERIFY(!cat->findType(kind, "Invoice"));
        QVERIFY(!cat->inTransaction());
        dialog.findChild<QAbstractButton*>("SaveBtn")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const auto stored = cat->findType(kind, "Invoice");
        // Checked before the fields are read, because findType gives an empty result for an
        // unknown name.
        QVERIFY(stored);
        QCOMPARE(stored->userId, std::string("TESTER"));
        // The stored date has no time of day, so the present moment is cut down to its date before
        // comparing.
        QCOMPARE(stored->date, DateTime::now().dateOnly());
        QCOMPARE(stored->description, std::string("Bills we pay"));
    }

    void duplicateNameIsRefusedOnTheRow()
    {
        auto cat = memoryCatalogue();
        storeType(*cat, TypeKind::Folder, "Project", "");
        TypeConfigDialog dialog(*cat, TypeKind::Folder, "TESTER");
        dialog.show();
        QVERIFY(dialog.navigator()->insertRow());
        dialog.grid()->commitPendingEditor();
        const int row = dialog.model()->pendingRow();
        QVERIFY(dialog.model()->setData(dialog.model()->index(row, TypeConfigModel::NameColumn), "Project"));
        // The refusal comes when the row is posted, not at Save, and the message names the kind
        // and the type. The row stays pending, so the user can still change the name or give the
        // row up.
        QVERIFY(!dialog.navigator()->postRow());
        QCOMPARE(lastError(), QString("Folder type Project already exists"));
        QCOMPARE(dialog.model()->pendingRow(), row);
    }

    void descriptionIsSavedOrDiscarded_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("Save") << true;
        QTest::newRow("Discard") << false;
    }

    void descriptionIsSavedOrDiscarded()
    {
        QFETCH(bool, save);
        auto cat = memoryCatalogue();
        storeType(*cat, TypeKind::Document, "Invoice", "old text");
        storeType(*cat, TypeKind::Document, "Letter", "letters");
        TypeConfigDialog dialog(*cat, TypeKind::Document, "TESTER");
        dialog.show();
        // Moving to Letter and then to Invoice shows that the text box follows the current row. It
        // also means that Letter has been on show before the save, which the last check of this
        // test uses.
        dialog.grid()->setCurrentRow(rowOfType(dialog, "Letter"));
        QCOMPARE(dialog.descriptionEdit()->toPlainText(), QString("letters"));
        dialog.grid()->setCurrentRow(rowOfType(dialog, "Invoice"));
        QCOMPARE(dialog.descriptionEdit()->toPlainText(), QString("old text"));
        // The text is typed but the row is not posted, so Save has to take over an edit that is
        // still open.
        dialog.descriptionEdit()->setPlainText("new text");
        if (save) {
            dialog.findChild<QAbstractButton*>("SaveBtn")->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        } else {
            // Discard asks before it drops anything, so the answer has to be queued before the
            // click.
            prompts().queueAnswer(Answer::Yes);
            dialog.findChild<QAbstractButton*>("DiscardBtn")->click();
            // Discarding ends with its own result code, so a caller can tell it from a save.
            QCOMPARE(dialog.result(), TypeConfigDialog::Aborted);
            QCOMPARE(prompts().askedTexts(), QStringList{"Discard all changes?"});
        }
        QVERIFY(!dialog.isVisible());
        QVERIFY(!cat->inTransaction());
        const auto stored = cat->findType(TypeKind::Document, "Invoice");
        QCOMPARE(stored->description, std::string(save ? "new text" : "old text"));
        // The creator and the date of an existing type stay.
        QCOMPARE(stored->userId, std::string("ANN"));
        QCOMPARE(stored->date, DateTime::date(2001, 2, 3));
        // Showing another type's description, or replacing the text in the shared box after moving
        // on, must not change that type.
        QCOMPARE(cat->findType(TypeKind::Document, "Letter")->description, std::string("letters"));
    }

    void formTabShowsTheCurrentTypesForm()
    {
        auto cat = memoryCatalogue();
        storeType(*cat, TypeKind::Folder, "Alpha", "", kForm);
        // Beta gets no form, so the view must become empty for it and not go on showing Alpha's.
        // Going back to Alpha then shows that its form is loaded again.
        storeType(*cat, TypeKind::Folder, "Beta", "");
        TypeConfigDialog dialog(*cat, TypeKind::Folder, "TESTER");
        dialog.show();
        dialog.grid()->setCurrentRow(rowOfType(dialog, "Alpha"));
        QCOMPARE(dialog.formView()->html(), QString(kForm));
        dialog.grid()->setCurrentRow(rowOfType(dialog, "Beta"));
        QVERIFY(dialog.formView()->html().isEmpty());
        dialog.grid()->setCurrentRow(rowOfType(dialog, "Alpha"));
        QCOMPARE(dialog.formView()->html(), QString(kForm));
    }

    // "HTML Form" and "XSLT document" edit the texts in the memo dialog; OK posts, Cancel changes
    // nothing.
    void editMenuEditsFormAndStyleSheet_data()
    {
        QTest::addColumn<bool>("form");
        QTest::addColumn<bool>("ok");
        QTest::newRow("form, OK") << true << true;
        QTest::newRow("form, Cancel") << true << false;
        QTest::newRow("style sheet, OK") << false << true;
        QTest::newRow("style sheet, Cancel") << false << false;
    }

    void editMenuEditsFormAndStyleSheet()
    {
        QFETCH(bool, form);
        QFETCH(bool, ok);
        auto cat = memoryCatalogue();
        storeType(*cat, TypeKind::Folder, "Alpha", "", kForm);
        TypeConfigDialog dialog(*cat, TypeKind::Folder, "TESTER");
        dialog.show();
        dialog.grid()->setCurrentRow(0);
        const QString edited = form ? "<html><body>edited</body></html>" : "<xsl:stylesheet/>";
        QString sourceTab;
        QString shownText;
        // Has to be set up before the edit command is called, as the memo dialog is open while
        // that command runs. The tab's title and the original text are read before the editor is
        // changed.
        onNextDialog<InputMemoDialog>([&](InputMemoDialog* memo) {
            sourceTab = memo->findChild<QTabWidget*>()->tabText(0);
            shownText = memo->sourceText();
            // The text is replaced in the Cancel case too. If it were left alone, an unchanged
            // result would not prove that Cancel drops the edit.
            memo->editor()->setPlainText(edited);
            if (ok) {
                memo->accept();
            } else {
                memo->reject();
            }
        });
        if (form) {
            dialog.editForm();
        } else {
            dialog.editStyleSheet();
        }
        QCOMPARE(sourceTab, QString(form ? "HTML Document" : "XSLT Document"));
        QCOMPARE(shownText, QString(form ? kForm : "<xsl/>"));
        const int column = form ? TypeConfigModel::FormColumn : TypeConfigModel::StyleColumn;
        const QString before = form ? kForm : "<xsl/>";
        // Checked in the model before Save, so the result is known to come from the memo dialog's
        // OK or Cancel.
        QCOMPARE(dialog.model()->rowValues(0).value(column), ok ? edited : before);
        // Posted at once: the row is not left in edit.
        QCOMPARE(dialog.model()->state(), EditableTableModel::State::Browse);
        // The folder type dialog shows an edited form; a style sheet leaves the form as it was.
        QCOMPARE(dialog.formView()->html(), (form && ok) ? edited : QString(kForm));
        // Saving after Cancel as well shows that no trace of the refused text reaches the
        // catalogue.
        dialog.save();
        const auto stored = cat->findType(TypeKind::Folder, "Alpha");
        QCOMPARE(QString::fromStdString(form ? stored->htmlForm : stored->xslDoc), ok ? edited : before);
    }

    void definitionEditorStoresTheGeneratedPackage_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("changed") << true;
        QTest::newRow("not changed") << false;
    }

    void definitionEditorStoresTheGeneratedPackage()
    {
        QFETCH(bool, changed);
        auto cat = memoryCatalogue();
        storeType(*cat, TypeKind::Document, "Paint", "", kForm);
        TypeConfigDialog dialog(*cat, TypeKind::Document, "TESTER");
        dialog.show();
        dialog.grid()->setCurrentRow(0);
        // The action stays disabled until the dialog has been given a definition editor to call.
        QVERIFY(!dialog.definitionAction()->isEnabled());
        std::string given;
        std::string givenName;
        // The editor gets the definition by reference, changes it in place and returns whether the
        // change counts. It also gets the name of the current type.
        dialog.setDefinitionEditor([&](std::string& definition, const std::string& typeName) {
            given = definition;
            givenName = typeName;
            // Done in both runs, so in the "not changed" run the return value alone decides: the
            // new text must be dropped although it was written.
            definition = kDefinition;
            return changed;
        });
        QVERIFY(dialog.definitionAction()->isEnabled());
        dialog.definitionAction()->trigger();
        QCOMPARE(given, std::string("<xmpdata/>"));
        QCOMPARE(givenName, std::string("Paint"));
        dialog.save();
        const auto stored = cat->findType(TypeKind::Document, "Paint");
        if (changed) {
            // One changed definition replaces three stored texts: the definition, the form and the
            // style sheet. The expected ones come from the same generator, so the test is about
            // what the dialog stores, not about what the generator writes.
            const auto package = metadata::packageDefinition(kDefinition, "Paint");
            QCOMPARE(stored->xmpDefinition, package.definition);
            QCOMPARE(stored->htmlForm, package.htmlForm);
            QCOMPARE(stored->xslDoc, package.xslDoc);
            QCOMPARE(dialog.formView()->html(), QString::fromStdString(package.htmlForm));
        } else {
            QCOMPARE(stored->xmpDefinition, std::string("<xmpdata/>"));
            // The form set by hand survives, because nothing is generated when the editor reports
            // no change.
            QCOMPARE(stored->htmlForm, std::string(kForm));
            QCOMPARE(stored->xslDoc, std::string("<xsl/>"));
        }
    }

    void printShowsTheCoreReport_data()
    {
        QTest::addColumn<TypeKind>("kind");
        QTest::addColumn<QString>("caption");
        QTest::newRow("folder types") << TypeKind::Folder << "Folder type configuration";
        QTest::newRow("document types") << TypeKind::Document << "Document type configuration";
    }

    void printShowsTheCoreReport()
    {
        QFETCH(TypeKind, kind);
        QFETCH(QString, caption);
        auto cat = memoryCatalogue();
        storeType(*cat, kind, "Alpha", "first <type>", kForm);
        storeType(*cat, kind, "Beta", "second");
        TypeConfigDialog dialog(*cat, kind, "TESTER");
        dialog.show();
        // Beta is not the first type stored, so a report about the first type instead of the
        // current one would fail here.
        dialog.grid()->setCurrentRow(rowOfType(dialog, "Beta"));
        QString title;
        QString text;
        bool preview = false;
        // The dialog's title, text and state are copied while it is open; reject() then closes it
        // so that the click on "PrintBtn" can return.
        onNextDialog<InputMemoDialog>([&](InputMemoDialog* memo) {
            title = memo->windowTitle();
            text = memo->sourceText();
            preview = memo->previewActive();
            memo->reject();
        });
        dialog.findChild<QAbstractButton*>("PrintBtn")->click();
        QCOMPARE(title, caption);
        QVERIFY(preview);
        // Built from the stored record with the current locale, so that dates and the like are
        // written the same way on both sides.
        const auto expected =
            reports::buildTypeReport(kind, *cat->findType(kind, "Beta"), reports::ReportContext::current().locale);
        // The memo's editor shows the report's line breaks as plain ones.
        QCOMPARE(text, QString::fromStdString(expected).replace("\r\n", "\n"));
        // Looks for the name in its table cell, so two equally empty or wrong reports would not
        // pass as equal.
        QVERIFY(text.contains("<td>Beta</td>"));
    }

    // The commands open the dialogs for an Admin; for anyone else they are disabled and open nothing.
    // Kept last: the watcher of a dialog that never opens runs on for a while.
    void commandsOpenTheDialogsForAdminsOnly_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("title");
        QTest::newRow("folder types, Admin") << "FolderTypeConfig" << true << "Folder configuration";
        QTest::newRow("document types, Admin") << "DocTypeConfig" << true << "Document type configuration";
        // An empty title means that no dialog is expected: the variable for the opened title is
        // then never written and stays empty.
        QTest::newRow("folder types, User") << "FolderTypeConfig" << false << "";
        QTest::newRow("document types, User") << "DocTypeConfig" << false << "";
    }

    void commandsOpenTheDialogsForAdminsOnly()
    {
        QFETCH(QString, command);
        QFETCH(bool, admin);
        QFETCH(QString, title);
        fixture::Browser b;
        b.open();
        CatalogueSession session(std::unique_ptr<catalogue::Catalogue>(b.cat.get()));
        wireMainWindow({*b.window, session, *b.browser});
        // Set after the wiring, so the command's action has to follow a change of the user's
        // rights and not just their state at the start.
        b.presenter.setUserIsAdmin(admin);
        QString opened;
        // For an Admin this closes the dialog again, which lets runCommand return. For a User it
        // finds nothing to act on.
        onNextDialog<TypeConfigDialog>([&](TypeConfigDialog* d) {
            opened = d->windowTitle();
            d->reject();
        });
        b.window->runCommand(command);
        QCOMPARE(opened, title);
        // Checked as well as the title: the command must look disabled to the user, not just do
        // nothing.
        QCOMPARE(b.window->action(command)->isEnabled(), admin);
        // The session was declared after the fixture and is therefore destroyed before it. The
        // browser and the window are taken down here, while the session they were wired to still
        // exists.
        b.browser.reset();
        b.window.reset();
        (void)b.cat.release(); // owned by the session
    }
};

// Written out because QTEST_MAIN would create the application first. Qt wants the shared OpenGL
// attribute set before the application object exists, and the URL scheme is registered before it
// too.
int main(int argc, char** argv)
{
    HtmlView::registerUrlScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestTypeConfigDialog t;
    // The result is the number of failed tests, so the program ends with 0 only when none failed.
    return QTest::qExec(&t, argc, argv);
}

#include "test_type_config_dialog.moc"
