/*
 * Shows the user guide in a single window that is made on first use and reused afterwards. The key
 * set up by installHelpKey() calls showHelp(), which finds or makes the window, and showContext()
 * then turns the context into a page file for the text browser. Each change of page comes back
 * through sourceChanged to updateTitle().
 */
#include "gui/help_window.h"

#include "gui/qt_strings.h"
#include "gui/tool_buttons.h"
#include "util/help.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QShortcut>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>

namespace kiv::gui {

HelpWindow::HelpWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("HelpWindow");
    setWindowFlag(Qt::Window);
    // Closing only hides the window, so the next showHelp() finds it with its page and history.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName("helpBrowser");
    m_browser->setOpenExternalLinks(false);
    m_browser->setOpenLinks(true);
    setCentralWidget(m_browser);

    auto* bar = addToolBar("Help");
    bar->setObjectName("helpToolBar");
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* contents = bar->addAction(themedIcon(this, "go-home", QStyle::SP_DirHomeIcon), "Contents");
    contents->setObjectName("helpContents");
    auto* back = bar->addAction(themedIcon(this, "go-previous", QStyle::SP_ArrowBack), "Back");
    back->setObjectName("helpBack");
    back->setShortcut(QKeySequence::Back);
    auto* forward = bar->addAction(themedIcon(this, "go-next", QStyle::SP_ArrowForward), "Forward");
    forward->setObjectName("helpForward");
    forward->setShortcut(QKeySequence::Forward);
    // There is no history yet; the browser's availability signals below switch the two actions
    // from here on.
    back->setEnabled(false);
    forward->setEnabled(false);

    connect(contents, &QAction::triggered, this, [this] { showContext(help::Contents); });
    connect(back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpWindow::updateTitle);
    // Esc and Ctrl+W close the guide, as they close a reader window elsewhere on the desktop.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    resize(820, 640);
    updateTitle();
}

void HelpWindow::showContext(int context)
{
    // The guide's style sheet: the browser does not load <link> style sheets itself.
    if (m_browser->document()->defaultStyleSheet().isEmpty()) {
        // The sheet has to be set before the page, because it applies only to HTML parsed
        // afterwards. If the file cannot be opened the sheet stays empty, and the next call tries
        // again.
        QFile css(QDir(qs(help::helpDirectory())).filePath("help.css"));
        if (css.open(QIODevice::ReadOnly)) {
            m_browser->document()->setDefaultStyleSheet(QString::fromUtf8(css.readAll()));
        }
    }
    const QString path = qs(help::pagePathFor(context));
    if (!QFileInfo::exists(path)) {
        m_browser->setHtml(QString("<h1>Help page not found</h1><p>The user guide page <code>%1</code> is missing. "
                                   "The user guide is installed with the program in share/wynkiv/help.</p>")
                               .arg(path.toHtmlEscaped()));
        // setHtml() does not emit sourceChanged, so the title is brought up to date by hand.
        updateTitle();
        return;
    }
    m_browser->setSource(QUrl::fromLocalFile(path));
}

QUrl HelpWindow::currentPage() const
{
    return m_browser->source();
}

void HelpWindow::updateTitle()
{
    const QString title = m_browser->documentTitle();
    setWindowTitle(title.isEmpty() ? QString("WynKiv Help") : "WynKiv Help - " + title);
}

namespace {

// The application's help window, once made.
QPointer<HelpWindow>& theHelpWindow()
{
    // A guarded pointer, because a modal dialog that became the window's parent deletes it along
    // with itself. The pointer is then null and showHelp() makes a new window.
    static QPointer<HelpWindow> window;
    return window;
}

} // namespace

void HelpWindow::closeHelp()
{
    if (theHelpWindow()) {
        theHelpWindow()->close();
    }
}

HelpWindow* HelpWindow::showHelp(int context)
{
    QPointer<HelpWindow>& window = theHelpWindow();
    QWidget* modal = QApplication::activeModalWidget();
    if (!window) {
        // A modal dialog blocks input to windows that are not its children, hence the dialog as
        // parent.
        window = new HelpWindow(modal);
    } else if (modal && window->parentWidget() != modal) {
        // Qt::Window keeps it a top-level window under its new parent. setParent() also hides it,
        // so the show() below is needed in this case too.
        window->setParent(modal, Qt::Window);
    }
    window->showContext(context);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void installHelpKey(QWidget* window, int context)
{
    // Owned by window, so the key goes when the window does.
    auto* shortcut = new QShortcut(QKeySequence::HelpContents, window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [context] { HelpWindow::showHelp(context); });
}

} // namespace kiv::gui
