/*
 * Shows a document's metadata for editing and stores it on save. The constructor builds every
 * widget, then fills them from population::openDocumentEditor while m_filling keeps the change
 * signals from marking the document modified. The XMP packet is held in m_xmp, and a document type
 * with an HTML form also shows it in that form, from which packetToStore takes the edited values.
 * save() gathers the fields, stores them in the catalogue and only then writes the packet into the
 * PDF when that is called for. In read-only mode setModified() and save() do nothing.
 */
#include "gui/doc_meta_dialog.h"

#include "catalogue/drive_maps.h"
#include "catalogue/store.h"
#include "gui/error_handler.h"
#include "gui/form_packet.h"
#include "gui/help_window.h"
#include "gui/html_view.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "gui/tool_buttons.h"
#include "metadata/forms.h"
#include "population/pdf_xmp_writer.h"
#include "util/datetime.h"
#include "util/error.h"
#include "util/help.h"
#include "util/strings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kiv::gui {

namespace {

// These values are used as tab indexes, so they must follow the order of the addTab calls in the
// constructor.
enum Tab { DescriptionsTab = 0, XmpTab = 1, PdfTab = 2 };

// The picker's value standing for "no date": it shows empty.
const QDateTime kNoDate(QDate(1899, 12, 30), QTime(0, 0));

QLineEdit* lineEdit(const QString& name, bool readOnly = false)
{
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    if (readOnly) {
        // Shown on the window's colour, so that it does not look like a field to fill.
        QPalette p = e->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Window));
        e->setPalette(p);
    }
    return e;
}

QPlainTextEdit* memoEdit(const QString& name, int lines)
{
    auto* e = new QPlainTextEdit;
    e->setObjectName(name);
    // The Tab key moves on to the next field instead of typing a tab into the text.
    e->setTabChangesFocus(true);
    const int line = e->fontMetrics().lineSpacing();
    // With a line spacing of 16 pixels, 5 lines give a minimum height of 92.
    e->setMinimumHeight(line * lines + 12);
    return e;
}

QDateTime toQt(const DateTime& d)
{
    // A zero date becomes kNoDate here and dateChecked() turns it back, so "no date" survives
    // being shown and saved.
    return d.isZero() ? kNoDate : QDateTime(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second));
}

void setText(QLineEdit* e, const std::string& text)
{
    e->setText(qs(text));
    // Setting the text leaves the cursor at its end; moving it to the start shows the beginning of
    // a long value.
    e->setCursorPosition(0);
}

} // namespace

DocMetaDialog::DocMetaDialog(catalogue::Store& store, const DocumentEditRequest& request, bool readOnly,
                             QWidget* parent)
    : QDialog(parent), m_store(store), m_request(request), m_readOnly(readOnly)
{
    setObjectName("DocMetaFm");
    setWindowTitle("Document metadata");
    auto* outer = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("PageControl1");
    m_tabs->addTab(buildDescriptions(), "Descriptions");
    m_viewer = new HtmlView;
    m_viewer->setObjectName("Xmpviewer1");
    m_tabs->addTab(m_viewer, "Extended Metadata");
    m_pdfPage = new QWidget;
    m_pdfPage->setObjectName("PdfTabSheet");
    // The page gets an empty layout now, and showPdf() adds the view to it only when there is a
    // PDF to show.
    new QVBoxLayout(m_pdfPage);
    m_pdfPage->layout()->setContentsMargins(0, 0, 0, 0);
    m_tabs->addTab(m_pdfPage, "PDF");
    // Both tabs stay hidden until they have a use: showForm() reveals this one and showPdf() the
    // other.
    m_tabs->setTabVisible(XmpTab, false);
    m_tabs->setTabVisible(PdfTab, false);
    outer->addWidget(m_tabs, 1);
    outer->addWidget(buildReviewBar());
    outer->addWidget(buildButtons());
    resize(820, 720);

    // The document is opened after the widgets are built, because showOpening() writes straight
    // into them.
    const population::EditorOpening opening =
        population::openDocumentEditor(m_store, request.key, request.rootPath, request.settings.pdfViewer);
    showOpening(opening);
    // The tab needs all three: the viewer switched on in the settings, a PDF document, and its
    // file present.
    if (request.settings.pdfViewer && opening.isPdf && opening.fileExists) {
        showPdf(opening.filePath);
    }
    for (const std::string& notice : opening.notices) {
        prompts().showMessage(qs(notice));
    }
    // Opening may itself report changed metadata, which makes Save available before the user
    // types. This has to follow showOpening(), since setModified() does nothing while m_filling is
    // set.
    if (opening.modified) {
        setModified();
    }
}

