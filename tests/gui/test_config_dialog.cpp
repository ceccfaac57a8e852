// The options dialog "Configuration": its staged FileExt changes (Save applies them in one transaction,
// Cancel drops them, no lock held while it is open), the PollingInterval written at once either way,
// values outside the controls' ranges, and the extension grid of a user without Admin security.

#include "catalogue/catalogue.h"
#include "catalogue/file_extensions.h"
#include "catalogue/settings.h"
#include "gui/catalogue_commands.h"
#include "gui/catalogue_session.h"
#include "gui/config_dialog.h"
#include "gui/data_grid.h"
#include "gui/dialog_driver.h"
#include "gui/html_view.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "util/system.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QSet>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace kiv::gui;
using namespace kiv::gui::test;

namespace {

// Reads the file afresh on each call, so the result is what is on disk and not what a presenter
// holds. A missing entry gives -1, which none of the tests expects; text that is not a number
// makes std::stoi throw.
int pollingIntervalInFile(const std::string& dir)
{
    kiv::catalogue::SettingsFile file(dir + "/wynkiv.ini");
    file.load();
    return std::stoi(file.value("General", "PollingInterval").value_or("-1"));
}

// Types a new extension row through the navigator, leaving it pending (not posted).
void typeExtension(ConfigDialog* d, const QString& extension, const QString& description)
{
    // A failing QVERIFY marks the test as failed but returns from this helper only; the caller
    // goes on.
    QVERIFY(d->navigator()->insertRow());
    // Inserting opens an editor on the new row. It is committed first, so that it does not compete
    // with the values set through the model below.
    d->extensionGrid()->commitPendingEditor();
    auto* model = d->extensionModel();
    const int row = model->pendingRow();
    QVERIFY(row >= 0);
    QVERIFY(model->setData(model->index(row, 0), extension));
    QVERIFY(model->setData(model->index(row, 1), description));
}

// The extensions the grid shows, sorted.
QStringList shownExtensions(FileExtModel* model)
{
    // Column 0 holds the extension and column 1 the description. Sorting makes the comparisons
    // independent of the order in which the grid shows its rows.
    QStringList shown;
    for (int r = 0; r < model->rowCount(); ++r) {
        shown << model->rowValues(r).value(0);
    }
    shown.sort(Qt::CaseInsensitive);
    return shown;
}

// A catalogue made for the login user, and a main window over it.
struct Fixture
{
    // The order of these members matters: they are destroyed in reverse, so the window goes first,
    // then the presenter and the session it refers to, and the directory with the catalogue's
    // files last.
    QTemporaryDir dir;
    std::unique_ptr<CatalogueSession> session;
    std::unique_ptr<MainPresenter> presenter;
    std::unique_ptr<MainWindow> window;

    // The catalogue is made for the login user, who thereby has Admin security and may edit the
    // extensions. Settings are loaded before the window exists, and the commands are bound before
    // it is activated.
    Fixture()
    {
        session = CatalogueSession::openOrCreate({dir.path().toStdString(), {}}, kiv::sys::getLoginUser());
        presenter = std::make_unique<MainPresenter>(*session);
        presenter->setSettings(session->loadSettings());
        window = std::make_unique<MainWindow>(*presenter);
        bindCatalogueCommands(*window, *session);
        window->activate();
    }
    std::string path() const { return dir.path().toStdString(); }
};

} // namespace

// Some tests go through the main window's UserOptions action, using Fixture; the others construct
// ConfigDialog directly over a catalogue, which shows staged and stored extensions side by side.
// There the last constructor argument tells whether the user has Admin security.
class TestConfigDialog : public QObject
{
    Q_OBJECT

