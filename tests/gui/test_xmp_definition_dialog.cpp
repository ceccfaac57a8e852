// The extended-metadata definition editor: the tree commands and their enabled states, a field
// with children saved as a header, the picklist values panel, Save without changes storing
// nothing, Discard asking when changed, and the preview following the tree.

#include "dialog_driver.h"
#include "gui/html_view.h"
#include "gui/prompts.h"
#include "gui/xmp_definition_dialog.h"
#include "metadata/definition.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using kiv::gui::Answer;
using kiv::gui::HtmlView;
using kiv::gui::prompts;
using kiv::gui::XmpDefinitionDialog;
using kiv::gui::test::onNextDialog;

namespace {

// Reads a fixture below the KIV_FIXTURES directory. A file that cannot be opened gives text that
// is not well-formed XML; the dialog then starts with an empty tree, so the test fails at its tree
// checks.
std::string fixture(const QString& name)
{
    QFile f(QString(KIV_FIXTURES) + "/metadata/" + name);
    if (!f.open(QIODevice::ReadOnly)) {
        return "<unreadable>";
    }
    return f.readAll().toStdString();
}

// The labels of the tree's items in tree order, each indented by two blanks per level.
QStringList shownTree(const QTreeWidget* tree)
{
    QStringList out;
    // A std::function is used because the lambda calls itself. It visits a parent before its
    // children, so Address with the child Street gives "Address", "  Street".
    std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* item, int level) {
        out << QString(level * 2, ' ') + item->text(0);
        for (int i = 0; i < item->childCount(); ++i) {
            walk(item->child(i), level + 1);
        }
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        walk(tree->topLevelItem(i), 0);
    }
    return out;
}

// Gives two characters per command in a fixed order: add child, delete, move up, move down,
// promote, demote. Disabled ones show "--". Place matters as much as letters: in "AdDe--Mo----"
// the fourth pair is set, so it is move down that is enabled. Add element is not part of the
// string.
QString enabledCommands(const XmpDefinitionDialog& d)
{
    QString s;
    for (QAction* a : {d.addChildAction(), d.deleteAction(), d.moveUpAction(), d.moveDownAction(), d.promoteAction(),
                       d.demoteAction()}) {
        s += a->isEnabled() ? a->objectName().left(2) : "--";
    }
    return s;
}

} // namespace

class TestXmpDefinitionDialog : public QObject
{
    Q_OBJECT