DocMetaDialog::~DocMetaDialog() = default;

QWidget* DocMetaDialog::buildDescriptions()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    // Where the document lies: shown, never edited here.
    auto* where = new QGroupBox("Document");
    auto* grid = new QGridLayout(where);
    m_driveMap = lineEdit("DriveMap1", true);
    m_parentFolders = lineEdit("Parentfolders1", true);
    m_folder = lineEdit("Folder1", true);
    m_fileName = lineEdit("FileName1", true);
    m_fileDate = lineEdit("FileDate1", true);
    m_fileSize = lineEdit("FileSize1", true);
    m_fileSize->setAlignment(Qt::AlignRight);
    const std::pair<const char*, QLineEdit*> keys[] = {{"Drive map", m_driveMap}, {"Parent folders", m_parentFolders},
                                                       {"Folder", m_folder},      {"File name", m_fileName},
                                                       {"File date", m_fileDate}, {"File size", m_fileSize}};
    int i = 0;
    for (const auto& [caption, edit] : keys) {
        auto* label = new QLabel(caption);
        label->setBuddy(edit);
        // Two caption and field pairs share a row. File name, with i = 3, gets its label in row 1,
        // column 2 and its field in row 1, column 3.
        grid->addWidget(label, i / 2, (i % 2) * 2);
        grid->addWidget(edit, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    // Only the field columns 1 and 3 grow with the window; the captions keep their width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(where);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight);
    m_docType = new QComboBox;
    m_docType->setObjectName("DocType1");
    m_docType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_docType->setMinimumContentsLength(24);
    m_title = lineEdit("Title1");
    m_subject = lineEdit("Subject1");
    m_category = lineEdit("Category1");
    m_author = lineEdit("Author1");
    m_descWriter = lineEdit("DescWriter1");
    m_description = memoEdit("Description1", 5);
    m_keywords = memoEdit("Keywords1", 3);
    m_publisher = lineEdit("Publisher1");
    m_pages = new QSpinBox;
    m_pages->setObjectName("NoOfPages1");
    // The spin box clamps what it is given, so a page count outside this range is shown as the
    // nearest limit.
    m_pages->setRange(0, 9999999);
    m_pages->setGroupSeparatorShown(true);

    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(m_docType);
    typeRow->addStretch(1);
    typeRow->addWidget(new QLabel("No. of pages"));
    typeRow->addWidget(m_pages);
    form->addRow("Document type", typeRow);
    form->addRow("Title", m_title);
    form->addRow("Subject", m_subject);
    form->addRow("Category", m_category);
    form->addRow("Author", m_author);
    form->addRow("Description writer", m_descWriter);
    form->addRow("Publisher", m_publisher);
    form->addRow("Description", m_description);
    form->addRow("Keywords", m_keywords);
    // The description takes the room a large window gives; keywords stay a few lines.
    m_keywords->setMaximumHeight(m_keywords->fontMetrics().lineSpacing() * 5 + 12);
    layout->addLayout(form, 1);

    for (QLineEdit* e : {m_title, m_subject, m_category, m_author, m_descWriter, m_publisher}) {
        // Filling the fields from code fires this signal as well; setModified() sorts that case
        // out through m_filling.
        connect(e, &QLineEdit::textChanged, this, [this] { setModified(); });
        e->setReadOnly(m_readOnly);
    }
    for (QPlainTextEdit* e : {m_description, m_keywords}) {
        connect(e, &QPlainTextEdit::textChanged, this, [this] { setModified(); });
        e->setReadOnly(m_readOnly);
    }
    connect(m_pages, &QSpinBox::valueChanged, this, [this] { setModified(); });
    // Changing the type reads a form from the store and fills it, which can fail, so the handler
    // is guarded.
    connect(m_docType, &QComboBox::currentIndexChanged, this, [this] { runGuarded([this] { typeChanged(); }); });
    m_pages->setReadOnly(m_readOnly);
    // A combo box has no read-only mode, so it is disabled instead.
    m_docType->setEnabled(!m_readOnly);
    return page;
}

QWidget* DocMetaDialog::buildReviewBar()
{
    auto* bar = new QGroupBox("Review");
    bar->setObjectName("ReviewBar");
    auto* row = new QHBoxLayout(bar);
    m_checkedBy = lineEdit("CheckedBy1");
    m_status = lineEdit("Status1");
    m_dateChecked = new QDateTimeEdit;
    m_dateChecked->setObjectName("DateChecked1");
    m_dateChecked->setCalendarPopup(true);
    // Qt shows the special text only when the value equals the minimum, so the minimum has to be
    // kNoDate. The text is a single blank because an empty one would switch the feature off.
    m_dateChecked->setMinimumDateTime(kNoDate);
    m_dateChecked->setSpecialValueText(" ");
    m_dateChecked->setDisplayFormat("dd/MM/yyyy hh:mm");
    m_checked = new QPushButton("Checked");
    m_checked->setObjectName("CheckedBtn");
    m_rescan = new QPushButton("Rescan");
    m_rescan->setObjectName("RescanBtn");
    m_updateXmp = new QCheckBox("Update XMP");
    m_updateXmp->setObjectName("UpdateXmp1");
    // The box only displays the setting and stays disabled; save() reads m_request.updatePdfXmp,
    // not the box.
    m_updateXmp->setChecked(m_request.updatePdfXmp);
    m_updateXmp->setEnabled(false);

    auto labelled = [row](const char* caption, QWidget* w, int stretch) {
        auto* label = new QLabel(caption);
        label->setBuddy(w);
        row->addWidget(label);
        row->addWidget(w, stretch);
    };
    labelled("Checked by", m_checkedBy, 2);
    row->addWidget(m_checked);
    row->addWidget(m_rescan);
    labelled("Status", m_status, 2);
    labelled("Date checked", m_dateChecked, 0);
    row->addWidget(m_updateXmp);

    for (QLineEdit* e : {m_checkedBy, m_status}) {
        connect(e, &QLineEdit::textChanged, this, [this] { setModified(); });
        e->setReadOnly(m_readOnly);
    }
    connect(m_dateChecked, &QDateTimeEdit::dateTimeChanged, this, [this] { setModified(); });
    connect(m_checked, &QPushButton::clicked, this, [this] { markChecked("Checked"); });
    connect(m_rescan, &QPushButton::clicked, this, [this] { markChecked("Rescan"); });
    m_dateChecked->setReadOnly(m_readOnly);
    m_checked->setEnabled(!m_readOnly);
    m_rescan->setEnabled(!m_readOnly);
    return bar;
}

QWidget* DocMetaDialog::buildButtons()
{
    auto* row = new QDialogButtonBox;
    m_save = addRowButton(row, QDialogButtonBox::Save, "SaveBtn", "Save", "Save changes");
    m_discard = addRowButton(row, QDialogButtonBox::Discard, "DiscardBtn", m_readOnly ? "Close" : "Discard",
                             m_readOnly ? "Close" : "Discard changes");
    auto* help = addRowButton(row, QDialogButtonBox::Help, "HelpBtn", "Help", "Help");
    // Save stays disabled until setModified() records a first change.
    m_save->setEnabled(false);
    m_save->setVisible(!m_readOnly);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_discard, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { HelpWindow::showHelp(help::DocumentMetadata); });
    return row;
}