  private slots:
    // The tests compare askedTexts() with complete lists, so each one relies on starting with
    // nothing recorded.
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    void cancelLeavesFileExtUnchangedYetWritesPollingInterval()
    {
        Fixture f;
        // A new catalogue's settings file starts with 5, which makes the later 30 recognisable as
        // a write.
        QCOMPARE(pollingIntervalInFile(f.path()), 5);
        auto& settings = f.presenter->settings();
        settings.pollingInterval = 30; // in memory only, so far
        // The handler must be registered before the action is triggered, because trigger() does
        // not return until the dialog has closed.
        onNextDialog<ConfigDialog>([](ConfigDialog* d) {
            typeExtension(d, ".bak", "Backups");
            QVERIFY(d->navigator()->postRow());
            // One row is posted and this one is left pending, so Cancel has to drop both kinds of
            // change.
            typeExtension(d, ".tmp", "Scratch");
            d->findChild<QSpinBox*>("PollingIntervalSpin")->setValue(99);
            d->findChild<QCheckBox*>("ShowSubFoldersCheck")->setChecked(true);
            d->findChild<QAbstractButton*>("CancelBtn")->click();
        });
        f.window->action("UserOptions")->trigger();
        QVERIFY(prompts().record().empty());
        QVERIFY(f.session->catalogue().fileExtensions().empty());
        QVERIFY(!f.session->catalogue().inTransaction());
        QVERIFY(f.presenter->state().excludedExtensions.empty());
        QVERIFY(!settings.showSubFolders);
        // Three values are in play: 5 was in the file, 30 in memory and 99 in the spin box. Cancel
        // discards 99 but still writes the 30 that was in memory, so both memory and file end at
        // 30.
        QCOMPARE(settings.pollingInterval, 30);
        QCOMPARE(pollingIntervalInFile(f.path()), 30);
    }

    void saveCommitsTheExtensionsAndTakesTheSettings()
    {
        Fixture f;
        onNextDialog<ConfigDialog>([](ConfigDialog* d) {
            QCOMPARE(d->windowTitle(), QString("Configuration"));
            // Typed without a dot, this is stored as ".bak"; the capitals of ".TMP" below are kept
            // as typed.
            typeExtension(d, "bak", "Backups");
            QVERIFY(d->navigator()->postRow());
            typeExtension(d, ".TMP", "Scratch"); // still pending: Save posts it
            d->findChild<QSpinBox*>("PollingIntervalSpin")->setValue(15);
            d->findChild<QCheckBox*>("ShowSubFoldersCheck")->setChecked(true);
            d->findChild<QCheckBox*>("UseThumbNailsCheck")->setChecked(true);
            d->findChild<QAbstractButton*>("SaveBtn")->click();
        });
        f.window->action("UserOptions")->trigger();
        QVERIFY(prompts().record().empty());
        const auto stored = kiv::catalogue::excludedExtensions(f.session->catalogue());
        // The order ignores case: compared byte by byte, ".TMP" would come before ".bak", since
        // capitals sort first.
        QCOMPARE(stored, (std::vector<std::string>{".bak", ".TMP"}));
        // The presenter's list is refreshed after the dialog closes, so it must equal what the
        // catalogue now holds.
        QCOMPARE(f.presenter->state().excludedExtensions, stored);
        const auto& settings = f.presenter->state().settings;
        QVERIFY(settings.showSubFolders);
        QVERIFY(settings.useThumbNails);
        QCOMPARE(settings.pollingInterval, 15);
        QCOMPARE(pollingIntervalInFile(f.path()), 15);
        // The thumbnail viewer's command follows the setting.
        QVERIFY(f.presenter->isVisible("ThumbnailImages"));
        // Saved options are in the settings file at once, not only when the window closes.
        kiv::catalogue::SettingsFile file(f.path() + "/wynkiv.ini");
        file.load();
        QVERIFY(file.read().showSubFolders);
        QVERIFY(file.read().useThumbNails);
    }

