// The "Extended Metadata " page: the folder type's form filled with the folder's packet, the packet built
// from the form when the folder record is posted, and the folder's packet kept when no form (or a form
// without its "wyn:xsd" entry) is shown.

#include "browser_fixture.h"
#include "catalogue/type_records.h"
#include "gui/folder_info_page.h"
#include "gui/folder_tree.h"
#include "gui/html_view.h"
#include "gui/navigator.h"
#include "metadata/definition.h"
#include "metadata/forms.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QStandardItem>
#include <QTabWidget>

using namespace kiv;
using namespace kiv::gui;
using fixture::Browser;

namespace {

// Builds the form from the definition in the fixtures folder. If the file cannot be opened the
// result is empty, which would make "Client" a type without a form, so the first test checks the
// text before using it.
std::string addressForm()
{
    QFile f(QString(KIV_FIXTURES) + "/metadata/address_definition.xml");
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    const auto tree = metadata::loadDefinition(f.readAll().toStdString());
    return metadata::generateMetadataForm(tree, "Client");
}

// Adds a folder type to the catalogue; an empty form gives a type without one. The call inside is
// fully qualified so that it reaches the catalogue's function and not this helper.
void addType(Browser& b, const std::string& name, const std::string& form)
{
    catalogue::TypeConfigRecord t;
    t.typeName = name;
    t.htmlForm = form;
    kiv::catalogue::addType(*b.cat, catalogue::TypeKind::Folder, t);
}

// The folder is first added without a type, then its type and packet are set on the local copy.
// Without updateFolder() the catalogue would not see them.
catalogue::FolderRecord addTypedFolder(Browser& b, const std::string& name, const std::string& type,
                                       const std::string& xmp = {})
{
    catalogue::FolderRecord r = b.addFolder("", name, "Title of " + name, true);
    r.folderType = type;
    r.xmpData = xmp;
    b.cat->updateFolder(r);
    return r;
}

// Opens the folder the way a user would, by way of its drive map. The sub folders have to be
// loaded first, because the node is looked up by name among the children of "Docs".
QStandardItem* select(Browser& b, const std::string& name)
{
    FolderTree& tree = b.browser->folderTree();
    QStandardItem* docs = tree.driveMapNode("Docs");
    tree.loadSubFolderNodes(docs);
    tree.selectNode(docs);
    QStandardItem* node = FolderTree::childNamed(docs, name);
    tree.selectNode(node);
    return node;
}

// Returns the first entry of that name. The marker for an absent entry keeps it apart from a field
// that exists but is empty, which the first test relies on.
QString formValue(const FormEntries& entries, const QString& name)
{
    for (const auto& e : entries) {
        if (e.name == name) {
            return e.value;
        }
    }
    return "<missing>";
}

// Index 1 is the metadata page. It is hidden, not removed, when there is no form, so the index
// stays the same.
bool metadataTabVisible(Browser& b)
{
    return b.window->pageControl()->isTabVisible(1);
}

} // namespace

class TestFolderMetadata : public QObject
{
    Q_OBJECT

