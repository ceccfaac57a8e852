// The document metadata editor: opening a record (with the PDF's and the file's defaults), Save
// enabled by the first change and writing the fields, the document type's form and its packet,
// read-only mode, and writing the packet into the PDF when asked.

#include "../population/pdf_maker.h"
#include "browser_fixture.h"
#include "catalogue/type_records.h"
#include "gui/doc_meta_dialog.h"
#include "gui/document_list.h"
#include "gui/error_handler.h"
#include "gui/folder_tree.h"
#include "gui/html_view.h"
#include "metadata/definition.h"
#include "metadata/forms.h"
#include "population/pdf_stage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItem>
#include <QTabWidget>
#include <QTimer>

using namespace kiv;
using namespace kiv::gui;
using fixture::Browser;

namespace {

// The form is generated from the fixture's definition, which gives the element ids such as
// wyn:metadata/Address/Street that the tests look up. If the fixture can't be opened the result is
// empty, which addDocType stores as a type without a form, so the tests then fail at formShown()
// and not here.
std::string addressForm()
{
    QFile f(QString(KIV_FIXTURES) + "/metadata/address_definition.xml");
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return metadata::generateMetadataForm(metadata::loadDefinition(f.readAll().toStdString()), "Client");
}

// An empty form makes a type that has a name only; fields not set here keep the record's defaults.
void addDocType(Browser& b, const std::string& name, const std::string& form)
{
    catalogue::TypeConfigRecord t;
    t.typeName = name;
    t.htmlForm = form;
    kiv::catalogue::addType(*b.cat, catalogue::TypeKind::Document, t);
}

// The key is fixed to folder A directly under Docs, so a test must add that folder and the
// document first. The user id is the name that the review tests expect in checkedBy. The viewer
// and the PDF update are separate options, both off unless asked for.
DocumentEditRequest request(Browser& b, const std::string& fileName, bool pdfViewer = false, bool update = false)
{
    DocumentEditRequest r;
    r.key = {"Docs", "", "A", fileName};
    r.rootPath = b.root;
    r.userId = "tester";
    r.settings.pdfViewer = pdfViewer;
    r.updatePdfXmp = update;
    return r;
}

// findChild gives null when either the name or the widget type differs. qFatal then ends the whole
// test program with the name that was looked for, so callers can use the result without a check.
template <typename T> T* child(QObject& dialog, const char* name)
{
    T* w = dialog.findChild<T*>(name);
    if (!w) {
        qFatal("no child %s", name);
    }
    return w;
}

// Works for line edits only; the page count, combo boxes and multi-line fields are read through
// child() with their own widget type.
QString text(QObject& d, const char* name)
{
    return child<QLineEdit>(d, name)->text();
}

// The first entry of that name wins. The marker text keeps a field that is absent from the form
// apart from one that is there but empty.
QString formValue(const FormEntries& entries, const QString& name)
{
    for (const auto& e : entries) {
        if (e.name == name) {
            return e.value;
        }
    }
    return "<missing>";
}

std::string pdfPath(Browser& b, const std::string& fileName)
{
    return b.dirOf("", "A") + "/" + fileName;
}

// A PDF document record whose file is made by the PDF library.
void addPdf(Browser& b, const std::string& fileName, int pages, int64_t recordPages, const std::string& xmp = {},
            pdf_builder::Protection protection = pdf_builder::Protection::None)
{
    // The last argument leaves the file unmade, so that makePdf below can write a real PDF in its
    // place.
    b.addDocument("", "A", fileName, "", 100, DateTime::date(2021, 5, 4), false);
    auto rec = b.cat->findDocument({"Docs", "", "A", fileName});
    // The record's page count is set apart from the PDF's own, so a test can give them different
    // values and see which one the dialog shows.
    rec->noOfPages = recordPages;
    b.cat->updateDocument(*rec);
    // With no file made for the record the directory may not be there yet; the call does nothing
    // if it is.
    std::filesystem::create_directories(b.dirOf("", "A"));
    pdf_builder::PdfSpec spec;
    spec.pages = pages;
    spec.xmp = xmp;
    spec.protection = protection;
    pdf_builder::makePdf(pdfPath(b, fileName), spec);
}

} // namespace

// The dialogs are mostly built and driven without being shown: a test finds widgets by object
// name, sets them, calls save() and reads the catalogue again. Each test has its own Browser, so
// records don't carry over; the prompts object is shared and is reset around each test.
class TestDocMetaDialog : public QObject
{
    Q_OBJECT