void DocMetaDialog::showOpening(const population::EditorOpening& opening)
{
    // Each setter below may fire a change signal. Until the flag drops at the end, typeChanged()
    // and setModified() return at once, so the form is built a single time and Save stays
    // disabled.
    m_filling = true;
    const catalogue::DocumentRecord& r = opening.record;
    const population::EditorFields& f = opening.metadata.fields;
    setText(m_driveMap, r.driveMap);
    setText(m_parentFolders, r.parentFolders);
    setText(m_folder, r.folder);
    setText(m_fileName, r.fileName);
    setText(m_fileDate, r.filedate.isZero() ? std::string() : formatDateTime("dd-mmm-yy hh:nn am/pm", r.filedate));
    setText(m_fileSize, str::formatThousands(r.fileSize));

    // The blank entry stands for a document without a type; empty names from the store are skipped
    // below so that it is not doubled.
    m_docType->addItem(QString());
    for (const std::string& type : m_store.typeNames(catalogue::TypeKind::Document)) {
        if (!type.empty()) {
            m_docType->addItem(qs(type));
        }
    }
    if (!f.documentType.empty() && m_docType->findText(qs(f.documentType)) < 0) {
        m_docType->addItem(qs(f.documentType)); // a type removed since: still shown
    }
    // An empty type finds the blank entry at index 0.
    m_docType->setCurrentIndex(m_docType->findText(qs(f.documentType)));
    setText(m_title, f.title);
    setText(m_subject, f.subject);
    setText(m_category, opening.metadata.category);
    setText(m_author, f.author);
    setText(m_descWriter, f.descriptionWriter);
    m_description->setPlainText(qs(f.description));
    m_keywords->setPlainText(qs(f.keywords));
    setText(m_publisher, f.publisher);
    m_pages->setValue(static_cast<int>(f.noOfPages));
    setText(m_checkedBy, f.checkedBy);
    setText(m_status, f.status);
    setDateChecked(f.dateChecked);
    // The packet must be in place before showForm(), which fills the form from it.
    m_xmp = f.xmpData;
    m_pdfPacket = opening.pdfPacket;
    m_isPdf = opening.isPdf;
    // The Rescan button is offered for PDF documents only.
    m_rescan->setVisible(m_isPdf);
    showForm(f.documentType);
    m_filling = false;
}