  private slots:
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    void valuesTypedIntoTheFormComeBackFilled()
    {
        Browser b;
        b.addFolder("", "");
        const std::string form = addressForm();
        // Without this entry no packet is built on posting and the stored one is kept, so the rest
        // of the test would have nothing to check.
        QVERIFY(form.find("wyn:xsd") != std::string::npos);
        addType(b, "Client", form);
        addTypedFolder(b, "Smith", "Client");
        b.addFolder("", "Other");
        b.open();

        select(b, "Smith");
        QVERIFY(b.browser->formShown());
        QVERIFY(metadataTabVisible(b));
        HtmlView* viewer = b.window->metadataViewer();
        // The folder has no packet yet: the field must be in the form, with an empty value.
        QCOMPARE(formValue(viewer->formData(), "wyn:metadata/Address/Street"), QString());

        b.browser->folderInfo().navigator()->press(Navigator::Edit);
        // Sets the fields by their ids, which equal the entry names. The values hold quotes, an
        // ampersand and a line break because these need care on the way into XML. The closing
        // "true" is reached only if no statement before it threw, for instance over a missing
        // element.
        const QVariant set = viewer->runScriptAndWait(
            "document.getElementById('wyn:metadata/Address/Street').value = 'High Street \"7\"';"
            "document.getElementById('wyn:metadata/Address/City').value = 'Leeds & York';"
            "document.getElementById('wyn:metadata/Notes').value = 'first line\\nsecond line';"
            "true");
        QCOMPARE(set.toBool(), true);
        QVERIFY(b.browser->folderInfo().navigator()->press(Navigator::Post));
        QCOMPARE(b.browser->tableState(), FolderTableState::Browse);

        const std::string packet = b.cat->findFolder({"Docs", "", "Smith"})->xmpData;
        // Markup characters must be stored escaped: a quote as &#034; and an ampersand as &amp;.
        // How the line break is stored is not fixed here, only that the text before it is there.
        QVERIFY2(packet.find("High Street &#034;7&#034;") != std::string::npos, packet.c_str());
        QVERIFY2(packet.find("Leeds &amp; York") != std::string::npos, packet.c_str());
        QVERIFY2(packet.find("first line") != std::string::npos, packet.c_str());

        // Away and back: the form comes filled with the stored packet.
        select(b, "Other");
        // "Other" has no folder type, so both the form and its page go. Coming back to "Smith"
        // then has to fill the form anew from the catalogue.
        QVERIFY(!b.browser->formShown());
        QVERIFY(!metadataTabVisible(b));
        select(b, "Smith");
        QVERIFY(metadataTabVisible(b));
        const FormEntries entries = viewer->formData();
        QCOMPARE(formValue(entries, "wyn:metadata/Address/Street"), QString("High Street \"7\""));
        QCOMPARE(formValue(entries, "wyn:metadata/Address/City"), QString("Leeds & York"));
        // The value was set with a bare line feed but comes back from the form with a carriage
        // return and line feed.
        QCOMPARE(formValue(entries, "wyn:metadata/Notes"), QString("first line\r\nsecond line"));
    }

    void formTakesInputOnlyWhileTheRecordIsEdited()
    {
        Browser b;
        b.addFolder("", "");
        addType(b, "Client", addressForm());
        addTypedFolder(b, "Smith", "Client");
        b.open();
        b.window->show();
        // Focus and key events need a window that is really on screen, so the test waits for it
        // before typing.
        QVERIFY(QTest::qWaitForWindowExposed(b.window.get()));
        select(b, "Smith");
        // The page has to be the current one for its form to take the focus.
        b.window->pageControl()->setCurrentIndex(1);
        HtmlView* viewer = b.window->metadataViewer();
        const QString street = "wyn:metadata/Address/Street";
        // Puts the focus on the field by script, then sends real key events. They go to the
        // viewer's focus proxy if it has one, since that is the widget that takes the input on its
        // behalf.
        auto typeIntoStreet = [&](const char* text) {
            viewer->runScriptAndWait("document.getElementById('" + street + "').focus(); true");
            QWidget* target = viewer->focusProxy() ? viewer->focusProxy() : viewer;
            QTest::keyClicks(target, text);
        };

        // Browsing: what is typed never reaches the form (nothing would save it).
        QVERIFY(!b.window->isMetadataEditable());
        typeIntoStreet("lost");

        // Edit: the form takes input; the keys held back before never arrive.
        QVERIFY(b.browser->folderInfo().navigator()->press(Navigator::Edit));
        QVERIFY(b.window->isMetadataEditable());
        typeIntoStreet("kept");
        // Also settles the earlier attempt: had "lost" reached the field, the value would be
        // "lostkept". It is polled because the page handles keys some time after they are sent.
        QTRY_COMPARE(formValue(viewer->formData(), street), QString("kept"));
        QVERIFY(b.browser->folderInfo().navigator()->press(Navigator::Cancel));
        QVERIFY(!b.window->isMetadataEditable());
    }

