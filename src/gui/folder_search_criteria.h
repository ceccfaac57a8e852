#pragma once

// The "Metadata search" page of the "Folders search" window: the criteria fields, their choices
// read from the catalogue, the date criterion through the "Date search" dialog, and the folder
// type's metadata form (shown once a folder type with a form is chosen). It reads back what is
// filled in as the core's search::FolderCriteria.

#include "catalogue/store.h"
#include "search/folder_search.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kiv::gui {

class HtmlView;

class FolderCriteriaPage : public QWidget
{
    Q_OBJECT

  public:
    // catalogue must outlive the page. The choices are read by fillChoices().
    explicit FolderCriteriaPage(const catalogue::Store& catalogue, QWidget* parent = nullptr);

    // Fills "Drive", "Folder type" and "Owner", each with an empty entry first.
    void fillChoices();
    // The criteria as filled in; with the form shown, its lines (read from the page, hidden inputs
    // left out). Throws kiv::Error when the form values cannot be read.
    search::FolderCriteria criteria() const;
    // True while the folder type's form is shown.
    bool formShown() const;
    // Fills the fields with criteria, as choosing and typing them would (a drive, parent path,
    // folder type or owner no longer listed is added to its list); the folder type's form shows
    // when the type has one and its lines are put back in it (fillSearchForm). Returns false when
    // the form could not be given those lines, so they are not what criteria() reads.
    bool setCriteria(const search::FolderCriteria& criteria);

    // "Save search…" beside "Search": shown only when offered; enabled while the fields make a
    // search the core accepts (the form aside: it is shown only with a folder type, a criterion).
    void setSaveOffered(bool offered);
    bool saveEnabled() const;

    // Choosing a drive: "Parent folders" lists its folders' parent paths and "Folder type" the
    // folder types used on it; an empty drive lists every folder type and no parent folders.
    void chooseDrive(const QString& driveMap);
    // Choosing a folder type: its form is shown when it has one, else the form is hidden. Waits
    // until the form is loaded.
    void chooseFolderType(const QString& folderType);
    // The "Date" button: asks the "Date search" dialog; its criterion goes into the field, which
    // then takes typed changes.
    void askDate();

    QComboBox* driveBox() const { return m_drive; }
    QComboBox* parentFoldersBox() const { return m_parentFolders; }
    QComboBox* folderTypeBox() const { return m_folderType; }
    QComboBox* ownerBox() const { return m_owner; }
    QLineEdit* folderEdit() const { return m_folder; }
    QLineEdit* titleEdit() const { return m_title; }
    QPlainTextEdit* descriptionEdit() const { return m_description; }
    QPlainTextEdit* keywordsEdit() const { return m_keywords; }
    QLineEdit* dateEdit() const { return m_date; }
    HtmlView* formView() const { return m_form; }

  signals:
    // Enter in a one-line field: the page asks for the search.
    void searchRequested();
    // "Save search…" was pressed.
    void saveRequested();
    // A field was changed by the user or by setCriteria.
    void changed();

  private:
    QWidget* buildFields();
    void watchChanges();
    static void setChoices(QComboBox* box, const std::vector<std::string>& choices);
    // The fields' criteria without the form's lines (reading those waits for the page).
    search::FolderCriteria fieldCriteria() const;
    void updateSave();

    const catalogue::Store& m_catalogue;
    QComboBox* m_drive;
    QComboBox* m_parentFolders;
    QComboBox* m_folderType;
    QComboBox* m_owner;
    QLineEdit* m_folder;
    QLineEdit* m_title;
    QPlainTextEdit* m_description;
    QPlainTextEdit* m_keywords;
    QLineEdit* m_date;
    QToolButton* m_dateButton;
    QPushButton* m_save = nullptr;
    HtmlView* m_form;
};

} // namespace kiv::gui
