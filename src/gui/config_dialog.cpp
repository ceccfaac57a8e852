/*
 * Builds the options dialog from a copy of the settings and a staged model of the excluded
 * extensions. The controls are filled once from the copy and read back only by save(), after the
 * extension changes have been written, so a refused write leaves the copy untouched. FileExtModel
 * turns each staged change into calls on the catalogue, with the order of those calls depending on
 * whether the key changes. Closing without acceptance passes through done(), which drops what is
 * still staged.
 */
#include "gui/config_dialog.h"

#include "catalogue/file_extensions.h"
#include "catalogue/store.h"
#include "gui/data_grid.h"
#include "gui/error_handler.h"
#include "gui/help_window.h"
#include "gui/mnemonics.h"
#include "gui/qt_strings.h"
#include "gui/tool_buttons.h"
#include "util/help.h"
#include "util/strings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kiv::gui {

namespace {

// An extension as the table stores it: without surrounding blanks, with its leading period.
std::string storedExtension(const QString& text)
{
    return catalogue::normaliseExtension(text.toStdString());
}

// Dynamic property that addSpin sets on a spin box at its first value change and spinValue tests;
// until then it is unset and reads as false.
const char* kEditedProperty = "kivEdited";

} // namespace

// ---- FileExtModel ----------------------------------------------------------------------------------

FileExtModel::FileExtModel(catalogue::Store& catalogue, QObject* parent)
    : StagedTableModel(catalogue, {"File extension", "Description"}, parent)
{
    // Called from this constructor because the base constructor could not yet reach this class's
    // readRows().
    load();
}

// The column order, extension then description, is the one write() relies on when it takes
// value(0) as the key.
QList<QStringList> FileExtModel::readRows()
{
    QList<QStringList> rows;
    for (const auto& r : catalogue().fileExtensions()) {
        rows.append({qs(r.fileExtension), qs(r.description)});
    }
    return rows;
}

// Carries out one staged change and returns the row as the table now holds it, or an empty list
// after a delete. Errors are left to propagate, so save() stops before it closes the dialog.
QStringList FileExtModel::write(const Change& change)
{
    const QStringList& row = change.row;
    switch (change.kind) {
    case Change::Kind::Insert:
        catalogue::excludeExtension(catalogue(), {toStd(row.value(0)), toStd(row.value(1))});
        break;
    case Change::Kind::Update: {
        // Both sides are normalised before they are compared, so a difference in typing alone is
        // no new key. Changing ".bak" to "bak" gives ".bak" twice and takes the replace branch;
        // changing it to ".tmp" stores ".tmp" first and then removes ".bak".
        const std::string oldExt = storedExtension(change.old.value(0));
        if (str::sameTextStr(oldExt, storedExtension(row.value(0)))) {
            // The same key: replace the record.
            catalogue::removeExcludedExtension(catalogue(), oldExt);
            // Must follow the removal: in the other order the removal, which goes by the same key,
            // would hit the record just written.
            catalogue::excludeExtension(catalogue(), {toStd(row.value(0)), toStd(row.value(1))});
        } else {
            // A new key: store it first, so that a refused one leaves the old record in place.
            catalogue::excludeExtension(catalogue(), {toStd(row.value(0)), toStd(row.value(1))});
            catalogue::removeExcludedExtension(catalogue(), oldExt);
        }
        break;
    }
    case Change::Kind::Delete:
        // The key comes from the old values, since those name the record that the table holds.
        catalogue::removeExcludedExtension(catalogue(), toStd(change.old.value(0)));
        return {};
    }
    // Returns the normalised key, so an extension typed as "tmp" comes back as ".tmp", while the
    // description is returned as typed.
    return {qs(storedExtension(row.value(0))), row.value(1)};
}

// ---- ConfigDialog ----------------------------------------------------------------------------------

