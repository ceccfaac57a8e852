/*
 * Shows a catalogue's activity logs by name beside the text of the current one, and deletes the
 * chosen ones. The constructor builds the widgets and connects them; the first read of the
 * catalogue happens when the dialog is shown. From then on the list widget is the shared state:
 * its current item decides which log is read, its selected items decide which logs are deleted.
 * Rebuilding the list is kept silent, so the methods that rebuild it also bring the text up to
 * date themselves.
 */
#include "gui/activity_log_dialog.h"

#include "catalogue/activity_log.h"
#include "gui/error_handler.h"
#include "gui/help_window.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "gui/tool_buttons.h"
#include "util/help.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kiv::gui {

ActivityLogDialog::ActivityLogDialog(catalogue::Store& catalogue, QWidget* parent)
    : QDialog(parent), m_catalogue(catalogue), m_files(new QListWidget), m_text(new QPlainTextEdit)
{
    setObjectName("ActivityLogFm");
    setWindowTitle("KIV Robot activity log");
    setModal(true);
    installHelpKey(this, help::ActivityLog);

    auto* bar = makeDialogToolBar(this);
    auto* refreshButton =
        addToolButton(bar, "RefreshBtn", "Refresh", themedIcon(this, "view-refresh", QStyle::SP_BrowserReload),
                      "Refresh from activity log file");
    m_delete = addToolButton(bar, "DeleteBtn", "Delete", themedIcon(this, "edit-delete", QStyle::SP_TrashIcon),
                             "Delete activity log file");
    bar->addSeparator();
    auto* closeButton = addToolButton(bar, "CloseBtn", "Close",
                                      themedIcon(this, "window-close", QStyle::SP_DialogCloseButton), "Close");
    connect(refreshButton, &QToolButton::clicked, this, guarded([this] { refresh(); }));
    connect(m_delete, &QToolButton::clicked, this, guarded([this] { deleteSelected(); }));
    connect(closeButton, &QToolButton::clicked, this, &QDialog::accept);

    m_files->setObjectName("FileList1");
    m_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(m_files, &QListWidget::itemClicked, this, guarded([this] { showSelected(); }));
    // Both signals are needed: this one follows moves by keyboard or code, itemClicked also
    // follows a Ctrl+click that merely selects or deselects the current row.
    connect(m_files, &QListWidget::currentRowChanged, this, guarded([this] { showSelected(); }));

    m_text->setObjectName("LogText");
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(m_files);
    splitter->addWidget(m_text);
    splitter->setStretchFactor(0, 0);
    // Extra width goes to the text, the list keeps its own.
    splitter->setStretchFactor(1, 1);
    // Wide enough for a pass's end line, the longest line the robot writes, where the screen allows.
    const int textWidth =
        QFontMetrics(m_text->font())
            .horizontalAdvance("2000-01-01 00:00:00: Pass ended (with problems): 999 added, 999 changed, 999 "
                               "rescan, 999 vanished, 999 problems") +
        40;
    const int filesWidth = 200;
    int width = filesWidth + textWidth + 20;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // An available width of 1000 caps the dialog at 900.
        width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    }
    splitter->setSizes({filesWidth, width - filesWidth});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);
    // The minimum of 780 is applied last and wins over the screen limit: an available width of 800
    // gives 720 above, yet the dialog opens at 780.
    resize(std::max(width, 780), 460);
}

void ActivityLogDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    runGuarded([this] {
        refresh();
        // The latest day is shown to begin with.
        if (!m_shown && m_files->count() > 0) {
            // Changing the row emits currentRowChanged, which loads the text through
            // showSelected().
            m_files->setCurrentRow(m_files->count() - 1);
        }
        // Later shows keep the row that readFolder() found again by name.
        m_shown = true;
    });
}

void ActivityLogDialog::readFolder()
{
    // The name is copied because clear() deletes the items.
    const QString selected = m_files->currentItem() ? m_files->currentItem()->text() : QString();
    // Without the block, clearing the list and restoring the row would each run showSelected().
    const QSignalBlocker block(m_files);
    m_files->clear();
    for (const auto& name : m_catalogue.activityLogNames()) {
        m_files->addItem(qs(name));
    }
    const auto again = m_files->findItems(selected, Qt::MatchExactly);
    if (!selected.isEmpty() && !again.isEmpty()) {
        m_files->setCurrentItem(again.first());
    }
    // Depends on logs being listed, not selected; deleteSelected() handles an empty selection
    // itself.
    m_delete->setEnabled(m_files->count() > 0);
}

void ActivityLogDialog::refresh()
{
    readFolder();
    m_text->clear();
    // Called directly, since readFolder() restores the row with signals blocked.
    showSelected();
}

void ActivityLogDialog::showSelected()
{
    m_text->clear();
    QListWidgetItem* item = m_files->currentItem();
    // In extended selection the current item can be deselected; the text then stays empty.
    if (!item || !item->isSelected()) {
        return;
    }
    QString text;
    for (const auto& line : catalogue::logLines(m_catalogue.activityLogText(item->text().toStdString()))) {
        text += qs(line) + '\n';
    }
    m_text->setPlainText(text);
}

void ActivityLogDialog::deleteSelected()
{
    const QList<QListWidgetItem*> selected = m_files->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    // Names are kept instead of items, so the deletion does not depend on list items still
    // existing after the question.
    QStringList names;
    for (QListWidgetItem* item : selected) {
        names << item->text();
    }
    if (prompts().askDestructive(kDeleteQuestion, names.join(", ")) != Answer::Yes) {
        return;
    }
    for (const QString& name : names) {
        m_catalogue.deleteActivityLog(name.toStdString());
    }
    readFolder();
    m_text->clear();
}

} // namespace kiv::gui
