#include "gui/folder_info_page.h"

#include "gui/navigator.h"
#include "gui/qt_strings.h"
#include "util/datetime.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace kiv::gui {

namespace {

template <typename T> T* child(QWidget* page, const char* name)
{
    auto* w = page->findChild<T*>(name);
    Q_ASSERT_X(w, "FolderInfoPage", name);
    return w;
}

// A plain combo box shows its text like a read-only text box, without a drop-down button.
constexpr const char* kComboStyle =
    "QComboBox[plain=\"true\"] { background: palette(base); border: 1px solid palette(mid); border-radius: 2px;"
    " padding: 1px 4px; }"
    "QComboBox[plain=\"true\"]::drop-down { width: 0px; border: none; }"
    "QComboBox[plain=\"true\"]::down-arrow { image: none; width: 0px; }";

} // namespace

FolderInfoPage::FolderInfoPage(QWidget* page, QObject* parent) : QObject(parent), m_page(page)
{
    m_drive = child<QComboBox>(page, "DriveEdit");
    m_folderType = child<QComboBox>(page, "FolderTypeEdit");
    m_date = child<QLineEdit>(page, "DateEdit");
    m_owner = child<QLineEdit>(page, "OwnerEdit");
    m_parentFolders = child<QComboBox>(page, "ParentFoldersEdit");
    m_folder = child<QComboBox>(page, "FolderEdit");
    m_title = child<QLineEdit>(page, "FolderTitleEdit");
    m_description = child<QPlainTextEdit>(page, "DescriptionEdit");
    m_keywords = child<QPlainTextEdit>(page, "KeywordsEdit");
    m_parentLabel = child<QLabel>(page, "ParentFoldersLabel");
    m_folderLabel = child<QLabel>(page, "FolderLabel");
    m_titleLabel = child<QLabel>(page, "FolderTitleLabel");
    // The short date pattern writes "/" for the locale's date separator.
    const Locale& locale = Locale::system();
    m_date->setPlaceholderText(qs(locale.shortDateFormat).replace('/', QChar(locale.dateSeparator)));

    for (QComboBox* combo : {m_drive, m_folderType, m_parentFolders, m_folder}) {
        combo->setStyleSheet(kComboStyle);
        combo->installEventFilter(this);
        combo->setInsertPolicy(QComboBox::NoInsert);
    }

    m_navigator = new Navigator(page);
    if (auto* grid = qobject_cast<QGridLayout*>(page->layout())) {
        grid->addWidget(m_navigator, grid->rowCount(), 0, 1, grid->columnCount());
    } else if (page->layout()) {
        page->layout()->addWidget(m_navigator);
    }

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
    setMode(FolderTableState::Closed);
}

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
    m_folderType->addItem(QString());
    for (const auto& t : folderTypes) {
        if (!t.empty()) {
            m_folderType->addItem(qs(t));
        }
    }
    setComboText(m_folderType, current);
    m_loading = false;
}

void FolderInfoPage::setParentFolderChoices(const QStringList& choices)
{
    m_loading = true;
    const QString text = m_parentFolders->currentText();
    m_parentFolders->clear();
    m_parentFolders->addItems(choices);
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
    for (QLineEdit* e : {m_date, m_owner, m_title, m_parentFolders->lineEdit(), m_folder->lineEdit()}) {
        e->setCursorPosition(0);
    }
    m_loading = false;
}

catalogue::FolderRecord FolderInfoPage::record() const
{
    catalogue::FolderRecord r;
    r.driveMap = m_drive->currentText().trimmed().toStdString();
    r.folderType = m_folderType->currentText().toStdString();
    const QString date = m_date->text().trimmed();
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

void FolderInfoPage::setDate(const DateTime& date)
{
    m_date->setText(date.isZero() ? QString() : qs(str::dateTimeToStrFmt("", date)));
}

void FolderInfoPage::setParentFolders(const QString& text)
{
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

void FolderInfoPage::setPlain(QComboBox* combo, bool plain)
{
    combo->setProperty("plain", plain);
    combo->style()->unpolish(combo);
    combo->style()->polish(combo);
    combo->update();
}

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

} // namespace kiv::gui