ConfigDialog::ConfigDialog(catalogue::Store& catalogue, const catalogue::UserSettings& settings, bool canEditExtensions,
                           QWidget* parent)
    : QDialog(parent), m_settings(settings)
{
    setObjectName("ConfigFm");
    setWindowTitle("Configuration");
    setModal(true);
    installHelpKey(this, help::Options);

    // Has to exist before buildExtensionPage, which hands it to the grid. The dialog is its parent
    // and deletes it.
    m_model = new FileExtModel(catalogue, this);

    // Save, Cancel and Help in the desktop's button row at the bottom.
    auto* row = new QDialogButtonBox;
    row->setObjectName("ButtonRow");
    // The keys S, C and H of these three buttons are the ones m_mnemonics starts with, so a
    // changed caption here needs the same change there.
    auto* saveButton = addRowButton(row, QDialogButtonBox::Save, "SaveBtn", "&Save", "Save options");
    auto* cancelButton = addRowButton(row, QDialogButtonBox::Cancel, "CancelBtn", "&Cancel", "Cancel changes");
    auto* helpButton = addRowButton(row, QDialogButtonBox::Help, "HelpBtn", "&Help", "Help");
    // save() reports a refusal by throwing, and Qt does not support exceptions leaving a slot,
    // hence the guarded() wrapper.
    connect(saveButton, &QPushButton::clicked, this, guarded([this] { save(); }));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, [] { HelpWindow::showHelp(help::Options); });

    m_pages = new QTabWidget;
    m_pages->setObjectName("PageControl1");
    // The pages are built in this order and share m_mnemonics, so captions on earlier pages get
    // their Alt keys first.
    m_pages->addTab(buildGeneralPage(), "General");
    m_pages->addTab(buildExtensionPage(canEditExtensions), "Exclude file extension");
    m_pages->addTab(buildDocumentsPage(), "Documents");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_pages, 1);
    layout->addWidget(row);
    resize(560, 420);
}

ConfigDialog::~ConfigDialog() = default;

QCheckBox* ConfigDialog::addCheck(QWidget* page, const QString& name, const QString& text, bool value)
{
    auto* check = new QCheckBox(withMnemonic(text, m_mnemonics), page);
    check->setObjectName(name);
    check->setChecked(value);
    return check;
}

QSpinBox* ConfigDialog::addSpin(const QString& name, int min, int max, int value)
{
    auto* spin = new QSpinBox;
    spin->setObjectName(name);
    // Must come before setValue: a new QSpinBox only allows 0 to 99, so a thumbnail size of 150
    // set first would be cut to 99 and stay there.
    spin->setRange(min, max);
    // Clamps a value outside the range, such as an interval of 2000 shown as 1440. The edit signal
    // is connected only afterwards, so this clamping does not count as an edit.
    spin->setValue(value);
    spin->setMinimumWidth(80);
    // Values from the file outside the range are kept until the control is edited.
    connect(spin, &QSpinBox::valueChanged, spin, [spin] { spin->setProperty(kEditedProperty, true); });
    return spin;
}

// With 2000 in the settings and 1440 on show, an untouched box yields 2000. Stepping down to 1439
// sets the edited mark and yields 1439; stepping back up yields 1440, as the mark is never
// cleared.
int ConfigDialog::spinValue(const QSpinBox* spin, int given) const
{
    return spin->property(kEditedProperty).toBool() ? spin->value() : given;
}

QWidget* ConfigDialog::buildGeneralPage()
{
    auto* page = new QWidget;
    page->setObjectName("GeneralPage");
    auto* layout = new QGridLayout(page);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setVerticalSpacing(8);
    m_singleClick = addCheck(page, "SingleClickCheck", "Single click to retrieve sub-folders", m_settings.singleClick);
    m_showSubFolders = addCheck(page, "ShowSubFoldersCheck", "Show files in sub-folders", m_settings.showSubFolders);
    m_randomColors = addCheck(page, "RandomColorsCheck", "Random colors for documents list", m_settings.randomColors);
    m_brightness = addSpin("BrightnessFactorSpin", 0, 9, m_settings.brightnessFactor);
    m_polling = addSpin("PollingIntervalSpin", 1, 1440, m_settings.pollingInterval);

    layout->addWidget(m_singleClick, 0, 0, 1, 3);
    layout->addWidget(m_showSubFolders, 1, 0, 1, 3);
    layout->addWidget(m_randomColors, 2, 0, 1, 3);
    auto* brightnessLabel = new QLabel(withMnemonic("Sub-folders random color brightness factor", m_mnemonics));
    // A label's Alt key works only through its buddy, to which it moves the focus.
    brightnessLabel->setBuddy(m_brightness);
    layout->addWidget(brightnessLabel, 3, 0);
    layout->addWidget(m_brightness, 3, 1);
    auto* pollingLabel = new QLabel(withMnemonic("Directory scanning interval", m_mnemonics));
    pollingLabel->setBuddy(m_polling);
    layout->addWidget(pollingLabel, 4, 0);
    layout->addWidget(m_polling, 4, 1);
    layout->addWidget(new QLabel("(Mins)"), 4, 2);
    // The last column and an empty row below the controls take the spare space, which keeps the
    // controls together at the top left.
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(5, 1);
    return page;
}

