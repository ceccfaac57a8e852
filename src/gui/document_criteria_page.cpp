/*
 * Builds the page's controls and converts between their text and a search::DocumentCriteria. A new
 * document type reloads the form view through typeChanged(), and an edit of a field is passed on
 * as changed(), which also makes updateSave() ask the core whether the fields form an acceptable
 * search. criteria() reads the fields and adds the form's lines while a form is shown.
 * setCriteria() goes the other way and has to set the type before it fills the form, because
 * choosing the type is what loads the form.
 */
#include "gui/document_criteria_page.h"

#include "catalogue/store.h"
#include "gui/criteria_fill.h"
#include "gui/date_search_dialog.h"
#include "gui/error_handler.h"
#include "gui/form_packet.h"
#include "gui/html_view.h"
#include "gui/qt_strings.h"
#include "gui/save_search_prompt.h"
#include "gui/size_range_dialog.h"
#include "search/criteria_lists.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kiv::gui {

namespace {

QLineEdit* lineEdit(const char* name)
{
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setClearButtonEnabled(true);
    return e;
}

QPlainTextEdit* memoEdit(const char* name, int lines)
{
    auto* e = new QPlainTextEdit;
    e->setObjectName(name);
    // Tab moves on to the next field instead of being typed into the text.
    e->setTabChangesFocus(true);
    // The height follows the font: with a line spacing of 16 pixels, 4 lines give 16 * 4 + 12 = 76
    // pixels.
    e->setFixedHeight(e->fontMetrics().lineSpacing() * lines + 12);
    return e;
}

// A criterion field with its chooser button beside it.
QHBoxLayout* chooserRow(QLineEdit* edit, QToolButton* button)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(edit, 1);
    row->addWidget(button);
    return row;
}

QToolButton* chooserButton(const char* name, const QString& hint)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText("...");
    button->setToolTip(hint);
    return button;
}

} // namespace

DocumentCriteriaPage::DocumentCriteriaPage(const catalogue::Store& catalogue, QWidget* parent)
    : QWidget(parent), m_catalogue(catalogue)
{
    setObjectName("MetadataTabSheet");
    m_form = new HtmlView;
    m_form->setObjectName("HTMLViewer1");
    // Hidden explicitly, because showing the page would otherwise show the empty form too, and
    // formShown() reads this very flag.
    m_form->setVisible(false);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(buildFields());
    layout->addWidget(m_form, 1);
    // Without a form the fields keep their width and the rest of the page stays empty.
    layout->addStretch(0);
}

QWidget* DocumentCriteriaPage::buildFields()
{
    auto* fields = new QWidget;
    fields->setMinimumWidth(420);
    fields->setMaximumWidth(560);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight);
    m_fileName = lineEdit("Filename2");
    m_title = lineEdit("FileTitle2");
    m_docType = new QComboBox;
    m_docType->setObjectName("DocType2");
    for (const std::string& type : search::documentTypeChoices(m_catalogue)) {
        m_docType->addItem(qs(type));
    }
    // The date criterion comes from its chooser only; the size can also be typed (such as >5000).
    m_fileDate = lineEdit("FileDate2");
    m_fileDate->setReadOnly(true);
    m_fileDate->setPlaceholderText("Choose with the button");
    m_fileSize = lineEdit("FileSize2");
    m_fileSize->setPlaceholderText("<=102400");
    m_dateButton = chooserButton("FileDateBtn", "Choose the date range");
    m_sizeButton = chooserButton("FileSizeBtn", "Choose the size range");
    m_subject = lineEdit("Subject2");
    m_category = lineEdit("Category2");
    m_author = lineEdit("Author2");
    m_description = memoEdit("Description2", 4);
    m_keywords = memoEdit("Keywords2", 3);
    form->addRow("File name", m_fileName);
    form->addRow("Title", m_title);
    form->addRow("Document type", m_docType);
    form->addRow("File date", chooserRow(m_fileDate, m_dateButton));
    form->addRow("File size", chooserRow(m_fileSize, m_sizeButton));
    form->addRow("Subject", m_subject);
    form->addRow("Category", m_category);
    form->addRow("Author", m_author);
    form->addRow("Description", m_description);
    form->addRow("Keywords", m_keywords);

    m_search = new QPushButton("Search");
    m_search->setObjectName("SearchBtn");
    m_search->setDefault(true);
    m_save = makeSaveSearchButton("Save these criteria under a name, for every workstation");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_search);

    auto* column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(form);
    column->addLayout(buttons);
    column->addStretch(1);

    // Connected after the list was filled: the first entry added becomes the current one, which
    // would already run typeChanged().
    connect(m_docType, &QComboBox::currentTextChanged, this, [this] { typeChanged(); });
    connect(m_search, &QPushButton::clicked, this, &DocumentCriteriaPage::searchRequested);
    connect(m_save, &QPushButton::clicked, this, &DocumentCriteriaPage::saveRequested);
    connect(m_dateButton, &QToolButton::clicked, this, guarded([this] { chooseDate(); }));
    connect(m_sizeButton, &QToolButton::clicked, this, guarded([this] { chooseSize(); }));
    for (QLineEdit* e : {m_fileName, m_title, m_fileDate, m_fileSize, m_subject, m_category, m_author}) {
        connect(e, &QLineEdit::returnPressed, this, &DocumentCriteriaPage::searchRequested);
    }
    // Watching starts once the controls hold their initial content, so building the page emits no
    // changed(). The save button therefore needs one updateSave() by hand for its first state.
    watchChanges();
    updateSave();
    return fields;
}

