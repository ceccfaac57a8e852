#pragma once

// The summary panel under the document search's result list: the positioned document's Subject,
// Category, Description and Keywords ("Summary", read-only), and its extended metadata in its
// document type's form ("Extended metadata", shown only for a document with a type).

#include "catalogue/records.h"

#include <QTabWidget>

class QLineEdit;
class QPlainTextEdit;

namespace kiv::catalogue {
class Store;
}

namespace kiv::gui {

class HtmlView;

class DocumentSummaryPanel : public QTabWidget
{
    Q_OBJECT

  public:
    // catalogue (the document types' forms) must outlive the panel.
    explicit DocumentSummaryPanel(const catalogue::Store& catalogue, QWidget* parent = nullptr);

    // Shows rec: its summary fields, and with a document type the "Extended metadata" tab, its form
    // filled with the record's packet when the type has a form (an empty view otherwise).
    void showRecord(const catalogue::DocumentRecord& rec);

    // True while the "Extended metadata" tab is shown.
    bool metadataTabShown() const;
    QString subjectText() const;
    HtmlView* metadataView() const { return m_view; }

  private:
    const catalogue::Store& m_catalogue;
    QLineEdit* m_subject;
    QLineEdit* m_category;
    QPlainTextEdit* m_description;
    QPlainTextEdit* m_keywords;
    HtmlView* m_view;
};

} // namespace kiv::gui