  private slots:
    // Scripted prompts are recorded instead of waiting for a user, which would block the run. The
    // record is cleared because several tests compare the whole list of asked texts.
    void init()
    {
        prompts().setScripted(true);
        prompts().clearRecord();
    }
    void cleanup() { prompts().setScripted(false); }

    void openingShowsTheRecordAndAMissingRecordIsReported()
    {
        Browser b;
        b.addFolder("", "A");
        // The date and size are chosen to show the formatting: 15:07 must appear as 03:07 pm, and
        // 1234567 with its thousands separated.
        auto doc = b.addDocument("", "A", "report.txt", "Annual report", 1234567, DateTime{2021, 5, 4, 15, 7, 0, 0});
        doc.author = "Jo";
        doc.category = "Finance";
        doc.keywords = "k1\nk2";
        doc.noOfPages = 4;
        doc.status = "Rescan";
        // The assignments above change a local copy only; the dialog reads the record from the
        // catalogue, so it must be stored first.
        b.cat->updateDocument(doc);

        DocMetaDialog d(*b.cat, request(b, "report.txt"));
        QCOMPARE(d.objectName(), QString("DocMetaFm"));
        QCOMPARE(text(d, "DriveMap1"), QString("Docs"));
        QCOMPARE(text(d, "Folder1"), QString("A"));
        QCOMPARE(text(d, "FileName1"), QString("report.txt"));
        QCOMPARE(text(d, "FileDate1"), QString("04-May-21 03:07 pm"));
        QCOMPARE(text(d, "FileSize1"), QString("1,234,567"));
        QCOMPARE(text(d, "Title1"), QString("Annual report"));
        QCOMPARE(text(d, "Author1"), QString("Jo"));
        QCOMPARE(text(d, "Category1"), QString("Finance"));
        QCOMPARE(text(d, "Status1"), QString("Rescan"));
        QCOMPARE(child<QPlainTextEdit>(d, "Keywords1")->toPlainText(), QString("k1\nk2"));
        QCOMPARE(child<QSpinBox>(d, "NoOfPages1")->value(), 4);
        QVERIFY(!d.tabs()->isTabVisible(1)); // no type: no "Extended Metadata"
        QVERIFY(!d.pdfTabShown());
        // Filling the widgets from the record must not count as a change, or Save would be enabled
        // on every opening.
        QVERIFY(!d.saveButton()->isEnabled());
        QVERIFY(!d.isModified());

        // A missing record makes the constructor fail. runGuarded turns that into a false result
        // and a prompt, whose text is checked below.
        const bool ran = runGuarded([&] { DocMetaDialog missing(*b.cat, request(b, "none.txt")); });
        QVERIFY(!ran);
        QCOMPARE(prompts().askedTexts().last(),
                 QString("DriveMap, ParentFolders, Folder and FileName not found in document table"));
    }

    void saveIsEnabledByAChangeAndStoresTheFields()
    {
        Browser b;
        b.addFolder("", "A");
        addDocType(b, "Plain", "");
        b.addDocument("", "A", "a.txt", "Old");
        // A copy taken before the edit, to show at the end that the file's size and date, which
        // the dialog doesn't edit, come through a save unchanged.
        const auto before = *b.cat->findDocument({"Docs", "", "A", "a.txt"});

        DocMetaDialog d(*b.cat, request(b, "a.txt"));
        QVERIFY(!d.saveButton()->isEnabled());
        child<QLineEdit>(d, "Title1")->setText("New title");
        // Checked straight after the first edit, because the later ones would hide a title field
        // that doesn't enable Save.
        QVERIFY(d.saveButton()->isEnabled());
        child<QLineEdit>(d, "Publisher1")->setText("Acme");
        child<QPlainTextEdit>(d, "Description1")->setPlainText("line 1\nline 2");
        child<QComboBox>(d, "DocType1")->setCurrentText("Plain");
        child<QSpinBox>(d, "NoOfPages1")->setValue(9);
        QVERIFY(d.save());
        // save() also closes the dialog as accepted; the result is set although the dialog was
        // never run with exec().
        QCOMPARE(d.result(), int(QDialog::Accepted));

        const auto after = *b.cat->findDocument({"Docs", "", "A", "a.txt"});
        QCOMPARE(after.title, std::string("New title"));
        QCOMPARE(after.publisher, std::string("Acme"));
        QCOMPARE(after.description, std::string("line 1\nline 2"));
        QCOMPARE(after.documentType, std::string("Plain"));
        QCOMPARE(after.noOfPages, int64_t(9));
        QVERIFY(after.dateChecked.isZero()); // never set: not written
        QCOMPARE(after.fileSize, before.fileSize);
        QCOMPARE(after.filedate, before.filedate);
    }

