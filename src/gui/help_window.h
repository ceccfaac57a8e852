#pragma once

// The help window: shows the user guide (docs/help, installed in share/wynkiv/help beside the
// program) at the page of a help context.

#include <QMainWindow>
#include <QUrl>

class QTextBrowser;

namespace kiv::gui {

class HelpWindow : public QMainWindow
{
    Q_OBJECT

  public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the page of a help context; an unknown context shows the contents page. A missing page
    // shows a short note naming the file that was looked for.
    void showContext(int context);
    // The page shown (a file URL), empty when none.
    QUrl currentPage() const;
    QTextBrowser* browser() const { return m_browser; }

    // The application's help window, made on first use, shown and raised at the context's page. When a
    // modal dialog is open the window is opened over it, so that it can be read and scrolled.
    static HelpWindow* showHelp(int context);
    // Closes the help window when there is one (the main window closing ends the program with it).
    static void closeHelp();

  private:
    void updateTitle();
    QTextBrowser* m_browser;
};

// F1 in window opens the help at context (the window's "Help" key).
void installHelpKey(QWidget* window, int context);

} // namespace kiv::gui
