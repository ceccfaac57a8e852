/*
 * Builds a scrollable form from one catalogue record. The constructor does all the work: two local
 * helpers append a row each, one for single-line values and one for longer texts, and the rows
 * appear in the order of the calls. The texts are copied into the widgets while the constructor
 * runs, so the record need not outlive it.
 */
#include "gui/document_record_dialog.h"

#include "catalogue/drive_maps.h"
#include "gui/qt_strings.h"
#include "util/datetime.h"
#include "util/strings.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kiv::gui {

namespace {

QString dateText(const DateTime& d)
{
    // A zero date stands for no date and gives an empty field instead of a formatted one.
    return d.isZero() ? QString() : qs(str::dateTimeToStrFmt("", d));
}

} // namespace

DocumentRecordDialog::DocumentRecordDialog(const catalogue::DocumentRecord& r, QWidget* parent) : QDialog(parent)
{
    setObjectName("DocumentRecordDialog");
    setWindowTitle("Document properties - " + qs(r.fileName));
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent, because setWidget below hands it to the scroll area, which then owns
    // and deletes it.
    auto* body = new QWidget;
    auto* form = new QFormLayout(body);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);

    auto line = [form](const QString& label, const QString& text, const QString& name) {
        auto* e = new QLineEdit(text);
        e->setObjectName(name);
        e->setReadOnly(true);
        // Back to the start, so a text longer than its field shows its beginning rather than its
        // end.
        e->setCursorPosition(0);
        form->addRow(label, e);
    };
    auto memo = [form](const QString& label, const QString& text, const QString& name, int height) {
        auto* e = new QPlainTextEdit(text);
        e->setObjectName(name);
        e->setReadOnly(true);
        e->setMinimumHeight(height);
        // Tab moves on to the next field, so the keyboard does not get stuck in a memo.
        e->setTabChangesFocus(true);
        form->addRow(label, e);
    };
    // The last part of the key, the file name, stays empty, so the path ends at the folder.
    const std::string folder = catalogue::keyPath({r.driveMap, r.parentFolders, r.folder, {}});
    line("Folder", qs(catalogue::displayPath(folder)), "FolderField");
    line("File name", qs(r.fileName), "FileNameField");
    line("Document type", qs(r.documentType), "DocumentTypeField");
    line("Title", qs(r.title), "TitleField");
    line("Author", qs(r.author), "AuthorField");
    line("Subject", qs(r.subject), "SubjectField");
    line("Category", qs(r.category), "CategoryField");
    line("Publisher", qs(r.publisher), "PublisherField");
    line("File date", dateText(r.filedate), "FiledateField");
    line("File size", qs(str::formatThousands(r.fileSize)), "FileSizeField");
    line("Pages", QString::number(r.noOfPages), "NoOfPagesField");
    line("Status", qs(r.status), "StatusField");
    line("Checked by", qs(r.checkedBy), "CheckedByField");
    line("Date checked", dateText(r.dateChecked), "DateCheckedField");
    line("Description writer", qs(r.descriptionWriter), "DescriptionWriterField");
    memo("Description", qs(r.description), "DescriptionField", 60);
    memo("Keywords", qs(r.keywords), "KeywordsField", 40);
    memo("Annotation", qs(r.annotation), "AnnotationField", 60);
    memo("XMP data", qs(r.xmpData), "XmpDataField", 90);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the box reports it as rejected and not as accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    resize(640, 760);
}

} // namespace kiv::gui