    // One click fills three fields of the review: the user id from the request, the status named
    // after the button, and today's date.
    void checkedAndRescanSetTheReview()
    {
        QFETCH(QString, button);
        Browser b;
        b.addFolder("", "A");
        b.addDocument("", "A", "a.pdf");
        DocMetaDialog d(*b.cat, request(b, "a.pdf"));
        child<QPushButton>(d, button == "Checked" ? "CheckedBtn" : "RescanBtn")->click();
        QVERIFY(d.saveButton()->isEnabled());
        QVERIFY(d.save());
        const auto after = *b.cat->findDocument({"Docs", "", "A", "a.pdf"});
        QCOMPARE(after.checkedBy, std::string("tester"));
        QCOMPARE(after.status, button.toStdString());
        // The review date is stored as a day without a time, so the time is dropped from now()
        // before comparing.
        QCOMPARE(after.dateChecked, DateTime::now().dateOnly());
    }
    // Qt Test finds this function by the _data ending and runs the test once per row. The value
    // both picks the button and is the status expected in the record.
    void checkedAndRescanSetTheReview_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("checked") << "Checked";
        QTest::newRow("rescan") << "Rescan";
    }

    // Without a form there are no form values to build a packet from, so a save must leave the
    // stored packet exactly as it was, character for character.
    void aTypeWithoutAFormKeepsTheRecordsPacket()
    {
        Browser b;
        b.addFolder("", "A");
        addDocType(b, "Plain", "");
        auto doc = b.addDocument("", "A", "a.txt");
        doc.documentType = "Plain";
        doc.xmpData = "<kept a=\"1\"/>";
        b.cat->updateDocument(doc);
        DocMetaDialog d(*b.cat, request(b, "a.txt"));
        QVERIFY(!d.formShown());
        QVERIFY(d.tabs()->isTabVisible(1)); // a type: the tab shows, empty
        // An ordinary field is changed so that the save has something to write; the subject
        // checked below proves that the record really was updated.
        child<QLineEdit>(d, "Subject1")->setText("S");
        QVERIFY(d.save());
        QCOMPARE(b.cat->findDocument(doc.key())->xmpData, std::string("<kept a=\"1\"/>"));
        QCOMPARE(b.cat->findDocument(doc.key())->subject, std::string("S"));
    }

    void formValuesAreSavedAndShownAgain()
    {
        Browser b;
        b.addFolder("", "A");
        addDocType(b, "Client", addressForm());
        addDocType(b, "Other", addressForm());
        addDocType(b, "Plain", "");
        auto doc = b.addDocument("", "A", "a.txt");
        // The record starts with a type that has no form, so picking Client below is a real change
        // of type and has to bring up the form.
        doc.documentType = "Plain";
        b.cat->updateDocument(doc);
        {
            // The block ends this dialog before the next one opens, so the second can get its
            // values only from the catalogue.
            DocMetaDialog d(*b.cat, request(b, "a.txt"));
            child<QComboBox>(d, "DocType1")->setCurrentText("Client");
            QVERIFY(d.formShown());
            QVERIFY(d.saveButton()->isEnabled());
            // The script ends in true so that its result tells whether all of it ran: an element
            // id that isn't found throws at the assignment and true is never reached.
            const QVariant set = d.formView()->runScriptAndWait(
                "document.getElementById('wyn:metadata/Address/Street').value = 'High Street';"
                "document.getElementById('wyn:metadata/Address/City').value = 'Leeds & York'; true");
            QCOMPARE(set.toBool(), true);
            QVERIFY(d.save());
        }
        const std::string packet = b.cat->findDocument(doc.key())->xmpData;
        // The packet is XML, so the ampersand typed as "Leeds & York" must be stored escaped. The
        // form shows it unescaped again below.
        QVERIFY2(packet.find("Leeds &amp; York") != std::string::npos, packet.c_str());

        DocMetaDialog again(*b.cat, request(b, "a.txt"));
        QVERIFY(again.formShown());
        QCOMPARE(formValue(again.formView()->formData(), "wyn:metadata/Address/Street"), QString("High Street"));
        // Another type's form comes filled with the working packet.
        child<QComboBox>(again, "DocType1")->setCurrentText("Other");
        // Both types use the same generated form, so the element ids match and the city saved
        // under Client must turn up under Other.
        QCOMPARE(formValue(again.formView()->formData(), "wyn:metadata/Address/City"), QString("Leeds & York"));
    }

    // A stored packet holding control characters that XML does not allow (codes 15 and 19 come from
    // old PDF packets) still fills the form of the type the user picks, and is saved without them.
    void aPacketWithControlCharactersFillsTheNewTypesForm()
    {
        Browser b;
        b.addFolder("", "A");
        addDocType(b, "Client", addressForm());
        auto doc = b.addDocument("", "A", "a.txt");
        // A hex escape in a C++ string takes in every hex digit that follows it, so \x0f and \x13
        // must be followed by something else, here a space and "<". Only the two codes are
        // dropped, so the space stays and the form shows "High Street". The record has no type
        // yet; picking Client is what brings up the form.
        doc.xmpData = "<wyn:metadata xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\"><Address><Street>High\x0f "
                      "Street\x13</Street></Address></wyn:metadata>";
        b.cat->updateDocument(doc);
        DocMetaDialog d(*b.cat, request(b, "a.txt"));
        child<QComboBox>(d, "DocType1")->setCurrentText("Client");
        QVERIFY(d.formShown());
        QCOMPARE(formValue(d.formView()->formData(), "wyn:metadata/Address/Street"), QString("High Street"));
        QVERIFY(d.save());
        const std::string packet = b.cat->findDocument(doc.key())->xmpData;
        QVERIFY2(packet.find('\x0f') == std::string::npos && packet.find('\x13') == std::string::npos, packet.c_str());
    }

    void pdfDefaultsFillTheAuthorAndCorrectThePageCount()
    {
        Browser b;
        b.addFolder("", "A");
        // The PDF has 12 pages where the record says 10, and the record has no author, so both
        // values seen below must come from the PDF.
        addPdf(b, "a.pdf", 12, 10, pdf_builder::kCreatorsPacket);
        DocMetaDialog d(*b.cat, request(b, "a.pdf", true));
        QCOMPARE(text(d, "Author1"), QString("Ann"));
        QCOMPARE(child<QSpinBox>(d, "NoOfPages1")->value(), 12);
        // Values taken from the PDF that differ from the record count as a change, so they can be
        // saved without the user touching a field.
        QVERIFY(d.saveButton()->isEnabled());
        QVERIFY(d.pdfTabShown());

        // Without the viewer option the PDF gives nothing and no tab shows.
        DocMetaDialog off(*b.cat, request(b, "a.pdf", false));
        QCOMPARE(text(off, "Author1"), QString());
        // The first dialog was never saved, so the record still holds 10.
        QCOMPARE(child<QSpinBox>(off, "NoOfPages1")->value(), 10);
        QVERIFY(!off.saveButton()->isEnabled());
        QVERIFY(!off.pdfTabShown());
    }

    // A missing file is no reason to refuse the record: the dialog opens all the same, with a
    // single prompt and without the PDF tab.
    void aMissingPdfIsReported()
    {
        Browser b;
        b.addFolder("", "A");
        b.addDocument("", "A", "gone.pdf", "", 100, DateTime::date(2021, 5, 4), false);
        DocMetaDialog d(*b.cat, request(b, "gone.pdf", true));
        QCOMPARE(prompts().askedTexts(), QStringList{"File not available"});
        QVERIFY(!d.pdfTabShown());
    }

    void readOnlyModeHasNoSaveAndCloses()
    {
        Browser b;
        b.addFolder("", "A");
        b.addDocument("", "A", "a.txt", "T");
        DocMetaDialog d(*b.cat, request(b, "a.txt"), true);
        // isVisible() is false for every widget of a window that isn't shown. Without this call
        // the check on the Save button would pass even if the button were there.
        d.show();
        QVERIFY(!d.saveButton()->isVisible());
        QCOMPARE(d.discardButton()->text(), QString("Close"));
        QVERIFY(child<QLineEdit>(d, "Title1")->isReadOnly());
        // Read-only mode is also kept in save() itself and not only by the hidden button: a direct
        // call returns false and the record keeps its title.
        QVERIFY(!d.save());
        d.discardButton()->click();
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(b.cat->findDocument({"Docs", "", "A", "a.txt"})->title, std::string("T"));
    }

    // The viewer option is off in both rows, so writing the packet depends on the update option
    // alone.
    void updateXmpWritesThePdfOnlyWhenOn()
    {
        QFETCH(bool, update);
        Browser b;
        b.addFolder("", "A");
        addDocType(b, "Plain", "");
        addPdf(b, "a.pdf", 2, 2);
        auto doc = *b.cat->findDocument({"Docs", "", "A", "a.pdf"});
        doc.documentType = "Plain";
        doc.xmpData = "<wyn:metadata xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\"><Street>Mill Lane</Street>"
                      "</wyn:metadata>";
        b.cat->updateDocument(doc);
        // The whole file is kept, so that with the option off the test can demand that not one
        // byte has changed.
        const std::string before = pdf_builder::readBytes(pdfPath(b, "a.pdf"));

        DocMetaDialog d(*b.cat, request(b, "a.pdf", false, update));
        QCOMPARE(child<QCheckBox>(d, "UpdateXmp1")->isChecked(), update);
        // The click adds a review that isn't in the stored packet, so the PDF must receive both
        // the old content and the new status, user and type.
        child<QPushButton>(d, "CheckedBtn")->click();
        QVERIFY(d.save());
        QVERIFY(prompts().askedTexts().isEmpty());
        const std::string after = pdf_builder::readBytes(pdfPath(b, "a.pdf"));
        if (!update) {
            QVERIFY(after == before);
            return;
        }
        // The PDF is read back with the population code, so the packet must be written in a form
        // which that reader understands.
        const population::PdfStage stage = population::readPdfStage(pdfPath(b, "a.pdf"));
        QVERIFY2(stage.packet.find("Mill Lane") != std::string::npos, stage.packet.c_str());
        QVERIFY(stage.xmp.hasReview);
        QCOMPARE(stage.xmp.review.status, std::string("Checked"));
        QCOMPARE(stage.xmp.review.checkedBy, std::string("tester"));
        QCOMPARE(stage.xmp.review.docType, std::string("Plain"));
    }
    void updateXmpWritesThePdfOnlyWhenOn_data()
    {
        QTest::addColumn<bool>("update");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    // The record and the PDF are saved separately: when the encrypted PDF can't be written, save()
    // still returns true, the title is stored and the user gets one prompt.
    void refusedPdfWriteStillSavesTheRecord()
    {
        Browser b;
        b.addFolder("", "A");
        addPdf(b, "a.pdf", 1, 1, {}, pdf_builder::Protection::Encrypted);
        auto doc = *b.cat->findDocument({"Docs", "", "A", "a.pdf"});
        doc.xmpData = "<wyn:metadata xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\"/>";
        b.cat->updateDocument(doc);
        DocMetaDialog d(*b.cat, request(b, "a.pdf", false, true));
        child<QLineEdit>(d, "Title1")->setText("Saved anyway");
        QVERIFY(d.save());
        QCOMPARE(prompts().askedTexts().size(), 1);
        // Only the start of the text is compared, so what follows the constant can vary with the
        // cause.
        QVERIFY(prompts().askedTexts().first().startsWith(DocMetaDialog::kNotWrittenIntoPdf));
        QCOMPARE(b.cat->findDocument(doc.key())->title, std::string("Saved anyway"));
    }

    void editOnTheMainWindowOpensTheEditor()
    {
        Browser b;
        b.addFolder("", "A");
        b.addDocument("", "A", "a.txt", "T");
        b.open();
        FolderTree& tree = b.browser->folderTree();
        QStandardItem* docs = tree.driveMapNode("Docs");
        // Folder nodes are loaded on demand, so A can't be found under Docs before this call.
        tree.loadSubFolderNodes(docs);
        tree.selectNode(FolderTree::childNamed(docs, "A"));
        b.browser->documentList().selectRow(0);
        QString opened;
        // The timer must be set before the command runs, since execute() doesn't return while the
        // modal dialog is open. It fires in the dialog's own event loop, notes the name and closes
        // it. If no dialog opens, the name stays empty and the last check fails.
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                opened = w->objectName();
                static_cast<QDialog*>(w)->reject();
            }
        });
        QVERIFY(b.presenter.execute("EditDocProp"));
        QCOMPARE(opened, QString("DocMetaFm"));
    }
};

// The macro supplies main() with a QApplication. The moc output is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDocMetaDialog)
#include "test_doc_meta_dialog.moc"