    void refusedRowKeepsTheDialogOpen()
    {
        auto cat = memoryCatalogue();
        kiv::catalogue::excludeExtension(*cat, {".tmp", ""});
        ConfigDialog dialog(*cat, {}, true);
        dialog.show();
        // Duplicates are found without regard to case, so ".TMP" collides with the stored ".tmp".
        typeExtension(&dialog, ".TMP", "again");
        dialog.findChild<QAbstractButton*>("SaveBtn")->click();
        QCOMPARE(prompts().askedTexts(), QStringList{"File extension .TMP is already excluded"});
        QVERIFY(dialog.isVisible());
        // The refused Save must not leave a transaction open, or the catalogue would stay locked
        // while the user corrects the row.
        QVERIFY(!cat->inTransaction());
        // The row is still being inserted, so its text is kept and can be corrected in place.
        QCOMPARE(dialog.extensionModel()->state(), EditableTableModel::State::Insert);
        // Correcting the row lets Save through.
        auto* model = dialog.extensionModel();
        QVERIFY(model->setData(model->index(model->pendingRow(), 0), ".log"));
        dialog.findChild<QAbstractButton*>("SaveBtn")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!cat->inTransaction());
        QCOMPARE(kiv::catalogue::excludedExtensions(*cat), (std::vector<std::string>{".log", ".tmp"}));
    }

    void typedRowsArePostedWhenTheCursorLeavesThem()
    {
        auto cat = memoryCatalogue();
        kiv::catalogue::excludeExtension(*cat, {".tmp", ""});
        ConfigDialog dialog(*cat, {}, true);
        dialog.show();
        auto* grid = dialog.extensionGrid();
        auto* model = dialog.extensionModel();

        // Insert opens an editor on the new row; the text typed there reaches the table on Post.
        QVERIFY(dialog.navigator()->insertRow());
        // The keystrokes go to the editor widget itself, so this covers the path from keyboard to
        // model that typeExtension() bypasses with setData().
        QWidget* editor = qobject_cast<GridDelegate*>(grid->itemDelegate())->lastEditor();
        QVERIFY(editor);
        QTest::keyClicks(editor, ".log");
        QVERIFY(dialog.navigator()->postRow());
        QCOMPARE(shownExtensions(model), (QStringList{".log", ".tmp"}));
        QCOMPARE(kiv::catalogue::excludedExtensions(*cat), std::vector<std::string>{".tmp"}); // staged until Save

        // A changed row is stored when another row becomes current.
        const int tmp = model->rowValues(0).value(0) == ".tmp" ? 0 : 1;
        grid->setCurrentRow(tmp);
        // Changing a cell of a posted row starts an edit of that row; moving the cursor below
        // posts it, which brings the model back to Browse with the change staged.
        QVERIFY(model->setData(model->index(tmp, 1), "Scratch"));
        grid->setCurrentRow(1 - tmp);
        QCOMPARE(model->state(), EditableTableModel::State::Browse);
        QVERIFY(model->hasStaged());

        // A refused row keeps the cursor.
        grid->setCurrentRow(tmp);
        // ".log" is so far only staged and not in the catalogue, so the duplicate check has to
        // take staged rows into account.
        QVERIFY(model->setData(model->index(tmp, 0), ".log"));
        grid->setCurrentRow(1 - tmp);
        QCOMPARE(prompts().askedTexts(), QStringList{"File extension .log is already excluded"});
        // The cursor may return to the refused row only once events are processed, so the check
        // retries instead of looking once.
        QTRY_COMPARE(grid->currentRow(), tmp);
        QCOMPARE(model->pendingRow(), tmp);
        // The row still holds the duplicate ".log". Without cancelling it, save() would try to
        // post it and be refused again.
        QVERIFY(dialog.navigator()->cancelRow());
        dialog.save();
        QCOMPARE(kiv::catalogue::excludedExtensions(*cat), (std::vector<std::string>{".log", ".tmp"}));
        // In key order ".log" is entry 0 and ".tmp" entry 1. Its description comes from the
        // earlier staged edit, which cancelling the later one must not undo.
        QCOMPARE(cat->fileExtensions()[1].description, std::string("Scratch"));
    }

    void editingAnExtensionReplacesItsRecord()
    {
        auto cat = memoryCatalogue();
        kiv::catalogue::excludeExtension(*cat, {".tmp", "Scratch"});
        kiv::catalogue::excludeExtension(*cat, {".bak", "Backups"});
        ConfigDialog dialog(*cat, {}, true);
        auto* model = dialog.extensionModel();
        // Rows in key order: .bak, .tmp. Renaming .tmp to the existing .bak is refused, nothing lost.
        QVERIFY(model->setData(model->index(1, 0), ".bak"));
        QVERIFY(!dialog.navigator()->postRow());
        QCOMPARE(prompts().askedTexts(), QStringList{"File extension .bak is already excluded"});
        QCOMPARE(model->state(), EditableTableModel::State::Edit);
        QCOMPARE(kiv::catalogue::excludedExtensions(*cat), (std::vector<std::string>{".bak", ".tmp"}));
        QVERIFY(dialog.navigator()->cancelRow());
        // Cancelling has restored row 1 to ".tmp", so this renames that record. The new name gains
        // its dot and the description "Scratch" moves along with it.
        QVERIFY(model->setData(model->index(1, 0), "swp"));
        QVERIFY(dialog.navigator()->postRow());
        QCOMPARE(model->rowValues(1), (QStringList{".swp", "Scratch"}));
        QCOMPARE(shownExtensions(model), (QStringList{".bak", ".swp"}));
        // Deleting asks first.
        dialog.extensionGrid()->setCurrentRow(0);
        // The answer must be queued before deleteRow(), which asks its question during the call.
        prompts().queueAnswer(Answer::Yes);
        QVERIFY(dialog.navigator()->deleteRow());
        QCOMPARE(shownExtensions(model), QStringList{".swp"});
        QCOMPARE(kiv::catalogue::excludedExtensions(*cat),
                 (std::vector<std::string>{".bak", ".tmp"})); // staged until Save
        // Both the staged rename and the staged deletion are dropped, so the catalogue still lists
        // the two original extensions.
        dialog.reject();
        QCOMPARE(kiv::catalogue::excludedExtensions(*cat), (std::vector<std::string>{".bak", ".tmp"}));
    }

    void anotherConnectionWritesWhileTheDialogIsOpen()
    {
        // The catalogue is made in a real directory because the second connection has to open it
        // by its path.
        QTemporaryDir dir;
        auto cat = kiv::catalogue::Catalogue::create(dir.path().toStdString(), "TESTER");
        {
            ConfigDialog dialog(*cat, {}, true);
            dialog.show();
            typeExtension(&dialog, ".bak", "Backups");
            QVERIFY(dialog.navigator()->postRow());
            // A second writer is not locked out while the dialog is open.
            auto second = kiv::catalogue::Catalogue::open(dir.path().toStdString());
            kiv::catalogue::excludeExtension(*second, {".old", "Old"});
            QCOMPARE(kiv::catalogue::excludedExtensions(*second), std::vector<std::string>{".old"});
            // Save applies the dialog's own changes instead of replacing the whole list with what
            // the grid shows. The grid was filled before ".old" was written, yet both ".bak" and
            // ".old" are there afterwards.
            dialog.save();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(kiv::catalogue::excludedExtensions(*second), (std::vector<std::string>{".bak", ".old"}));
        }
        // Cancel drops what was staged.
        ConfigDialog dialog(*cat, {}, true);
        dialog.show();
        typeExtension(&dialog, ".swp", "Swap");
        QVERIFY(dialog.navigator()->postRow());
        dialog.findChild<QAbstractButton*>("CancelBtn")->click();
        QCOMPARE(kiv::catalogue::excludedExtensions(*cat), (std::vector<std::string>{".bak", ".old"}));
        // After Cancel the model must hold no staged changes either, not just leave the catalogue
        // as it was.
        QVERIFY(!dialog.extensionModel()->hasStaged());
    }

    void valuesOutsideTheRangesAreKeptUntilEdited()
    {
        auto cat = memoryCatalogue();
        kiv::catalogue::UserSettings s;
        // The spin box shows at most 9 for this value, so simply reading the control back at Save
        // would turn 15 into 9.
        s.brightnessFactor = 15;
        s.pollingInterval = 0;
        s.thumbnailSize = 400;
        {
            ConfigDialog dialog(*cat, s, true);
            // Saving with no control touched must return all three values exactly as they were
            // passed in.
            dialog.save();
            QCOMPARE(dialog.settings().brightnessFactor, 15);
            QCOMPARE(dialog.settings().pollingInterval, 0);
            QCOMPARE(dialog.settings().thumbnailSize, 400);
        }
        ConfigDialog dialog(*cat, s, true);
        auto* spin = dialog.findChild<QSpinBox*>("BrightnessFactorSpin");
        QCOMPARE(spin->value(), 9); // shown within the range
        // Editing one control replaces that setting alone: brightness becomes 7, while 0 and 400
        // stay although their controls are saved along with it.
        spin->setValue(7);
        dialog.save();
        QCOMPARE(dialog.settings().brightnessFactor, 7);
        QCOMPARE(dialog.settings().pollingInterval, 0);
        QCOMPARE(dialog.settings().thumbnailSize, 400);
    }

    void updatePdfXmpIsOfferedAndTaken()
    {
        auto cat = memoryCatalogue();
        for (const bool on : {true, false}) {
            kiv::catalogue::UserSettings s;
            // The setting starts as the opposite of the value to be taken, so each pass proves a
            // real change: first from off to on, then from on to off.
            s.updatePdfXmp = !on;
            ConfigDialog dialog(*cat, s, true);
            auto* check = dialog.findChild<QCheckBox*>("UpdatePdfXmpCheck");
            QVERIFY(check->isEnabled());
            QCOMPARE(check->isChecked(), !on);
            check->setChecked(on);
            dialog.save();
            QCOMPARE(dialog.settings().updatePdfXmp, on);
        }
    }

    void extensionsAreReadOnlyWithoutAdminSecurity()
    {
        auto cat = memoryCatalogue();
        kiv::catalogue::excludeExtension(*cat, {".tmp", ""});
        // With false as the last argument the extensions can be seen but not changed. The checks
        // cover the model, the cell flags, the navigator's buttons and a direct call to
        // insertRow().
        ConfigDialog dialog(*cat, {}, false);
        QVERIFY(dialog.extensionModel()->isReadOnly());
        QVERIFY(!(dialog.extensionModel()->flags(dialog.extensionModel()->index(0, 0)) & Qt::ItemIsEditable));
        for (const char* name : {"NavInsert", "NavDelete", "NavEdit", "NavPost"}) {
            // The button's name is passed as the message, so a failure tells which of the four was
            // enabled.
            QVERIFY2(!dialog.navigator()->findChild<QToolButton*>(name)->isEnabled(), name);
        }
        QVERIFY(dialog.findChild<QLabel*>("AdminNote"));
        QVERIFY(!dialog.navigator()->insertRow());
        QCOMPARE(kiv::catalogue::excludedExtensions(*cat), std::vector<std::string>{".tmp"});
    }

    // Tab follows the screen on the extension page: the navigator's Insert and Post come before the list.
    void tabReachesInsertAndPostBeforeTheList()
    {
        auto cat = memoryCatalogue();
        ConfigDialog dialog(*cat, {}, true);
        QWidget* insert = dialog.navigator()->findChild<QToolButton*>("NavInsert");
        QWidget* post = dialog.navigator()->findChild<QToolButton*>("NavPost");
        QWidget* grid = dialog.extensionGrid();
        QList<QWidget*> chain;
        QWidget* w = &dialog;
        // Qt links the widgets of a window in a ring, so walking from the dialog until it comes
        // round again collects each one once, in Tab order. Positions in the list can then be
        // compared.
        do {
            chain << w;
            w = w->nextInFocusChain();
        } while (w && w != &dialog);
        QVERIFY(chain.contains(insert) && chain.contains(post) && chain.contains(grid));
        QVERIFY(chain.indexOf(insert) < chain.indexOf(post));
        QVERIFY(chain.indexOf(post) < chain.indexOf(grid));
    }

    // Every check box and every labelled spin box is reached with its own Alt key, and none of
    // them takes the key of Save, Cancel or Help.
    void everyControlHasItsOwnAltKey()
    {
        auto cat = memoryCatalogue();
        ConfigDialog dialog(*cat, {}, true);
        QStringList captions;
        for (auto* check : dialog.findChildren<QCheckBox*>()) {
            captions << check->text();
        }
        for (auto* label : dialog.findChildren<QLabel*>()) {
            // A label's Alt key moves the focus to its buddy, so a label without one is plain text
            // and is left out.
            if (label->buddy()) {
                captions << label->text();
            }
        }
        for (auto* button : dialog.findChildren<QAbstractButton*>()) {
            // Check boxes are buttons too and were collected above; adding them again would report
            // each key as taken twice. Buttons without an Alt key are skipped.
            if (!qobject_cast<QCheckBox*>(button) && !QKeySequence::mnemonic(button->text()).isEmpty()) {
                captions << button->text();
            }
        }
        // Eight check boxes, three labelled spin boxes and three buttons. The fixed total catches
        // a control that drops out of the lists, such as a label that lost its buddy, and must be
        // changed when a control is added.
        QCOMPARE(captions.size(), 8 + 3 + 3);
        QSet<int> keys;
        for (const QString& caption : captions) {
            // mnemonic() turns the letter after "&" into an Alt combination and gives an empty
            // sequence when there is none. Two captions with the same letter give the same
            // combination, whatever its case.
            QKeySequence key = QKeySequence::mnemonic(caption);
            QVERIFY2(!key.isEmpty(), qPrintable(caption));
            QVERIFY2(!keys.contains(key[0].toCombined()), qPrintable("taken twice: " + caption));
            keys.insert(key[0].toCombined());
        }
        // The "&" is removed first, so the wording is checked without fixing which letter carries
        // the Alt key.
        QCOMPARE(QString(dialog.findChild<QCheckBox*>("SingleClickCheck")->text()).remove('&'),
                 QString("Single click to retrieve sub-folders"));
    }
};

int main(int argc, char** argv)
{
    HtmlView::registerUrlScheme();
    // This has to precede the construction of QApplication, as Qt requires for this attribute.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestConfigDialog t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_config_dialog.moc"
