#pragma once

// "Configuration", the user options dialog: the pages "General", "Exclude file extension" (a grid on
// the FileExt table) and "Documents", and the tool bar "Save", "Cancel", "Help" (help context 6).
//
// The dialog edits a copy of the settings record. It holds a transaction on the catalogue from its
// creation: "Save" stores a pending grid row, commits and closes with OK; closing it any other way rolls
// the transaction back, so changes of the extension table survive only through "Save".

#include "catalogue/settings.h"
#include "gui/editable_table_model.h"

#include <QDialog>

class QCheckBox;
class QSpinBox;
class QTabWidget;

namespace kiv::catalogue {
class Catalogue;
}

namespace kiv::gui {

class DataGrid;
class TableNavigator;

// The FileExt table as an editable grid: "File extension" and "Description". A new extension gets its
// leading period when typed without one.
class FileExtModel : public EditableTableModel
{
    Q_OBJECT

  public:
    explicit FileExtModel(catalogue::Catalogue& catalogue, QObject* parent = nullptr);

  protected:
    QList<QStringList> loadRows() override;
    QStringList storeInsert(const QStringList& row) override;
    QStringList storeUpdate(const QStringList& old, const QStringList& row) override;
    void storeDelete(const QStringList& row) override;

  private:
    catalogue::Catalogue& m_catalogue;
};

class ConfigDialog : public QDialog
{
    Q_OBJECT

  public:
    // catalogue must outlive the dialog. canEditExtensions: the user has Security "Admin"; otherwise the
    // extension grid is read-only. Starts the transaction: throws kiv::Error when one is active already
    // or FileExt is missing.
    ConfigDialog(catalogue::Catalogue& catalogue, const catalogue::UserSettings& settings, bool canEditExtensions,
                 QWidget* parent = nullptr);
    ~ConfigDialog() override;

    // The dialog's copy of the settings; after "Save" it holds the values of the controls.
    const catalogue::UserSettings& settings() const { return m_settings; }

    // "Save": stores a pending grid row (a refusal is thrown and the dialog stays open), commits, takes
    // the controls into the copy and closes with OK.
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
    void endTransaction();

    catalogue::Catalogue& m_catalogue;
    catalogue::UserSettings m_settings;
    bool m_ownsTransaction = false;

    QTabWidget* m_pages = nullptr;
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