void DocMetaDialog::showPdf(const std::string& path)
{
    // The view only refers to the document, so the dialog owns it as its parent.
    m_pdfDocument = new QPdfDocument(this);
    m_pdfDocument->load(qs(path));
    auto* view = new QPdfView(m_pdfPage);
    view->setObjectName("PdfView1");
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view->setDocument(m_pdfDocument);
    m_pdfPage->layout()->addWidget(view);
    m_tabs->setTabVisible(PdfTab, true);
}

bool DocMetaDialog::pdfTabShown() const
{
    return m_tabs->isTabVisible(PdfTab);
}

void DocMetaDialog::showForm(const std::string& docType)
{
    // The old form is cleared first, so that a type without a form does not keep showing the
    // previous one.
    m_form.clear();
    m_viewer->clear();
    if (!docType.empty()) {
        std::string form = m_store.docTypeHtmlForm(docType);
        if (!form.empty()) {
            // Without a packet the form is loaded as the store holds it, with no values filled in.
            if (!m_xmp.empty()) {
                form = metadata::fillMetadataForm(m_xmp, form);
            }
            m_form = qs(form);
            m_viewer->loadHtml(m_form);
            m_viewer->setInputBlocked(m_readOnly);
        }
    }
    // The tab follows the type, not the form: a type that has no form still shows the tab, with an
    // empty viewer.
    m_tabs->setTabVisible(XmpTab, !docType.empty());
}

