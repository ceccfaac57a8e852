/*
 * Edits one text on a source page, renders it on a preview page and hands it back only when the
 * user confirms. The editor holds the text that counts: setUp() fills it, pageChanging() passes it
 * to the HTML view when the preview comes to the front, and accept() copies it into the result.
 * Find, copy and print act on the page in front. showInputMemo() ties this together by calling
 * setUp(), running the dialog and then reading the result.
 */
#include "gui/input_memo_dialog.h"

#include "gui/error_handler.h"
#include "gui/find_dialog.h"
#include "gui/help_window.h"
#include "gui/html_view.h"
#include "gui/input_memo_highlighter.h"
#include "gui/print_preview_window.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "util/help.h"
#include "util/strings.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kiv::gui {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

} // namespace

InputMemoDialog::InputMemoDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("InputMemo");
    setWindowTitle("Input Memo");
    // The editor and the view are made without a parent. addTab() hands them to the tab widget and
    // the layout hands that to the dialog, which deletes them with itself.
    m_editor = new QPlainTextEdit;
    m_editor->setObjectName("Memo1");
    m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    new MarkupHighlighter(m_editor->document());
    m_view = new HtmlView;
    m_view->setObjectName("HtmlView1");

    m_pages = new QTabWidget;
    m_pages->setObjectName("PageControl1");
    m_sourcePage = m_editor;
    m_previewPage = m_view;
    m_pages->addTab(m_editor, "Source");
    m_pages->addTab(m_view, "Preview");
    connect(m_pages, &QTabWidget::currentChanged, this, &InputMemoDialog::pageChanging);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(buildToolBar());
    layout->addWidget(m_pages, 1);
    installHelpKey(this, help::MemoInput);
    resize(kWidth, kHeight);
}

QToolBar* InputMemoDialog::buildToolBar()
{
    auto* bar = new QToolBar;
    bar->setObjectName("ToolBar1");
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Returns the action so that a shortcut can be chained on. Without a hint, as for Copy, the
    // tool tip falls back to the text and the status tip stays empty.
    auto add = [&](const char* name, const QString& text, const QString& hint, auto slot) {
        auto* a = bar->addAction(text);
        a->setObjectName(name);
        a->setToolTip(hint.isEmpty() ? text : hint);
        a->setStatusTip(hint);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add("FindAction", "Find", "Find text", guarded([this] { find(); }))->setShortcut(QKeySequence("Ctrl+F"));
    add("SaveAction", "Save", "Save to file", guarded([this] { save(); }));
    add("PrintAction", "Print", "Print document", guarded([this] { print(); }))->setShortcut(QKeySequence("Ctrl+P"));
    add("CopyAction", "Copy", "", guarded([this] { copy(); }));
    bar->addSeparator();
    add("OkAction", "OK", "", [this] { accept(); });
    add("CancelAction", "Cancel", "", [this] { reject(); });
    return bar;
}

void InputMemoDialog::setUp(const QString& caption, const QString& sourceCaption, bool preview,
                            const QString& extension, const QString& text)
{
    setWindowTitle(caption.isEmpty() ? QString("Input Memo") : caption);
    m_extension = extension;
    if (!sourceCaption.isEmpty()) {
        m_pages->setTabText(m_pages->indexOf(m_sourcePage), sourceCaption);
    }
    // ".XSD" counts too, but the dot is needed: "xsd" does not match. For a schema the preview
    // argument is ignored and the source page comes first.
    const bool isXsd = extension.compare(".xsd", Qt::CaseInsensitive) == 0;
    m_pages->tabBar()->setVisible(!extension.isEmpty());
    m_pages->setTabVisible(m_pages->indexOf(m_previewPage), !isXsd);
    m_editor->setReadOnly(false);
    {
        // With the signals held back, setCurrentWidget() does not run pageChanging(), which could
        // load the page a second time. Without the preview in front nothing is loaded here; the
        // first switch to it does that.
        const QSignalBlocker block(m_pages);
        m_editor->setPlainText(text);
        if (preview && !isXsd) {
            m_view->loadHtml(text);
        }
        m_pages->setCurrentWidget(preview && !isXsd ? m_previewPage : m_sourcePage);
    }
    if (!previewActive()) {
        m_editor->setFocus();
    }
}

QString InputMemoDialog::sourceText() const
{
    return m_editor->toPlainText();
}

bool InputMemoDialog::previewActive() const
{
    return m_pages->currentWidget() == m_previewPage;
}

void InputMemoDialog::showPreviewPage(bool preview)
{
    m_pages->setCurrentWidget(preview ? m_previewPage : m_sourcePage);
}

// The editor returns its lines joined by LF. A text that setUp() loaded with CR LF therefore
// differs from the view's copy and is loaded once more on the first return to the preview; after
// that both are equal and the page is kept. An empty source leaves the old page standing.
void InputMemoDialog::pageChanging(int index)
{
    // The preview always shows the current source.
    if (m_pages->widget(index) == m_previewPage && !sourceText().isEmpty() && sourceText() != m_view->html()) {
        m_view->loadHtml(sourceText());
    }
}

// The two sources differ once the user empties the editor, because the view keeps its last page.
// Saving then writes that page, while OK still hands back the empty text.
QString InputMemoDialog::textToSave() const
{
    const QString text = sourceText();
    return text.isEmpty() ? m_view->html() : text;
}

void InputMemoDialog::save()
{
    const auto file = prompts().chooseSaveFile(kSaveTitle, {}, kSaveFilter, "htm");
    if (!file) {
        return;
    }
    // Both questions come before any writing, so leaving at either one keeps an existing file as
    // it was.
    if (QFileInfo::exists(*file) && prompts().askYesNo(kOverwriteQuestion) != Answer::Yes) {
        return;
    }
    str::saveStrToFile(toStd(*file), toStd(textToSave()));
}

void InputMemoDialog::find()
{
    QWidget* target = previewActive() ? static_cast<QWidget*>(m_view) : m_editor;
    FindDialog::showFor(target);
}

void InputMemoDialog::copy()
{
    if (previewActive()) {
        m_view->copySelection();
    } else {
        m_editor->copy();
    }
}

void InputMemoDialog::print()
{
    // The rendered page is printed from the HTML text last given to the view, not from the editor.
    if (previewActive()) {
        showPrintPreview(this, m_view->html());
        return;
    }
    // The dialog keeps a pointer to the printer, so the printer is declared first and outlives it.
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setWindowTitle("Preview Form");
    // The preview asks for its pages through this signal, again after a change of page setup, and
    // the editor draws them each time.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, m_editor, &QPlainTextEdit::print);
    dialog.exec();
}

void InputMemoDialog::accept()
{
    // The text is taken before the base class ends the dialog, so it is in place when exec()
    // returns. Cancel does not come through here and leaves the result empty.
    m_result = sourceText();
    QDialog::accept();
}

bool showInputMemo(QWidget* parent, const QString& caption, const QString& sourceCaption, bool preview,
                   const QString& extension, QString& text)
{
    InputMemoDialog dialog(parent);
    dialog.setUp(caption, sourceCaption, preview, extension, text);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    text = dialog.resultText();
    return true;
}

} // namespace kiv::gui