void DocumentCriteriaPage::watchChanges()
{
    connect(m_docType, &QComboBox::currentIndexChanged, this, &DocumentCriteriaPage::changed);
    for (QLineEdit* e : {m_fileName, m_title, m_fileDate, m_fileSize, m_subject, m_category, m_author}) {
        connect(e, &QLineEdit::textChanged, this, &DocumentCriteriaPage::changed);
    }
    for (QPlainTextEdit* e : {m_description, m_keywords}) {
        connect(e, &QPlainTextEdit::textChanged, this, &DocumentCriteriaPage::changed);
    }
    // The page listens to its own signal, so a field added to the lists above also updates the
    // save button. Input in the form is not connected and does not emit changed().
    connect(this, &DocumentCriteriaPage::changed, this, &DocumentCriteriaPage::updateSave);
}

void DocumentCriteriaPage::setSaveOffered(bool offered)
{
    m_save->setVisible(offered);
}

bool DocumentCriteriaPage::saveEnabled() const
{
    return m_save->isEnabled();
}

void DocumentCriteriaPage::updateSave()
{
    // The search is built only to learn whether the core accepts it; the result is dropped. It
    // runs at every keystroke in a field, so it takes fieldCriteria() and not criteria(), which
    // would read the form.
    m_save->setEnabled(coreAccepts([this] { search::documentMetadataSearch(fieldCriteria()); }));
}

bool DocumentCriteriaPage::setCriteria(const search::DocumentCriteria& c)
{
    m_fileName->setText(qs(c.fileName));
    m_title->setText(qs(c.title));
    // A different type runs typeChanged() before this call returns, so formShown() below already
    // answers for the new type.
    chooseListed(m_docType, qs(c.documentType));
    m_fileDate->setText(qs(c.fileDate));
    m_fileSize->setText(qs(c.fileSize));
    m_subject->setText(qs(c.subject));
    m_category->setText(qs(c.category));
    m_author->setText(qs(c.author));
    m_description->setPlainText(qs(c.description));
    m_keywords->setPlainText(qs(c.keywords));
    // The result tells whether form and criteria agree. No form and none expected is true; a form
    // on one side only is false, and a form shown here is then left unfilled; with both,
    // fillSearchForm() decides.
    if (!formShown()) {
        return !c.formShown;
    }
    return c.formShown && fillSearchForm(*m_form, c.formLines);
}

void DocumentCriteriaPage::chooseDate()
{
    if (const std::optional<std::string> criterion = askDateCriterion(this)) {
        // Read-only stops typing, not setText(), which still emits textChanged, so the save button
        // follows the new date.
        m_fileDate->setText(qs(*criterion));
    }
}

void DocumentCriteriaPage::chooseSize()
{
    // An empty criterion clears the field.
    if (const std::optional<std::string> criterion = askSizeCriterion(this)) {
        m_fileSize->setText(qs(*criterion));
    }
}

void DocumentCriteriaPage::chooseDocumentType(const QString& type)
{
    // The list is not editable, so a text that is not among its entries changes nothing.
    m_docType->setCurrentText(type);
}

void DocumentCriteriaPage::typeChanged()
{
    // Painting is held back so that clearing, loading and showing the form appear as one step.
    setUpdatesEnabled(false);
    // The old form goes first: a type without a form must not leave the previous type's inputs
    // behind the hidden view.
    m_form->clear();
    const std::string type = toStd(m_docType->currentText());
    // The empty entry stands for no type and is not looked up in the catalogue; it ends in an
    // empty html text, which hides the form.
    const std::string html = type.empty() ? std::string() : m_catalogue.docTypeHtmlForm(type);
    if (!html.empty()) {
        m_form->loadHtml(qs(html));
    }
    m_form->setVisible(!html.empty());
    setUpdatesEnabled(true);
}

bool DocumentCriteriaPage::formShown() const
{
    // isHidden() reads the form's own flag. isVisible() would also be false while the page itself
    // is not on screen, and criteria() would then drop the form's lines.
    return !m_form->isHidden();
}

// Copies the texts as they stand, without checking them; an empty field gives an empty string.
// Judging the result is left to the core, as updateSave() does.
search::DocumentCriteria DocumentCriteriaPage::fieldCriteria() const
{
    search::DocumentCriteria c;
    c.fileName = toStd(m_fileName->text());
    c.title = toStd(m_title->text());
    c.documentType = toStd(m_docType->currentText());
    c.fileDate = toStd(m_fileDate->text());
    c.fileSize = toStd(m_fileSize->text());
    c.subject = toStd(m_subject->text());
    c.category = toStd(m_category->text());
    c.author = toStd(m_author->text());
    c.description = toStd(m_description->toPlainText());
    c.keywords = toStd(m_keywords->toPlainText());
    return c;
}

search::DocumentCriteria DocumentCriteriaPage::criteria()
{
    search::DocumentCriteria c = fieldCriteria();
    // The flag is stored beside the lines, so a shown form without lines differs from no form at
    // all; setCriteria() compares it when the criteria are put back.
    c.formShown = formShown();
    if (c.formShown) {
        c.formLines = searchFormLines(*m_form);
    }
    return c;
}

} // namespace kiv::gui