  private slots:
    // Label boxes and questions are answered from a queue that each test fills before it triggers
    // the command.
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    // One long sequence in which each step starts from the tree and the current item left by the
    // step before, so steps cannot be reordered or removed on their own.
    void treeCommandsFollowTheFocusAndChangeTheTree()
    {
        XmpDefinitionDialog d(fixture("colour_definition.xml"), "Car");
        QCOMPARE(d.windowTitle(), QString("Extended metadata definition form"));
        QCOMPARE(d.tree()->headerItem()->text(0), QString("Item"));
        QCOMPARE(d.tree()->headerItem()->text(1), QString("Type"));
        QCOMPARE(d.tree()->headerItem()->text(2), QString("Data"));
        QCOMPARE(shownTree(d.tree()), (QStringList{"Address", "  Street", "Colour"}));
        QCOMPARE(enabledCommands(d), QString("------------"));

        // A path lists child indexes from the top level down: {0, 0} is Street, the first child of
        // Address. As an only child it can move neither up nor down, and with no sibling before it
        // there is nothing to demote it under.
        d.focusPath({0, 0});
        QCOMPARE(enabledCommands(d), QString("--De----Pr--"));
        // Address is the first top-level field: it cannot move up or be promoted, and has no
        // preceding sibling to take it as a child. Colour follows it, so move down is enabled.
        d.focusPath({0});
        QCOMPARE(enabledCommands(d), QString("AdDe--Mo----"));

        // The new field goes after the last child, becomes the current item and starts as an
        // "EditBox".
        prompts().queueChoice({"City"});
        d.addChildAction()->trigger();
        QCOMPARE(shownTree(d.tree()), (QStringList{"Address", "  Street", "  City", "Colour"}));
        QCOMPARE(d.tree()->currentItem()->text(0), QString("City"));
        QCOMPARE(d.tree()->currentItem()->text(1), QString("EditBox"));
        QCOMPARE(prompts().record().back().title, QString("Add sibling"));
        QCOMPARE(prompts().askedTexts(), QStringList{"Label"});

        // Add element on a second-level field adds to that field's parent.
        prompts().queueChoice({"Zip"});
        d.addElementAction()->trigger();
        QCOMPARE(shownTree(d.tree()), (QStringList{"Address", "  Street", "  City", "  Zip", "Colour"}));

        // Promoting puts the field right after its former parent, so Zip lands between Address and
        // Colour. It stays current, which lets the next commands act on it without a new
        // focusPath.
        d.promoteAction()->trigger();
        QCOMPARE(shownTree(d.tree()), (QStringList{"Address", "  Street", "  City", "Zip", "Colour"}));
        d.moveDownAction()->trigger();
        QCOMPARE(shownTree(d.tree()), (QStringList{"Address", "  Street", "  City", "Colour", "Zip"}));
        // Demoting makes the field a child of the sibling before it, here Colour.
        d.demoteAction()->trigger();
        QCOMPARE(shownTree(d.tree()), (QStringList{"Address", "  Street", "  City", "Colour", "  Zip"}));
        QCOMPARE(d.tree()->currentItem()->text(0), QString("Zip"));
        d.moveUpAction()->trigger(); // the only child: nothing happens
        QCOMPARE(shownTree(d.tree()), (QStringList{"Address", "  Street", "  City", "Colour", "  Zip"}));

        // Delete asks; No keeps the field, Yes removes it with its children.
        d.focusPath({0});
        prompts().queueAnswer(Answer::No);
        d.deleteAction()->trigger();
        QCOMPARE(d.tree()->topLevelItemCount(), 2);
        prompts().queueAnswer(Answer::Yes);
        d.deleteAction()->trigger();
        QCOMPARE(shownTree(d.tree()), (QStringList{"Colour", "  Zip"}));
        // The first two entries are the "Label" boxes for City and Zip, so mid(2) leaves the two
        // delete questions.
        QCOMPARE(prompts().askedTexts().mid(2), (QStringList{"Delete item?", "Delete item?"}));
        QCOMPARE(prompts().record().back().detail, QString("Address"));

        // Cancelling the label box adds nothing.
        prompts().queueCancel();
        d.addElementAction()->trigger();
        QCOMPARE(shownTree(d.tree()), (QStringList{"Colour", "  Zip"}));

        d.saveButton()->click();
        QCOMPARE(d.result(), QDialog::Accepted);
        QVERIFY(d.package().has_value());
        const std::string& text = d.package()->definition;
        // Colour has a child now, so it is written as a header.
        QVERIFY2(text.starts_with("<xmpdata><Colour type=\"Header\" label=\"Colour\">\r\n<Zip type=\"EditBox\""),
                 text.c_str());
        // The path in the form follows the nesting in the tree: Zip now sits under Colour.
        QVERIFY(d.package()->htmlForm.find("wyn:metadata/Colour/Zip") != std::string::npos);
    }

    // The kind set in the tree and the kind written can differ. Address is switched to "EditBox"
    // and the editor holds that value, but since it has the child Street, Save writes "Header".
    void aFieldWithChildrenIsSavedAsHeader()
    {
        XmpDefinitionDialog d(fixture("colour_definition.xml"), "Car");
        d.tree()->topLevelItem(0)->setText(1, "EditBox"); // as the Type cell's editor commits
        QVERIFY(d.editor().isModified());
        QCOMPARE(d.editor().tree()[0].kind, std::string("EditBox"));
        d.saveButton()->click();
        QVERIFY(d.package());
        QVERIFY(d.package()->definition.starts_with("<xmpdata><Address type=\"Header\" label=\"Address\">\r\n"));
    }

