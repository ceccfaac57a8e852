/*
 * Shows one folder record in a grid of fields and reads it back from them. Two members steer the
 * behaviour: m_mode decides which fields can be changed and which user changes are signalled, and
 * m_loading is set while the code itself writes to a combo box, so that such writes are not
 * reported as the user's. Locked combo boxes carry a "plain" property, which the style sheet uses
 * for their look and eventFilter uses to swallow the input that would change them. The choice
 * setters may be called at any time, since they restore the text shown before.
 */
#include "gui/folder_info_page.h"

#include "gui/navigator.h"
#include "gui/qt_strings.h"
#include "util/datetime.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace kiv::gui {

namespace {

QLabel* makeLabel(const QString& text, const QString& name)
{
    auto* l = new QLabel(text);
    l->setObjectName(name);
    return l;
}

QComboBox* makeCombo(const QString& name, bool editable)
{
    auto* c = new QComboBox;
    c->setObjectName(name);
    c->setEditable(editable);
    c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return c;
}

QLineEdit* makeLine(const QString& name)
{
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

// With setTabChangesFocus, Tab leaves the memo instead of typing a tab, so the keyboard can walk
// through all the fields.
QPlainTextEdit* makeMemo(const QString& name)
{
    auto* e = new QPlainTextEdit;
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setTabChangesFocus(true);
    e->setMinimumHeight(48);
    return e;
}

// A plain combo box shows its text like a read-only text box, without a drop-down button.
constexpr const char* kComboStyle =
    "QComboBox[plain=\"true\"] { background: palette(base); border: 1px solid palette(mid); border-radius: 2px;"
    " padding: 1px 4px; }"
    "QComboBox[plain=\"true\"]::drop-down { width: 0px; border: none; }"
    "QComboBox[plain=\"true\"]::down-arrow { image: none; width: 0px; }";

} // namespace

// Columns 0 and 2 hold captions, columns 1 and 3 fields. Extra width is shared 1 to 2 between the
// field columns, and extra height goes to row 4 with the two memos.
void FolderInfoPage::buildFields(QAction* today)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(5);

    m_drive = makeCombo("DriveEdit", false);
    m_folderType = makeCombo("FolderTypeEdit", false);
    m_date = makeLine("DateEdit");
    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(4);
    dateRow->addWidget(m_date, 1);
    if (today) {
        auto* todayButton = new QToolButton;
        todayButton->setObjectName("TodayButton");
        todayButton->setDefaultAction(today);
        // A tool button does not follow its action's visibility by itself.
        connect(today, &QAction::changed, todayButton,
                [today, todayButton] { todayButton->setVisible(today->isVisible()); });
        dateRow->addWidget(todayButton);
    }
    m_owner = makeLine("OwnerEdit");
    m_parentFolders = makeCombo("ParentFoldersEdit", true);
    m_folder = makeCombo("FolderEdit", true);
    m_title = makeLine("FolderTitleEdit");
    m_description = makeMemo("DescriptionEdit");
    m_keywords = makeMemo("KeywordsEdit");
    m_parentLabel = makeLabel("Parent folders", "ParentFoldersLabel");
    m_folderLabel = makeLabel("Folder", "FolderLabel");
    m_titleLabel = makeLabel("Folder title", "FolderTitleLabel");

    grid->addWidget(makeLabel("Drive", "DriveLabel"), 0, 0);
    grid->addWidget(m_drive, 0, 1);
    grid->addWidget(makeLabel("Folder type", "FolderTypeLabel"), 1, 0);
    grid->addWidget(m_folderType, 1, 1);
    grid->addWidget(makeLabel("Date", "DateLabel"), 2, 0);
    grid->addLayout(dateRow, 2, 1);
    grid->addWidget(makeLabel("Owner", "OwnerLabel"), 3, 0);
    grid->addWidget(m_owner, 3, 1);

    grid->addWidget(m_parentLabel, 0, 2);
    grid->addWidget(m_parentFolders, 0, 3);
    grid->addWidget(m_folderLabel, 1, 2);
    grid->addWidget(m_folder, 1, 3);
    grid->addWidget(m_titleLabel, 2, 2);
    grid->addWidget(m_title, 2, 3);

    auto* description = makeLabel("Description", "DescriptionLabel");
    auto* keywords = makeLabel("Keywords", "KeywordsLabel");
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    keywords->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(description, 4, 0);
    grid->addWidget(m_description, 4, 1);
    grid->addWidget(keywords, 4, 2);
    grid->addWidget(m_keywords, 4, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 2);
    grid->setRowStretch(4, 1);

    m_navigator = new Navigator(this);
    // Rows 0 to 4 are in use by now, so rowCount() is 5 and the navigator gets a row of its own
    // below them, across all four columns. This must therefore stay after the other widgets are
    // added.
    grid->addWidget(m_navigator, grid->rowCount(), 0, 1, grid->columnCount());
}

