#pragma once

// "Configuration", the user options dialog: the pages "General", "Exclude file extension" (a grid on
// the FileExt table) and "Documents", and the tool bar "Save", "Cancel", "Help" (help context 6).
//
// The dialog edits a copy of the settings record. The extension grid's changes are staged in memory
// (no transaction is held while the dialog is open): "Save" posts a pending grid row, writes every
// staged change in one short transaction and closes with OK; a refusal keeps the dialog open with its
// changes. Closing it any other way drops them, so changes of the extension table survive only
// through "Save".

#include "catalogue/settings.h"
#include "gui/staged_table_model.h"

#include <QDialog>

class QCheckBox;
class QSpinBox;
class QTabWidget;

namespace kiv::catalogue {
class Store;
}

namespace kiv::gui {

class DataGrid;
class TableNavigator;

// The FileExt table as an editable grid whose changes are staged until applyStaged(): "File extension"
// and "Description". A new extension gets its leading period when typed without one.
class FileExtModel : public StagedTableModel
{
    Q_OBJECT

  public:
    explicit FileExtModel(catalogue::Store& catalogue, QObject* parent = nullptr);

  protected:
    QList<QStringList> readRows() override;
    QStringList write(const Change& change) override;
};

class ConfigDialog : public QDialog
{
    Q_OBJECT

  public:
    // catalogue must outlive the dialog. canEditExtensions: the user has Security "Admin"; otherwise the
    // extension grid is read-only. Throws kiv::Error when FileExt is missing.
    ConfigDialog(catalogue::Store& catalogue, const catalogue::UserSettings& settings, bool canEditExtensions,
                 QWidget* parent = nullptr);
    ~ConfigDialog() override;

    // The dialog's copy of the settings; after "Save" it holds the values of the controls.
    const catalogue::UserSettings& settings() const { return m_settings; }

    // "Save": posts a pending grid row and writes the staged extension changes in one transaction (a
    // refusal is thrown and the dialog stays open with its changes), takes the controls into the copy
    // and closes with OK.
    void save();

    QTabWidget* pages() const { return m_pages; }
    DataGrid* extensionGrid() const { return m_grid; }
    TableNavigator* navigator() const { return m_navigator; }
    FileExtModel* extensionModel() const { return m_model; }

    void done(int result) override;

  private:
    QWidget* buildGeneralPage();
    QWidget* buildExtensionPage(bool canEdit);
    QWidget* buildDocumentsPage();
    QCheckBox* addCheck(QWidget* page, const QString& name, const QString& text, bool value);
    QSpinBox* addSpin(const QString& name, int min, int max, int value);
    // The spin box's value when it was changed, otherwise the value it was given (which may lie outside
    // its range when it came from the settings file).
    int spinValue(const QSpinBox* spin, int given) const;
    void takeControls();

    catalogue::UserSettings m_settings;

    QTabWidget* m_pages = nullptr;
    // The Alt keys given out so far: those of Save, Cancel and Help, then one per control.
    QString m_mnemonics = QStringLiteral("sch");
    FileExtModel* m_model = nullptr;
    DataGrid* m_grid = nullptr;
    TableNavigator* m_navigator = nullptr;
    QCheckBox* m_singleClick = nullptr;
    QCheckBox* m_showSubFolders = nullptr;
    QCheckBox* m_randomColors = nullptr;
    QSpinBox* m_brightness = nullptr;
    QSpinBox* m_polling = nullptr;
    QCheckBox* m_pdfViewer = nullptr;
    QCheckBox* m_retrieveXmp = nullptr;
    QCheckBox* m_updatePdfXmp = nullptr;
    QCheckBox* m_deleteAfterImport = nullptr;
    QCheckBox* m_useThumbNails = nullptr;
    QSpinBox* m_thumbnailSize = nullptr;
};

} // namespace kiv::gui
