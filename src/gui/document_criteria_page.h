#pragma once

// The "Metadata search" page of the document search: the criteria fields, the document type's
// extended-metadata form (shown once a type with a form is chosen) and the "Search" button. It
// gathers what the user filled in as search::DocumentCriteria; the search itself is the core's.

#include "search/document_search.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kiv::catalogue {
class Store;
}

namespace kiv::gui {

class HtmlView;

class DocumentCriteriaPage : public QWidget
{
    Q_OBJECT

  public:
    // Fills "Document type" from catalogue's document types (an empty entry first); catalogue must
    // outlive the page.
    explicit DocumentCriteriaPage(const catalogue::Store& catalogue, QWidget* parent = nullptr);

    // The criteria as the fields hold them; the form's values (check boxes as their values) only
    // while the form is shown. Throws kiv::Error when the form cannot be read.
    search::DocumentCriteria criteria();

    // The date and size buttons: the criterion chosen in their dialog replaces the field's text;
    // Cancel changes nothing (an empty size criterion clears the size field).
    void chooseDate();
    void chooseSize();

    // Chooses a document type (as the user does): its form is shown when it has one.
    void chooseDocumentType(const QString& type);
    // True while the document type's form is shown.
    bool formShown() const;
    // Fills the fields with criteria as choosing and typing them would (a document type no longer
    // listed is added to the list); the type's form shows when it has one and its lines are put
    // back in it (fillSearchForm). Returns false when the form could not be given those lines, so
    // they are not what criteria() reads.
    bool setCriteria(const search::DocumentCriteria& criteria);

    // "Save search…" beside "Search": shown only when offered; enabled while the fields make a
    // search the core accepts (the form aside: it is shown only with a document type, a criterion).
    void setSaveOffered(bool offered);
    bool saveEnabled() const;
    HtmlView* formView() const { return m_form; }

    // The fields by criterion, for the dialog's tests and its first focus.
    QLineEdit* fileNameEdit() const { return m_fileName; }
    QLineEdit* titleEdit() const { return m_title; }
    QLineEdit* fileDateEdit() const { return m_fileDate; }
    QLineEdit* fileSizeEdit() const { return m_fileSize; }
    QPlainTextEdit* keywordsEdit() const { return m_keywords; }
    QPushButton* searchButton() const { return m_search; }

  signals:
    // "Search" was pressed.
    void searchRequested();
    // "Save search…" was pressed.
    void saveRequested();
    // A field was changed by the user or by setCriteria.
    void changed();

  private:
    QWidget* buildFields();
    void typeChanged();
    void watchChanges();
    // The fields' criteria without the form's lines (reading those waits for the page).
    search::DocumentCriteria fieldCriteria() const;
    void updateSave();

    const catalogue::Store& m_catalogue;
    QLineEdit* m_fileName = nullptr;
    QLineEdit* m_title = nullptr;
    QComboBox* m_docType = nullptr;
    QLineEdit* m_fileDate = nullptr;
    QLineEdit* m_fileSize = nullptr;
    QLineEdit* m_subject = nullptr;
    QLineEdit* m_category = nullptr;
    QLineEdit* m_author = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QPlainTextEdit* m_keywords = nullptr;
    QToolButton* m_dateButton = nullptr;
    QToolButton* m_sizeButton = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_save = nullptr;
    HtmlView* m_form = nullptr;
};

} // namespace kiv::gui