FolderInfoPage::FolderInfoPage(QAction* today, QWidget* parent) : QWidget(parent)
{
    setObjectName("FolderInfoPage");
    buildFields(today);
    // The short date pattern writes "/" for the locale's date separator.
    const Locale& locale = Locale::system();
    // With "." as the separator, a pattern dd/mm/yyyy is shown as dd.mm.yyyy.
    m_date->setPlaceholderText(qs(locale.shortDateFormat).replace('/', QChar(locale.dateSeparator)));

    for (QComboBox* combo : {m_drive, m_folderType, m_parentFolders, m_folder}) {
        combo->setStyleSheet(kComboStyle);
        combo->installEventFilter(this);
        // Otherwise pressing Enter in an editable combo box would add the typed text to its
        // choices.
        combo->setInsertPolicy(QComboBox::NoInsert);
    }

    // currentTextChanged is also emitted when the code changes the text, so m_loading is what
    // tells the user's changes apart. The type may change in Edit and Insert; the three key fields
    // below report in Insert only.
    connect(m_folderType, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!m_loading && (m_mode == FolderTableState::Edit || m_mode == FolderTableState::Insert)) {
            emit folderTypeChanged(text);
        }
    });
    connect(m_drive, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!m_loading && m_mode == FolderTableState::Insert) {
            emit driveMapChosen(text);
        }
    });
    connect(m_parentFolders, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!m_loading && m_mode == FolderTableState::Insert) {
            emit parentFoldersChanged(text);
        }
    });
    connect(m_folder, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!m_loading && m_mode == FolderTableState::Insert) {
            emit folderChanged(text);
        }
    });
    // Comes last because it touches nearly every field and sets the "plain" property that the
    // style sheet and eventFilter read.
    setMode(FolderTableState::Closed);
}

