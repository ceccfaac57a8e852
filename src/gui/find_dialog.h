#pragma once

// The text-find dialog shared by every window that shows an HTML view or a text editor, and the
// search it runs (FindDialogFind).

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace kiv::gui {

struct FindOptions
{
    QString text;
    bool wholeWord = false;
    bool matchCase = false;
    bool down = true;
};

// Searches options.text in target and reports through prompts():
// - empty text: "Search field must not be blank", nothing is searched;
// - an HtmlView: forward from the current selection, ignoring case, once more from the top when the
//   end is reached; the match is selected;
// - a QPlainTextEdit or QTextEdit: in the options' direction with their whole-word and case options;
//   the match is selected and shown;
// - when nothing is found: "Text: <text> not found";
// - any other target (or none): nothing happens.
// done, when given, receives whether a match was found; for the HTML view it is called later, when
// the page has answered.
void findDialogFind(const FindOptions& options, QWidget* target, std::function<void(bool found)> done = {});

// The modeless "Find" dialog ("Find what", "Match whole word only", "Match case", direction, "Find Next").
class FindDialog : public QDialog
{
    Q_OBJECT

  public:
    explicit FindDialog(QWidget* parent = nullptr);

    // The application's find dialog, made on first use. It is shown over target's window (and owned by
    // it, so it stays usable over a modal dialog) and searches target.
    static FindDialog* showFor(QWidget* target);
    // The shared dialog when it exists, else nullptr.
    static FindDialog* shared();

    void setTarget(QWidget* target) { m_target = target; }
    QWidget* target() const { return m_target; }
    FindOptions options() const;
    void setOptions(const FindOptions& options);

  public slots:
    // "Find Next": runs findDialogFind on the target. For an HTML view the whole-word and case
    // options are cleared first (the page search ignores case and works on any text).
    void findNext();

  signals:
    // A search ended; found tells whether it matched.
    void searched(bool found);

  private:
    QPointer<QWidget> m_target;
    QLineEdit* m_text;
    QCheckBox* m_wholeWord;
    QCheckBox* m_matchCase;
    QRadioButton* m_up;
    QRadioButton* m_down;
};

} // namespace kiv::gui
