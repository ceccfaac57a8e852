/*
 * Builds the criteria fields beside a folder type's form and turns them into
 * search::FolderCriteria and back. The choices depend on each other: a drive refills the parent
 * folders and folder types, and a folder type decides whether the form is loaded or hidden. Edits
 * to the fields are gathered in changed(), which also retests whether the fields make a search
 * that can be saved. criteria() adds the form's lines to what fieldCriteria() reads, and
 * setCriteria() goes the other way, drive first.
 */
#include "gui/folder_search_criteria.h"

#include "gui/criteria_fill.h"
#include "gui/date_search_dialog.h"
#include "gui/error_handler.h"
#include "gui/form_packet.h"
#include "gui/html_view.h"
#include "gui/qt_strings.h"
#include "gui/save_search_prompt.h"
#include "gui/tool_buttons.h"
#include "search/criteria_lists.h"
#include "search/display.h"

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

// The fields keep this width; the rest of the page belongs to the folder type's form.
constexpr int kFieldsWidth = 400;
constexpr int kMemoHeight = 64;

// The width follows a 16-character minimum instead of the longest entry, so a long parent path
// cannot push the box past the fixed column.
QComboBox* choiceBox(const char* name)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(16);
    return box;
}

QLineEdit* lineEdit(const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setClearButtonEnabled(true);
    return edit;
}

QPlainTextEdit* memo(const char* name)
{
    auto* edit = new QPlainTextEdit;
    edit->setObjectName(name);
    edit->setTabChangesFocus(true);
    edit->setFixedHeight(kMemoHeight);
    return edit;
}

} // namespace

FolderCriteriaPage::FolderCriteriaPage(const catalogue::Store& catalogue, QWidget* parent)
    : QWidget(parent), m_catalogue(catalogue), m_drive(choiceBox("DriveMap2")),
      m_parentFolders(choiceBox("ParentFolders2")), m_folderType(choiceBox("FolderType2")),
      m_owner(choiceBox("Owner2")), m_folder(lineEdit("Folder2")), m_title(lineEdit("FolderTitle2")),
      m_description(memo("FolderDesc2")), m_keywords(memo("FolderKeywords2")), m_date(lineEdit("Date2")),
      m_dateButton(new QToolButton), m_form(new HtmlView)
{
    setObjectName("MetaTabSheet");
    m_form->setObjectName("HTMLViewer1");
    // Hidden explicitly, since formShown() reads this flag and no folder type is chosen yet.
    m_form->hide();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(buildFields());
    layout->addWidget(m_form, 1);
    layout->addStretch(0);

    // textActivated comes only from the user's choice, so the setCurrentText calls in chooseDrive
    // and chooseFolderType do not call these slots again.
    connect(m_drive, &QComboBox::textActivated, this,
            [this](const QString& d) { runGuarded([this, d] { chooseDrive(d); }); });
    connect(m_folderType, &QComboBox::textActivated, this,
            [this](const QString& t) { runGuarded([this, t] { chooseFolderType(t); }); });
    connect(m_dateButton, &QToolButton::clicked, this, guarded([this] { askDate(); }));
    for (QLineEdit* edit : {m_folder, m_title, m_date}) {
        connect(edit, &QLineEdit::returnPressed, this, &FolderCriteriaPage::searchRequested);
    }
    watchChanges();
    // No change has been signalled yet, so the button's first state is set here; buildFields()
    // must have made m_save by now.
    updateSave();
}

void FolderCriteriaPage::watchChanges()
{
    // currentIndexChanged, unlike textActivated, also reports choices made by code, so setCriteria
    // reaches changed() too.
    for (QComboBox* box : {m_drive, m_parentFolders, m_folderType, m_owner}) {
        connect(box, &QComboBox::currentIndexChanged, this, &FolderCriteriaPage::changed);
    }
    for (QLineEdit* edit : {m_folder, m_title, m_date}) {
        connect(edit, &QLineEdit::textChanged, this, &FolderCriteriaPage::changed);
    }
    for (QPlainTextEdit* edit : {m_description, m_keywords}) {
        connect(edit, &QPlainTextEdit::textChanged, this, &FolderCriteriaPage::changed);
    }
    connect(this, &FolderCriteriaPage::changed, this, &FolderCriteriaPage::updateSave);
}

