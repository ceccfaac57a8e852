#pragma once

// DocMetaDialog ("Document metadata"): one document's catalogue record edited — its descriptive
// fields, its review status and its extended metadata through the form of its document type. A
// PDF can be shown beside it and gives defaults from its own metadata; Save can write the packet
// back into the PDF. The rules live in population/document_editor.h; the dialog gathers input.

#include "gui/catalogue_browser.h"
#include "population/document_editor.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QPdfDocument;

namespace kiv::catalogue {
class Store;
}

namespace kiv::gui {

class HtmlView;

class DocMetaDialog : public QDialog
{
    Q_OBJECT

  public:
    static constexpr const char* kNotWrittenIntoPdf = "The record was saved, but the PDF file was not updated:";

    // Opens the record of request.key from store (which must outlive the dialog), with its PDF and
    // summary defaults; notices such as "File not available" are shown through prompts(). Read-only:
    // no Save, Discard reads "Close". Throws kiv::Error when the record is missing.
    DocMetaDialog(catalogue::Store& store, const DocumentEditRequest& request, bool readOnly = false,
                  QWidget* parent = nullptr);
    ~DocMetaDialog() override;

    // Writes the record (and the PDF's packet when the update flag says so) and closes with OK.
    // A kiv::Error from the record is shown and the dialog stays open; a refused PDF write is shown
    // after the record was saved. Returns true when the record was written.
    bool save();
    // True after the first change of the record (Save is enabled then).
    bool isModified() const { return m_modified; }
    // The fields as the controls show them, the packet built from the form when one is shown.
    population::EditorMetadata gathered();

    QPushButton* saveButton() const { return m_save; }
    QPushButton* discardButton() const { return m_discard; }
    QTabWidget* tabs() const { return m_tabs; }
    HtmlView* formView() const { return m_viewer; }
    // True while the "Extended Metadata" tab shows a form.
    bool formShown() const { return !m_form.isEmpty(); }
    // True when the "PDF" tab (with the PDF viewer) is shown.
    bool pdfTabShown() const;

  private:
    QWidget* buildDescriptions();
    QWidget* buildReviewBar();
    QWidget* buildButtons();
    void showOpening(const population::EditorOpening& opening);
    void showPdf(const std::string& path);
    void showForm(const std::string& docType);
    void typeChanged();
    void markChecked(const QString& status);
    void setModified();
    void setDateChecked(const DateTime& d);
    DateTime dateChecked() const;
    std::string packetToStore();

    catalogue::Store& m_store;
    DocumentEditRequest m_request;
    bool m_readOnly = false;
    bool m_filling = false;
    bool m_modified = false;
    std::string m_xmp;       // the working packet
    std::string m_pdfPacket; // the packet read from the PDF when opening
    QString m_form;          // the form shown, filled
    bool m_isPdf = false;

    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_driveMap = nullptr;
    QLineEdit* m_parentFolders = nullptr;
    QLineEdit* m_folder = nullptr;
    QLineEdit* m_fileName = nullptr;
    QLineEdit* m_fileDate = nullptr;
    QLineEdit* m_fileSize = nullptr;
    QComboBox* m_docType = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_subject = nullptr;
    QLineEdit* m_category = nullptr;
    QLineEdit* m_author = nullptr;
    QLineEdit* m_descWriter = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QPlainTextEdit* m_keywords = nullptr;
    QLineEdit* m_publisher = nullptr;
    QSpinBox* m_pages = nullptr;
    QLineEdit* m_checkedBy = nullptr;
    QLineEdit* m_status = nullptr;
    QDateTimeEdit* m_dateChecked = nullptr;
    QPushButton* m_checked = nullptr;
    QPushButton* m_rescan = nullptr;
    QCheckBox* m_updateXmp = nullptr;
    HtmlView* m_viewer = nullptr;
    QWidget* m_pdfPage = nullptr;
    QPdfDocument* m_pdfDocument = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_discard = nullptr;
};

} // namespace kiv::gui
