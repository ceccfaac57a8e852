#pragma once

// FolderInfoPage: the "Folder Info" page, its fields bound to one folder record, and its navigator.
//
// The page builds its own widgets (DriveEdit, FolderTypeEdit, DateEdit with the TodayButton, OwnerEdit,
// ParentFoldersEdit, FolderEdit, FolderTitleEdit, DescriptionEdit, KeywordsEdit and their labels, the
// navigator under them); it fills them from a record, reads them back into one, and switches them
// between browsing (read-only, plain fields), editing and inserting.

#include "catalogue/records.h"
#include "gui/main_presenter.h"

#include <QStringList>
#include <QWidget>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kiv::gui {

class Navigator;

class FolderInfoPage : public QWidget
{
    Q_OBJECT

  public:
    // today: the "Today" command shown beside the date (none: no button).
    explicit FolderInfoPage(QAction* today = nullptr, QWidget* parent = nullptr);

    Navigator* navigator() const { return m_navigator; }

    // The "Drive" choices: every drive map of the DriveMap table in key order.
    void setDriveMapChoices(const std::vector<std::string>& driveMaps);
    // The "Folder type" choices: an empty entry, then the folder types.
    void setFolderTypeChoices(const std::vector<std::string>& folderTypes);
    // The "Folder type" choices offered now (the empty entry first).
    QStringList folderTypeChoices() const;
    // "Parent folders" and "Folder" choices while inserting.
    void setParentFolderChoices(const QStringList& choices);
    void setFolderChoices(const QStringList& choices);

    // Shows a record's fields; nullptr empties the page (the folder table is closed).
    void showRecord(const catalogue::FolderRecord* record);
    // The record as the fields hold it (XMP data left empty). Throws kiv::Error when the date does not
    // read as a date.
    catalogue::FolderRecord record() const;
    // The folder type field's text.
    QString folderType() const;
    void setDate(const DateTime& date);
    // Sets the key fields while inserting.
    void setParentFolders(const QString& text);
    void setFolder(const QString& text);

    // Browse/Closed: every field read-only, "Drive" and "Folder type" plain. Edit: "Folder type" a
    // drop-down list, the other fields but the key writable. Insert: "Drive", "Folder type", "Parent
    // folders" and "Folder" as well.
    void setMode(FolderTableState state);
    FolderTableState mode() const { return m_mode; }

    // Sets the captions of the labels of Parent folders, Folder and Folder title.
    void resetLabels();
    // Parent folders and Folder take typed text (only while a record is inserted).
    void setKeyFieldsTyped(bool typed);

  signals:
    // The user chose another folder type while editing or inserting.
    void folderTypeChanged(const QString& folderType);
    // While inserting: a drive map was chosen, Parent folders or Folder changed.
    void driveMapChosen(const QString& driveMap);
    void parentFoldersChanged(const QString& parentFolders);
    void folderChanged(const QString& folder);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildFields(QAction* today);
    void setComboText(QComboBox* combo, const QString& text);
    void setPlain(QComboBox* combo, bool plain);

    Navigator* m_navigator = nullptr;
    QComboBox* m_drive = nullptr;
    QComboBox* m_folderType = nullptr;
    QLineEdit* m_date = nullptr;
    QLineEdit* m_owner = nullptr;
    QComboBox* m_parentFolders = nullptr;
    QComboBox* m_folder = nullptr;
    QLineEdit* m_title = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QPlainTextEdit* m_keywords = nullptr;
    QLabel* m_parentLabel = nullptr;
    QLabel* m_folderLabel = nullptr;
    QLabel* m_titleLabel = nullptr;
    FolderTableState m_mode = FolderTableState::Closed;
    bool m_loading = false;
};

} // namespace kiv::gui