QWidget* ConfigDialog::buildExtensionPage(bool canEdit)
{
    auto* page = new QWidget;
    page->setObjectName("ExtensionPage");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);

    // The grid joins the page after its navigator, so Tab reaches Insert and Post before the list.
    m_grid = new DataGrid;
    m_grid->setObjectName("FileExtGrid");
    // Comes before the column width, because a header has no sections to size without a model, and
    // before the navigator, which needs a grid with its model set.
    m_grid->setEditableModel(m_model);
    m_grid->setColumnWidth(0, 130);
    m_model->setReadOnly(!canEdit);
    m_navigator = new TableNavigator(m_grid, page);
    layout->addWidget(m_navigator);
    layout->addWidget(m_grid, 1);
    auto* note = new QLabel("File extension should include a period (.) ");
    note->setObjectName("PeriodNote");
    layout->addWidget(note);
    if (!canEdit) {
        auto* rights = new QLabel("Only users with Admin security can change the excluded extensions.");
        rights->setObjectName("AdminNote");
        layout->addWidget(rights);
    }
    return page;
}

QWidget* ConfigDialog::buildDocumentsPage()
{
    auto* page = new QWidget;
    page->setObjectName("DocumentsPage");
    auto* layout = new QGridLayout(page);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setVerticalSpacing(8);
    m_pdfViewer = addCheck(page, "PdfViewerCheck", "Use embedded PDF viewer", m_settings.pdfViewer);
    m_retrieveXmp = addCheck(page, "RetrieveXmpCheck", "Retrieve Adobe XMP information in batch operations",
                             m_settings.retrieveXmp);
    m_updatePdfXmp = addCheck(page, "UpdatePdfXmpCheck", "Update XMP information in PDF file", m_settings.updatePdfXmp);
    m_deleteAfterImport =
        addCheck(page, "DeleteAfterImportCheck", "Delete files after import", m_settings.deleteAfterImport);
    m_useThumbNails =
        addCheck(page, "UseThumbNailsCheck", "Generate thumbnails for image files", m_settings.useThumbNails);
    m_thumbnailSize = addSpin("ThumbnailSizeSpin", 50, 250, m_settings.thumbnailSize);

    // The check boxes take rows 0 to 4, leaving row at 5 for the thumbnail size and row 6 as the
    // stretch. A further check box in the list moves both down by itself.
    int row = 0;
    for (QCheckBox* c : {m_pdfViewer, m_retrieveXmp, m_updatePdfXmp, m_deleteAfterImport, m_useThumbNails}) {
        layout->addWidget(c, row++, 0, 1, 3);
    }
    auto* sizeLabel = new QLabel(withMnemonic("Thumbnail image dimension", m_mnemonics));
    sizeLabel->setBuddy(m_thumbnailSize);
    layout->addWidget(sizeLabel, row, 0);
    layout->addWidget(m_thumbnailSize, row, 1);
    layout->addWidget(new QLabel("(Pixels)"), row, 2);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(row + 1, 1);
    return page;
}

// Overwrites only the fields that have a control; the rest of the record keeps what the
// constructor was given.
void ConfigDialog::takeControls()
{
    m_settings.singleClick = m_singleClick->isChecked();
    m_settings.showSubFolders = m_showSubFolders->isChecked();
    m_settings.randomColors = m_randomColors->isChecked();
    // The copy's own field is passed as the fallback, so an unedited box writes back the same
    // number, even one outside its range.
    m_settings.brightnessFactor = spinValue(m_brightness, m_settings.brightnessFactor);
    m_settings.pollingInterval = spinValue(m_polling, m_settings.pollingInterval);
    m_settings.pdfViewer = m_pdfViewer->isChecked();
    m_settings.retrieveXmp = m_retrieveXmp->isChecked();
    m_settings.updatePdfXmp = m_updatePdfXmp->isChecked();
    m_settings.deleteAfterImport = m_deleteAfterImport->isChecked();
    m_settings.useThumbNails = m_useThumbNails->isChecked();
    m_settings.thumbnailSize = spinValue(m_thumbnailSize, m_settings.thumbnailSize);
}

void ConfigDialog::save()
{
    // The three grid steps build on each other: the open cell's text goes to the model, the
    // pending row is posted to the staged changes, and these are written. Skipping one of the
    // first two would leave the last typing out of the write.
    m_grid->commitPendingEditor();
    m_model->post();
    m_model->applyStaged();
    // Reached only when the write succeeded; a throw above leaves the settings copy unchanged and
    // the dialog open.
    takeControls();
    accept();
}

// QDialog sends accept() and reject() through here, and with them Escape and the window's close
// button, so one override covers every way out. After Save nothing needs dropping, as
// applyStaged() has already run.
void ConfigDialog::done(int result)
{
    // However the dialog closes, extension changes not saved are dropped.
    if (result != QDialog::Accepted) {
        m_model->dropStaged();
    }
    QDialog::done(result);
}

} // namespace kiv::gui