void DocMetaDialog::typeChanged()
{
    // Adding entries and selecting one in showOpening() also lands here; that method shows the
    // form itself when it is done.
    if (m_filling) {
        return;
    }
    // Repainting is held back so that the old form, the cleared viewer and the new form do not
    // flicker past.
    setUpdatesEnabled(false);
    // Old packets may hold control characters that XML does not allow; the new form could not be
    // filled from them.
    m_xmp = population::xmlSafeXmpText(m_xmp);
    showForm(toStd(m_docType->currentText()));
    setUpdatesEnabled(true);
    setModified();
}

void DocMetaDialog::markChecked(const QString& status)
{
    m_checkedBy->setText(qs(m_request.userId));
    // Only the day is recorded, so the picker shows 00:00 as the time.
    setDateChecked(DateTime::now().dateOnly());
    m_status->setText(status);
    // The setters signal only real changes. A second press on the same day may change nothing, yet
    // it still has to count as an edit.
    setModified();
}

void DocMetaDialog::setModified()
{
    // Values set while filling are not the user's edits, and a read-only dialog must never enable
    // Save.
    if (m_filling || m_readOnly) {
        return;
    }
    m_modified = true;
    m_save->setEnabled(true);
}

void DocMetaDialog::setDateChecked(const DateTime& d)
{
    m_dateChecked->setDateTime(toQt(d));
}

DateTime DocMetaDialog::dateChecked() const
{
    const QDateTime t = m_dateChecked->dateTime();
    // This undoes toQt(): the picker's blank value is stored as a zero date, not as a day in 1899.
    if (t == kNoDate) {
        return {};
    }
    return DateTime{
        t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(), t.time().second(), 0};
}

std::string DocMetaDialog::packetToStore()
{
    // A shown form may hold newer values than m_xmp, so the packet is built from both. Without a
    // form, m_xmp is passed on unchanged.
    return formShown() ? packetFromForm(*m_viewer, m_xmp) : m_xmp;
}

population::EditorMetadata DocMetaDialog::gathered()
{
    population::EditorMetadata m;
    population::EditorFields& f = m.fields;
    f.documentType = toStd(m_docType->currentText());
    f.title = toStd(m_title->text());
    f.subject = toStd(m_subject->text());
    f.author = toStd(m_author->text());
    f.descriptionWriter = toStd(m_descWriter->text());
    f.description = toStd(m_description->toPlainText());
    f.keywords = toStd(m_keywords->toPlainText());
    f.publisher = toStd(m_publisher->text());
    f.noOfPages = m_pages->value();
    f.checkedBy = toStd(m_checkedBy->text());
    f.dateChecked = dateChecked();
    f.status = toStd(m_status->text());
    // Reading the form happens here and may fail, which is why save() calls this method inside its
    // guard.
    f.xmpData = packetToStore();
    m.category = toStd(m_category->text());
    return m;
}

bool DocMetaDialog::save()
{
    if (m_readOnly) {
        return false;
    }
    population::EditorMetadata m;
    // Gathering and storing share one guard. If either fails, the dialog stays open with the
    // user's entries, and the PDF is not touched.
    const bool saved = runGuarded([&] {
        m = gathered();
        population::saveDocumentMetadata(m_store, m_request.key, m);
    });
    if (!saved) {
        return false;
    }
    // The packet is taken over only once the catalogue has accepted it.
    m_xmp = m.fields.xmpData;
    // The decision gets the packet found in the PDF at opening along with the new one, besides the
    // file name and the user's setting.
    if (population::shouldWritePdfXmp(m_request.key.fileName, m_request.updatePdfXmp, m_xmp, m_pdfPacket)) {
        const std::string path = catalogue::buildPath(m_request.rootPath, m_request.key.parentFolders,
                                                      m_request.key.folder, m_request.key.fileName);
        // The catalogue is already saved at this point, so an Error from writing the PDF is shown
        // to the user but undoes nothing, and the dialog still closes as accepted.
        try {
            population::writePdfXmp(path, m_xmp, population::reviewAttributes(m.fields));
        } catch (const Error& e) {
            prompts().showError(QString(kNotWrittenIntoPdf) + "\n" + e.what());
        }
    }
    accept();
    return true;
}

} // namespace kiv::gui