QWidget* FolderCriteriaPage::buildFields()
{
    m_date->setReadOnly(true);
    m_date->setPlaceholderText("Click … to choose dates");
    m_dateButton->setObjectName("DateBtn");
    m_dateButton->setText("…");
    m_dateButton->setToolTip("Choose the dates to search");

    auto* dateRow = new QHBoxLayout;
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->addWidget(m_date, 1);
    dateRow->addWidget(m_dateButton);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow("Drive", m_drive);
    form->addRow("Parent folders", m_parentFolders);
    form->addRow("Folder type", m_folderType);
    form->addRow("Folder", m_folder);
    form->addRow("Owner", m_owner);
    form->addRow("Folder Title", m_title);
    form->addRow("Description", m_description);
    form->addRow("Keywords", m_keywords);
    form->addRow("Date", dateRow);

    auto* search = new QPushButton("Search");
    search->setObjectName("SearchBtn");
    search->setIcon(themedIcon(this, "edit-find", QStyle::SP_FileDialogContentsView));
    connect(search, &QPushButton::clicked, this, &FolderCriteriaPage::searchRequested);
    m_save = makeSaveSearchButton("Save these criteria under a name, for every workstation");
    m_save->setIcon(themedIcon(this, "document-save", QStyle::SP_DialogSaveButton));
    connect(m_save, &QPushButton::clicked, this, &FolderCriteriaPage::saveRequested);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_save);
    buttonRow->addWidget(search);

    auto* fields = new QWidget;
    fields->setFixedWidth(kFieldsWidth);
    auto* column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(form);
    column->addLayout(buttonRow);
    column->addStretch(1);
    return fields;
}

void FolderCriteriaPage::setChoices(QComboBox* box, const std::vector<std::string>& choices)
{
    // Refilling would otherwise emit changed() when clear() and the first addItem move the current
    // index. Adding to an empty box makes its first entry current, so the earlier choice is
    // dropped.
    const QSignalBlocker block(box);
    box->clear();
    for (const std::string& choice : choices) {
        box->addItem(qs(choice));
    }
}

void FolderCriteriaPage::fillChoices()
{
    setChoices(m_drive, search::driveChoices(m_catalogue));
    setChoices(m_folderType, search::folderTypeChoices(m_catalogue));
    setChoices(m_owner, search::ownerChoices(m_catalogue));
}

// Refills the two lists that depend on the drive, dropping the choices made in them.
void FolderCriteriaPage::chooseDrive(const QString& driveMap)
{
    m_drive->setCurrentText(driveMap);
    {
        // Shown with "/" between names; the item keeps the catalogue's value. None is chosen at first.
        const QSignalBlocker block(m_parentFolders);
        m_parentFolders->clear();
        for (const std::string& parent : search::parentFolderChoices(m_catalogue, toStd(driveMap))) {
            m_parentFolders->addItem(qs(search::shownPath(parent)), qs(parent));
        }
        // The first item added became current by itself; -1 undoes that, and fieldCriteria() then
        // reads an empty parent path.
        m_parentFolders->setCurrentIndex(-1);
    }
    setChoices(m_folderType, search::folderTypeChoicesOfDrive(m_catalogue, toStd(driveMap)));
    // The list was refilled with signals blocked, so the form is brought in line with the new
    // current type by hand.
    chooseFolderType(m_folderType->currentText());
}

