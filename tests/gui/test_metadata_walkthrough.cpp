// A new user's way through extended metadata, from the desktop application alone: a document type
// with a dozen typed fields defined in "Document type configuration" and its definition editor,
// assigned to a document and its form filled in the document editor, the values in the folder
// report, and the document found again with `kiv search` over the same catalogue.

#include "gui/data_grid.h"
#include "gui/dialog_driver.h"
#include "gui/doc_meta_dialog.h"
#include "gui/html_view.h"
#include "gui/input_memo_dialog.h"
#include "gui/navigator.h"
#include "gui/prompts.h"
#include "gui/run_kiv.h"
#include "gui/type_config_dialog.h"
#include "gui/wired_window.h"
#include "gui/xmp_definition_dialog.h"
#include "util/system.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <optional>

using namespace kiv;
using namespace kiv::gui;
using test::Wired;

namespace {

// One field as the user enters it: its label, its kind, and where it goes.
struct Field
{
    const char* label;
    const char* kind;
    bool child = false; // a child of the header before it (else a top-level field)
};

// A dozen fields of every kind, a header with two children among them.
const Field kFields[] = {
    {"Reference", "EditBox"},
    {"Client", "EditBox"},
    {"Signed on", "Date"},
    {"Expires", "Date"},
    {"Summary", "Memo"},
    {"Confidential", "CheckBox"},
    {"Stage", "Picklist"},
    {"Parties", "Header"},
    {"First party", "EditBox", true},
    {"Second party", "EditBox", true},
    {"Amount", "EditBox"},
    {"Department", "Picklist"},
};

// Enters kFields in the definition editor as a user does: each label through "Add element" (or
// "Add child" under the header), its kind in the Type column, picklist values through "+".
void defineFields(XmpDefinitionDialog& d)
{
    // Positions, never item pointers: the dialog makes its tree items again after changes.
    std::optional<size_t> header;
    for (const Field& f : kFields) {
        prompts().queueChoice({f.label});
        if (f.child) {
            d.focusPath({*header});
            d.addChildAction()->trigger();
        } else {
            if (header) {
                d.focusPath({static_cast<size_t>(d.tree()->topLevelItemCount() - 1)});
            }
            d.addElementAction()->trigger();
        }
        QCOMPARE(d.tree()->currentItem()->text(0), QString(f.label));
        d.tree()->currentItem()->setText(1, f.kind); // as the Type cell's editor commits
        if (QString(f.kind) == "Header") {
            header = static_cast<size_t>(d.tree()->topLevelItemCount() - 1);
        }
        if (QString(f.kind) == "Picklist") {
            for (const char* value : {"Draft", "Final"}) {
                d.addValueAction()->trigger();
                d.valuesList()->item(d.valuesList()->count() - 1)->setText(value);
            }
        }
    }
}

// Defines the document type "Contract" in "Document type configuration", as an Admin does.
void defineContractType(Wired& w)
{
    test::onNextDialog<TypeConfigDialog>([](TypeConfigDialog* d) {
        QVERIFY(d->navigator()->insertRow());
        const int row = d->grid()->currentIndex().row();
        QVERIFY(d->model()->setData(d->model()->index(row, TypeConfigModel::NameColumn), "Contract"));
        QVERIFY(d->navigator()->postRow());
        QVERIFY(d->definitionAction()->isEnabled());
        test::onNextDialog<XmpDefinitionDialog>([](XmpDefinitionDialog* x) {
            defineFields(*x);
            x->saveButton()->click();
        });
        d->definitionAction()->trigger();
        // The generated form is shown on its tab at once.
        QVERIFY(d->formView()->formData().size() >= 10);
        d->save();
    });
    w.window->runCommand("DocTypeConfig");
}

// Opens the document editor on the list's first row and fills the Contract form.
void fillContractForm(Wired& w)
{
    w.browser->documentList().selectRow(0);
    test::onNextDialog<DocMetaDialog>([](DocMetaDialog* d) {
        d->findChild<QComboBox*>("DocType1")->setCurrentText("Contract");
        QVERIFY(d->formShown());
        const QVariant set = d->formView()->runScriptAndWait(
            "const v = (id, x) => { document.getElementById('wyn:metadata/' + id).value = x; };"
            "v('Reference', 'K-4711'); v('Client', 'Hollis Building Society');"
            "v('Parties/FirstParty', 'Anna Berg'); v('Amount', '12500');"
            "v('Stage', 'Final'); document.getElementById('wyn:metadata/Confidential').checked = true; true");
        QCOMPARE(set.toBool(), true);
        QVERIFY(d->save());
    });
    w.window->runCommand("EditDocProp");
}

// The folder report with document metadata, as its memo dialog shows it.
QString folderReportWithMetadata(Wired& w)
{
    QString report;
    test::onNextDialog<InputMemoDialog>([&report](InputMemoDialog* d) {
        report = d->editor()->toPlainText();
        d->reject();
    });
    w.window->runCommand("PrintFolder2");
    return report;
}

// Runs kiv on the window's catalogue; its standard output.
QString runKiv(const Wired& w, const QStringList& args)
{
    const test::KivRun run = test::runKivOn(w.dir.path() + "/cat", args);
    if (!run.err.isEmpty()) {
        qWarning("kiv: %s", qPrintable(run.err));
    }
    return run.out;
}

} // namespace

class TestMetadataWalkthrough : public QObject
{
    Q_OBJECT

  private slots:
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    void defineAssignFillReportAndFind()
    {
        Wired w;
        QVERIFY(startMainWindow(w.context()));
        w.selectTop();

        defineContractType(w);
        const auto type = w.session->catalogue().findType(catalogue::TypeKind::Document, "Contract");
        QVERIFY(type.has_value());
        QCOMPARE(type->userId, std::string("TESTER"));
        for (const char* name : {"Reference", "SignedOn", "Confidential", "Stage", "FirstParty", "Department"}) {
            QVERIFY2(type->xmpDefinition.find(std::string("<") + name + " ") != std::string::npos, name);
        }
        QVERIFY(type->htmlForm.find("wyn:metadata/Parties/SecondParty") != std::string::npos);
        QVERIFY(!type->xslDoc.empty());

        fillContractForm(w);
        const auto doc = w.session->catalogue().findDocument({"Docs", "", "Top", "a.pdf"});
        QVERIFY(doc.has_value());
        QCOMPARE(doc->documentType, std::string("Contract"));
        QVERIFY2(doc->xmpData.find("K-4711") != std::string::npos, doc->xmpData.c_str());

        const QString report = folderReportWithMetadata(w);
        for (const char* value : {"K-4711", "Hollis Building Society", "Anna Berg", "12500", "Final"}) {
            QVERIFY2(report.contains(value), value);
        }

        // A colleague finds it with kiv: the login running this test, as a plain user.
        catalogue::UserRecord colleague;
        colleague.userId = sys::getLoginUser("colleague");
        colleague.userName = "Colleague";
        colleague.security = "User";
        catalogue::addUser(w.session->catalogue(), colleague);
        QCOMPARE(runKiv(w, {"search", "documents", "--type", "Contract", "--xmp", "K-4711", "--format", "csv"})
                     .count("a.pdf"),
                 1);
        QVERIFY(runKiv(w, {"search", "documents", "--type", "Contract", "--xmp", "K-4712"}).indexOf("a.pdf") < 0);
        w.window->close();
    }
};

QTEST_MAIN(TestMetadataWalkthrough)
#include "test_metadata_walkthrough.moc"