    // In the first two cases there is no form at all. In the third a form is shown but has no
    // "wyn:xsd" entry, so the packet must survive even with a form on screen.
    void thePacketIsKeptWithoutAFormToBuildItFrom_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("formShown");
        QTest::newRow("no folder type") << "" << false;
        QTest::newRow("a type without a form") << "Plain" << false;
        QTest::newRow("a form without its wyn:xsd entry") << "Handmade" << true;
    }

    void thePacketIsKeptWithoutAFormToBuildItFrom()
    {
        QFETCH(QString, type);
        QFETCH(bool, formShown);
        Browser b;
        b.addFolder("", "");
        addType(b, "Plain", "");
        addType(b, "Handmade", "<form><input name=\"wyn:metadata/Street\" id=\"wyn:metadata/Street\"></form>");
        // Has a value that an empty or rebuilt packet would lose. The test compares the whole text
        // at the end, so even a change of layout would fail.
        const std::string xmp = "<wyn:metadata xmlns:wyn=\"http://example.org/wyn\"><Street>Old Road</Street>"
                                "</wyn:metadata>";
        addTypedFolder(b, "Kept", type.toStdString(), xmp);
        b.open();
        select(b, "Kept");
        QCOMPARE(b.browser->formShown(), formShown);
        QCOMPARE(metadataTabVisible(b), formShown);

        // Editing only the title keeps the extended metadata.
        b.browser->folderInfo().navigator()->press(Navigator::Edit);
        // Gives the post a real change to write. The new title then shows that the record was
        // saved, and that the packet was not kept merely because nothing happened.
        b.window->findChild<QLineEdit*>("FolderTitleEdit")->setText("New title");
        QVERIFY(b.browser->folderInfo().navigator()->press(Navigator::Post));
        const auto rec = b.cat->findFolder({"Docs", "", "Kept"});
        QCOMPARE(rec->folderTitle, std::string("New title"));
        QCOMPARE(rec->xmpData, xmp);
    }

    void choosingAnotherTypeShowsItsFormAtOnce()
    {
        Browser b;
        b.addFolder("", "");
        addType(b, "Client", addressForm());
        addType(b, "Plain", "");
        // Starts with a type that has no form, so the form seen later can only come from the
        // choice made in the box.
        addTypedFolder(b, "Smith", "Plain");
        b.open();
        select(b, "Smith");
        QVERIFY(!metadataTabVisible(b));
        b.browser->folderInfo().navigator()->press(Navigator::Edit);
        auto* type = b.window->findChild<QComboBox*>("FolderTypeEdit");
        // findText() gives -1 for an unknown name, which would clear the box, so "Client" has to
        // be among the types. The form must follow at once, before anything is posted.
        type->setCurrentIndex(type->findText("Client"));
        QVERIFY(b.browser->formShown());
        QVERIFY(metadataTabVisible(b));
        // Cancel goes back to the record's type and its (absent) form.
        b.browser->folderInfo().navigator()->press(Navigator::Cancel);
        // Cancel has to undo both the text in the box and the form that came with it; resetting
        // only one would leave them at odds.
        QCOMPARE(type->currentText(), QString("Plain"));
        QVERIFY(!b.browser->formShown());
        QVERIFY(!metadataTabVisible(b));
    }

    // Browsing changes no field: keys typed into the plain "Folder type" leave the record's type and
    // form, and Edit then Post keeps the type and the packet.
    void browsingTypesNothingIntoTheFolderType()
    {
        Browser b;
        b.addFolder("", "");
        addType(b, "Client", addressForm());
        addType(b, "Plain", "");
        addTypedFolder(b, "Smith", "Plain", "<x/>");
        b.open();
        select(b, "Smith");
        auto* type = b.window->findChild<QComboBox*>("FolderTypeEdit");
        type->setFocus();
        // Keys that would normally change a combo box: letters jump to an entry, Down and End move
        // through the list. The text is checked after each key, because the final P could bring
        // "Plain" back and hide an earlier change.
        for (int key : {Qt::Key_C, Qt::Key_Down, Qt::Key_End, Qt::Key_Space, Qt::Key_P}) {
            QTest::keyClick(type, static_cast<Qt::Key>(key));
            QCOMPARE(type->currentText(), QString("Plain"));
        }
        QVERIFY(!b.browser->formShown());
        b.browser->folderInfo().navigator()->press(Navigator::Edit);
        b.browser->folderInfo().navigator()->press(Navigator::Post);
        const auto rec = b.cat->findFolder({"Docs", "", "Smith"});
        // Read back from the catalogue, not from the box. The type has no form, so the packet must
        // come through the post untouched.
        QCOMPARE(rec->folderType, std::string("Plain"));
        QCOMPARE(rec->xmpData, std::string("<x/>"));
        // While editing, the keyboard picks a type as usual.
        b.browser->folderInfo().navigator()->press(Navigator::Edit);
        // The same key that did nothing while browsing now picks "Client", which shows that the
        // earlier checks held because of the browse state and not because the key never arrived.
        QTest::keyClick(type, Qt::Key_C);
        QCOMPARE(type->currentText(), QString("Client"));
    }
};

QTEST_MAIN(TestFolderMetadata)
#include "test_folder_metadata.moc"