void FolderCriteriaPage::chooseFolderType(const QString& folderType)
{
    m_folderType->setCurrentText(folderType);
    setUpdatesEnabled(false);
    const std::string form = folderType.isEmpty() ? std::string() : m_catalogue.folderTypeHtmlForm(toStd(folderType));
    if (form.empty()) {
        m_form->clear();
        m_form->hide();
    } else {
        m_form->show();
        m_form->loadHtmlAndWait(qs(form));
    }
    setUpdatesEnabled(true);
}

void FolderCriteriaPage::askDate()
{
    if (const std::optional<std::string> criterion = askDateCriterion(this)) {
        m_date->setText(qs(*criterion));
        m_date->setReadOnly(false); // taken once: it may now be changed or cleared by hand
    }
}

bool FolderCriteriaPage::formShown() const
{
    // isVisible() would be false whenever the page itself is not on screen, for example behind
    // another tab; isHidden() tells only whether the form was hidden explicitly.
    return !m_form->isHidden();
}

void FolderCriteriaPage::setSaveOffered(bool offered)
{
    m_save->setVisible(offered);
}

bool FolderCriteriaPage::saveEnabled() const
{
    return m_save->isEnabled();
}

void FolderCriteriaPage::updateSave()
{
    // The search is built only to see whether the core accepts it, and is then discarded.
    // fieldCriteria() is used because this runs at every keystroke and reading the form would wait
    // for its page.
    m_save->setEnabled(coreAccepts([this] { search::folderMetadataSearch(fieldCriteria()); }));
}

bool FolderCriteriaPage::setCriteria(const search::FolderCriteria& c)
{
    chooseListed(m_drive, qs(c.driveMap));
    // Must come before the parent folders and folder type are set, because it refills both lists
    // and would wipe them.
    chooseDrive(qs(c.driveMap));
    // A path missing from the drive's list is added with its catalogue value as data, so findData
    // below finds it.
    if (!c.parentFolders.empty() && m_parentFolders->findData(qs(c.parentFolders)) < 0) {
        m_parentFolders->addItem(qs(search::shownPath(c.parentFolders)), qs(c.parentFolders));
    }
    m_parentFolders->setCurrentIndex(c.parentFolders.empty() ? -1 : m_parentFolders->findData(qs(c.parentFolders)));
    chooseListed(m_folderType, qs(c.folderType));
    chooseFolderType(qs(c.folderType));
    chooseListed(m_owner, qs(c.owner));
    m_folder->setText(qs(c.folder));
    m_title->setText(qs(c.folderTitle));
    m_description->setPlainText(qs(c.description));
    m_keywords->setPlainText(qs(c.keywords));
    m_date->setText(qs(c.date));
    m_date->setReadOnly(c.date.empty()); // a date taken may be changed by hand, as after askDate
    // True needs both sides to agree. Criteria with a form whose type has none now give !true, so
    // false; a form shown now for criteria without one also gives false, and fillSearchForm is not
    // called.
    if (!formShown()) {
        return !c.formShown;
    }
    return c.formShown && fillSearchForm(*m_form, c.formLines);
}

search::FolderCriteria FolderCriteriaPage::fieldCriteria() const
{
    search::FolderCriteria c;
    c.driveMap = toStd(m_drive->currentText());
    // The item's data holds the catalogue's value; the text shown has been rewritten by shownPath.
    // With index -1 the data is invalid and reads as an empty string.
    c.parentFolders = toStd(m_parentFolders->currentData().toString());
    c.folderType = toStd(m_folderType->currentText());
    c.folder = toStd(m_folder->text());
    c.owner = toStd(m_owner->currentText());
    c.folderTitle = toStd(m_title->text());
    c.description = toStd(m_description->toPlainText());
    c.keywords = toStd(m_keywords->toPlainText());
    c.date = toStd(m_date->text());
    return c;
}

search::FolderCriteria FolderCriteriaPage::criteria() const
{
    search::FolderCriteria c = fieldCriteria();
    c.formShown = formShown();
    if (c.formShown) {
        c.formLines = searchFormLines(*m_form);
    }
    return c;
}

} // namespace kiv::gui