    void picklistValuesPanel()
    {
        XmpDefinitionDialog d(fixture("colour_definition.xml"), "Car");
        // The dialog has to be shown, because isVisible is false for a child of a hidden window
        // and the panel checks would mean nothing.
        d.show();
        QVERIFY(!d.valuesPanel()->isVisible());
        // Colour is the picklist field, with the two values Red and Blue. Focusing it fills the
        // list but selects no value, so removing is still disabled.
        d.focusPath({1});
        QVERIFY(d.valuesPanel()->isVisible());
        QCOMPARE(d.valuesList()->count(), 2);
        QCOMPARE(d.valuesList()->item(1)->text(), QString("Blue"));
        QVERIFY(!d.removeValueAction()->isEnabled());

        d.addValueAction()->trigger();
        QCOMPARE(d.valuesList()->count(), 3);
        QCOMPARE(d.valuesList()->item(2)->text(), QString("New item"));
        QTreeWidgetItem* colour = d.tree()->topLevelItem(1);
        // The Data cell is rewritten as soon as the value is added, not when the dialog is saved.
        QVERIFY(colour->text(2).contains("<Item value=\"New item\"/>"));

        // Renaming a value in place writes the list back.
        d.valuesList()->item(2)->setText("Green");
        QVERIFY(colour->text(2).contains("<Item value=\"Green\"/>"));
        QVERIFY(!colour->text(2).contains("New item"));

        // "-" asks; No keeps the value.
        d.valuesList()->setCurrentRow(0);
        QVERIFY(d.removeValueAction()->isEnabled());
        prompts().queueAnswer(Answer::No);
        d.removeValueAction()->trigger();
        QCOMPARE(d.valuesList()->count(), 3);
        prompts().queueAnswer(Answer::Yes);
        d.removeValueAction()->trigger();
        QCOMPARE(d.valuesList()->count(), 2);
        QCOMPARE(prompts().askedTexts(), (QStringList{"Delete item?", "Delete item?"}));
        // Kept for comparison, to show that a change of type leaves the Data cell as it was.
        const QString kept = colour->text(2);
        QVERIFY(!kept.contains("Red"));

        // Another kind hides the panel but keeps the data, which is saved as the field's content.
        colour->setText(1, "Memo");
        QVERIFY(!d.valuesPanel()->isVisible());
        QCOMPARE(colour->text(2), kept);
        // The tooltip carries the data exactly as the editor holds it.
        QCOMPARE(colour->toolTip(2).toStdString(), d.editor().tree()[1].data);
        // Leaving the field and coming back must not reopen the panel: its visibility depends on
        // the current type, not on whether picklist data is present.
        d.focusPath({0});
        d.focusPath({1});
        QVERIFY(!d.valuesPanel()->isVisible());
        d.saveButton()->click();
        QVERIFY(d.package());
        const std::string& text = d.package()->definition;
        // The enumeration is written inside the Memo field in list order, with the added value
        // last.
        QVERIFY2(text.find("<Colour type=\"Memo\" label=\"Colour\">\r\n<Enumeration>\r\n<Item value=\"Blue\"/>\r\n"
                           "<Item value=\"Green\"/>\r\n</Enumeration>\r\n</Colour>") != std::string::npos,
                 text.c_str());
    }

    void saveWithoutChangesStoresNothing()
    {
        const std::string stored = fixture("colour_definition.xml");
        std::string definition = stored;
        // Preset to a marker, so that any write to the package by an edit without changes would
        // show up.
        kiv::metadata::DefinitionPackage package;
        package.definition = "untouched";
        // The callback is registered before edit() is called, because edit() returns once the
        // dialog is closed and the callback is what closes it.
        onNextDialog<XmpDefinitionDialog>([](XmpDefinitionDialog* d) {
            d->focusPath({1}); // a selection is no change
            d->saveButton()->click();
        });
        // False although Save was clicked: the return value tells whether there is something new
        // to store, and both outputs stay as they were.
        QVERIFY(!XmpDefinitionDialog::edit(nullptr, definition, "Car", &package));
        QCOMPARE(definition, stored);
        QCOMPARE(package.definition, std::string("untouched"));
        QVERIFY(prompts().askedTexts().isEmpty());

        // With a change, the caller gets all three texts.
        onNextDialog<XmpDefinitionDialog>([](XmpDefinitionDialog* d) {
            prompts().queueChoice({"Town"});
            d->addElementAction()->trigger();
            d->saveButton()->click();
        });
        // The definition is both input and output. After a change it holds the same text as
        // package.definition, and the form and the XSL text are generated from the same tree.
        QVERIFY(XmpDefinitionDialog::edit(nullptr, definition, "Car", &package));
        QVERIFY(definition.find("<Town type=\"EditBox\" label=\"Town\">") != std::string::npos);
        QCOMPARE(package.definition, definition);
        QVERIFY(package.htmlForm.find("wyn:metadata/Town") != std::string::npos);
        QVERIFY(package.xslDoc.find("Town") != std::string::npos);
    }

