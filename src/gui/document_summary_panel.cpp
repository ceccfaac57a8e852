#include "gui/document_summary_panel.h"

#include "catalogue/store.h"
#include "gui/html_view.h"
#include "gui/qt_strings.h"
#include "metadata/forms.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace kiv::gui {

namespace {

// These are tab indexes, so they must follow the order of the addTab calls in the constructor.
enum Tab { SummaryTab = 0, MetadataTab = 1 };

} // namespace

DocumentSummaryPanel::DocumentSummaryPanel(const catalogue::Store& catalogue, QWidget* parent)
    : QTabWidget(parent), m_catalogue(catalogue), m_subject(new QLineEdit), m_category(new QLineEdit),
      m_description(new QPlainTextEdit), m_keywords(new QPlainTextEdit), m_view(new HtmlView)
{
    setObjectName("SummaryPanel");
    auto* summary = new QWidget;
    auto* form = new QFormLayout(summary);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight);
    m_subject->setObjectName("Subject1");
    m_category->setObjectName("Category1");
    m_description->setObjectName("Description1");
    m_keywords->setObjectName("Keywords1");
    for (QLineEdit* e : {m_subject, m_category}) {
        e->setReadOnly(true);
    }
    for (QPlainTextEdit* e : {m_description, m_keywords}) {
        e->setReadOnly(true);
        e->setTabChangesFocus(true);
    }
    m_description->setMaximumHeight(m_description->fontMetrics().lineSpacing() * 6 + 12);
    m_keywords->setMaximumHeight(m_keywords->fontMetrics().lineSpacing() * 3 + 12);
    form->addRow("Subject", m_subject);
    form->addRow("Category", m_category);
    form->addRow("Description", m_description);
    form->addRow("Keywords", m_keywords);
    addTab(summary, "Summary");
    m_view->setObjectName("XMPView");
    m_view->setInputBlocked(true);
    addTab(m_view, "Extended metadata");
    setTabVisible(MetadataTab, false);
}

void DocumentSummaryPanel::showRecord(const catalogue::DocumentRecord& rec)
{
    m_subject->setText(qs(rec.subject));
    m_category->setText(qs(rec.category));
    m_description->setPlainText(qs(rec.description));
    m_keywords->setPlainText(qs(rec.keywords));
    const bool typed = !rec.documentType.empty();
    setTabVisible(MetadataTab, typed);
    // Cleared before the early return and before the form lookup, so a record without a type or a
    // form never shows the previous record's metadata.
    m_view->clear();
    if (!typed) {
        return;
    }
    std::string form = m_catalogue.docTypeHtmlForm(rec.documentType);
    if (!form.empty()) {
        // With no packet the form is loaded unfilled.
        if (!rec.xmpData.empty()) {
            form = metadata::fillMetadataForm(rec.xmpData, form);
        }
        m_view->loadHtml(qs(form));
    }
}

bool DocumentSummaryPanel::metadataTabShown() const
{
    // Reports the tab's own visible flag, which can be true while the other tab is the active one.
    return isTabVisible(MetadataTab);
}

QString DocumentSummaryPanel::subjectText() const
{
    return m_subject->text();
}

} // namespace kiv::gui