// An editable box takes any text. A list box selects the matching entry regardless of case, so
// "letter" selects "Letter"; an empty text without an empty entry gives index -1, which shows
// nothing. It does not set m_loading, so the callers do that around it.
void FolderInfoPage::setComboText(QComboBox* combo, const QString& text)
{
    if (combo->isEditable()) {
        combo->setEditText(text);
        return;
    }
    int index = combo->findText(text, Qt::MatchFixedString);
    if (index < 0 && !text.isEmpty()) {
        // A value that is not among the choices (a type since removed) is still shown.
        combo->addItem(text);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}

// clear() and the first addItem both change the current text, which would emit driveMapChosen
// while inserting if m_loading were not set. The first item added to an empty box also becomes
// current, so the former text has to be put back after the loop; if it is no longer offered,
// setComboText appends it.
void FolderInfoPage::setDriveMapChoices(const std::vector<std::string>& driveMaps)
{
    m_loading = true;
    const QString current = m_drive->currentText();
    m_drive->clear();
    for (const auto& d : driveMaps) {
        m_drive->addItem(qs(d));
    }
    setComboText(m_drive, current);
    m_loading = false;
}

void FolderInfoPage::setFolderTypeChoices(const std::vector<std::string>& folderTypes)
{
    m_loading = true;
    const QString current = m_folderType->currentText();
    m_folderType->clear();
    // This entry stands for a folder without a type. Empty names in the input are skipped below so
    // that it appears once.
    m_folderType->addItem(QString());
    for (const auto& t : folderTypes) {
        if (!t.empty()) {
            m_folderType->addItem(qs(t));
        }
    }
    setComboText(m_folderType, current);
    m_loading = false;
}

// The list also holds a type that setComboText appended because a record used it.
QStringList FolderInfoPage::folderTypeChoices() const
{
    QStringList list;
    for (int i = 0; i < m_folderType->count(); ++i) {
        list << m_folderType->itemText(i);
    }
    return list;
}

void FolderInfoPage::setParentFolderChoices(const QStringList& choices)
{
    m_loading = true;
    const QString text = m_parentFolders->currentText();
    m_parentFolders->clear();
    m_parentFolders->addItems(choices);
    // Filling the emptied box puts its first choice into the edit field, so what the user had
    // typed is written back afterwards.
    m_parentFolders->setEditText(text);
    m_loading = false;
}

void FolderInfoPage::setFolderChoices(const QStringList& choices)
{
    m_loading = true;
    const QString text = m_folder->currentText();
    m_folder->clear();
    m_folder->addItems(choices);
    m_folder->setEditText(text);
    m_loading = false;
}

// A null record is replaced by a default-made one, so closing the table takes the same path and
// overwrites every field. m_loading stays set throughout because four of the fields are combo
// boxes whose changes would otherwise be signalled.
void FolderInfoPage::showRecord(const catalogue::FolderRecord* record)
{
    m_loading = true;
    const catalogue::FolderRecord empty;
    const catalogue::FolderRecord& r = record ? *record : empty;
    setComboText(m_drive, qs(r.driveMap));
    setComboText(m_folderType, qs(r.folderType));
    m_date->setText(r.date.isZero() ? QString() : qs(str::dateTimeToStrFmt("", r.date)));
    m_owner->setText(qs(r.owner));
    m_parentFolders->setEditText(qs(r.parentFolders));
    m_folder->setEditText(qs(r.folder));
    m_title->setText(qs(r.folderTitle));
    m_description->setPlainText(qs(r.description));
    m_keywords->setPlainText(qs(r.keywords));
    // Setting a text leaves the cursor at its end, so a long value would show its tail; position 0
    // shows its beginning.
    for (QLineEdit* e : {m_date, m_owner, m_title, m_parentFolders->lineEdit(), m_folder->lineEdit()}) {
        e->setCursorPosition(0);
    }
    m_loading = false;
}

// Builds a new record from the fields alone, whatever the mode. The drive map, the date and the
// key parts are trimmed; the other texts are taken exactly as typed.
catalogue::FolderRecord FolderInfoPage::record() const
{
    catalogue::FolderRecord r;
    r.driveMap = m_drive->currentText().trimmed().toStdString();
    r.folderType = m_folderType->currentText().toStdString();
    const QString date = m_date->text().trimmed();
    // An empty field is not parsed, so it raises no error and the record keeps its default date.
    if (!date.isEmpty()) {
        r.date = str::strToDateTimeVar(date.toStdString());
    }
    r.owner = m_owner->text().toStdString();
    // Typed key parts may use "/" between folder names; the catalogue keeps "\".
    auto key = [](const QString& text) {
        QString t = text.trimmed();
        t.replace('/', '\\');
        while (t.startsWith('\\')) {
            t.remove(0, 1);
        }
        while (t.endsWith('\\')) {
            t.chop(1);
        }
        return t.toStdString();
    };
    r.parentFolders = key(m_parentFolders->currentText());
    r.folder = key(m_folder->currentText());
    r.folderTitle = m_title->text().toStdString();
    r.description = m_description->toPlainText().toStdString();
    r.keywords = m_keywords->toPlainText().toStdString();
    return r;
}

QString FolderInfoPage::folderType() const
{
    return m_folderType->currentText();
}

// Needs no m_loading, since the page connects no signal of the date field.
void FolderInfoPage::setDate(const DateTime& date)
{
    m_date->setText(date.isZero() ? QString() : qs(str::dateTimeToStrFmt("", date)));
}

void FolderInfoPage::setParentFolders(const QString& text)
{
    // Keeps a text set by the program from coming back to it as parentFoldersChanged.
    m_loading = true;
    m_parentFolders->setEditText(text);
    m_loading = false;
}

void FolderInfoPage::setFolder(const QString& text)
{
    m_loading = true;
    m_folder->setEditText(text);
    m_loading = false;
}

// Qt evaluates a property selector when the widget is polished, so a changed property shows only
// after unpolish and polish.
void FolderInfoPage::setPlain(QComboBox* combo, bool plain)
{
    combo->setProperty("plain", plain);
    combo->style()->unpolish(combo);
    combo->style()->polish(combo);
    combo->update();
}

// In Edit the drive, parent folders and folder stay locked, because they form the record's key;
// the type and the remaining fields open up. Insert opens everything, and any other state locks
// everything. The list boxes are locked through setPlain alone, as they have no line edit to make
// read-only.
void FolderInfoPage::setMode(FolderTableState state)
{
    m_mode = state;
    const bool editing = state == FolderTableState::Edit || state == FolderTableState::Insert;
    const bool inserting = state == FolderTableState::Insert;
    setPlain(m_drive, !inserting);
    setPlain(m_folderType, !editing);
    setPlain(m_parentFolders, !inserting);
    setPlain(m_folder, !inserting);
    m_parentFolders->lineEdit()->setReadOnly(!inserting);
    m_folder->lineEdit()->setReadOnly(!inserting);
    for (QLineEdit* e : {m_date, m_owner, m_title}) {
        e->setReadOnly(!editing);
    }
    m_description->setReadOnly(!editing);
    m_keywords->setReadOnly(!editing);
}

void FolderInfoPage::resetLabels()
{
    m_parentLabel->setText("Parent folders");
    m_folderLabel->setText("Folder");
    m_titleLabel->setText("Folder title");
}

// Returning true swallows the event before the combo box sees it. Boxes that are not plain, and
// events not listed here, pass through unchanged.
bool FolderInfoPage::eventFilter(QObject* watched, QEvent* event)
{
    auto* combo = qobject_cast<QComboBox*>(watched);
    if (combo && combo->property("plain").toBool()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            // A plain field does not drop down (its line edit, when it has one, gets its own clicks).
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // A plain list field changes with no key: typing a letter would pick another entry by
            // keyboard search. Tab and Backtab still move on.
            if (!combo->isEditable() && key != Qt::Key_Tab && key != Qt::Key_Backtab) {
                return true;
            }
            // Among the keys that reach this point, these would step through the list or open it,
            // even in an editable box whose line edit is read-only. Other keys go on to the line
            // edit, so its text can still be selected and copied.
            if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_F4 || key == Qt::Key_PageUp ||
                key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End ||
                (!combo->isEditable() && key == Qt::Key_Space)) {
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Changes typing only: the drop-down lists and the "plain" look stay as they were. setMode sets
// the same two flags again, so a call made before it has no lasting effect.
void FolderInfoPage::setKeyFieldsTyped(bool typed)
{
    m_parentFolders->lineEdit()->setReadOnly(!typed);
    m_folder->lineEdit()->setReadOnly(!typed);
}

} // namespace kiv::gui