    void discardAsksOnlyAfterChanges()
    {
        XmpDefinitionDialog d(fixture("colour_definition.xml"), "Car");
        d.show();
        d.focusPath({1});
        d.discardButton()->click();
        QVERIFY(!d.isVisible());
        QVERIFY(prompts().askedTexts().isEmpty());

        // The same dialog object is shown again. Colour is still current from focusPath({1}), so
        // move up puts it before Address, which counts as a change where the selection alone did
        // not.
        d.show();
        d.moveUpAction()->trigger();
        prompts().queueAnswer(Answer::No);
        d.discardButton()->click();
        QVERIFY(d.isVisible());
        QCOMPARE(prompts().askedTexts(), QStringList{"Discard changes?"});
        QVERIFY(prompts().record().back().defaultNo);
        prompts().queueAnswer(Answer::Yes);
        // Escape is another way out with changes pending, so a Yes is queued for it. The dialog
        // ends as Rejected and without a package.
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), QDialog::Rejected);
        QVERIFY(!d.package());
    }

    void previewFollowsTheTree()
    {
        XmpDefinitionDialog d(fixture("colour_definition.xml"), "Car");
        QVERIFY(d.previewText().contains("wyn:metadata/Address/Street"));
        // The preview text is there right after construction, but the view loads it
        // asynchronously, so the comparison is retried for up to 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(d.preview()->html(), d.previewText(), 20000);

        // Changing the label from code stands in for an edit in the tree's first column.
        d.tree()->topLevelItem(0)->child(0)->setText(0, "Road");
        // Retried, as the text need not be rebuilt by the time setText returns. Once "Road"
        // appears the old label must be gone, since the text is built anew from the tree.
        QTRY_VERIFY(d.previewText().contains("wyn:metadata/Address/Road"));
        QVERIFY(!d.previewText().contains("Street"));
        QTRY_COMPARE_WITH_TIMEOUT(d.preview()->html(), d.previewText(), 20000);

        d.focusPath({1});
        prompts().queueAnswer(Answer::Yes);
        d.deleteAction()->trigger();
        QTRY_VERIFY(!d.previewText().contains("Colour"));
    }

    // Broken XML is no error for the dialog: it opens with an empty tree and stays usable, and the
    // saved result contains just what was added afterwards.
    void unparsableDefinitionStartsEmpty()
    {
        XmpDefinitionDialog d("<xmpdata><Broken", "Car");
        QCOMPARE(d.tree()->topLevelItemCount(), 0);
        prompts().queueChoice({"Name"});
        d.addElementAction()->trigger();
        d.saveButton()->click();
        QVERIFY(d.package());
        // Compares the whole text, which pins the layout: CRLF line ends, and a field without
        // content written with separate opening and closing tags.
        QCOMPARE(d.package()->definition,
                 std::string("<xmpdata><Name type=\"EditBox\" label=\"Name\">\r\n</Name>\r\n</xmpdata>"));
    }
};

int main(int argc, char** argv)
{
    // The scheme registration and the attribute come before the QApplication. Qt requires
    // AA_ShareOpenGLContexts to be set before the application object exists, so these lines must
    // not move below it.
    HtmlView::registerUrlScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestXmpDefinitionDialog t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_xmp_definition_dialog.moc"
