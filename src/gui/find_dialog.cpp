/*
 * Runs a text search in the widget the user is working in and keeps one modeless dialog that
 * collects the search options. FindDialog::showFor makes or moves that dialog and stores the
 * target; findNext then reads the fields into a FindOptions and passes them to findDialogFind,
 * which picks the kind of search by the target's class. The outcome comes back through a callback,
 * before the call returns for a text editor but later for an HTML view. Dialog and target may be
 * destroyed in between, so both are held in QPointers.
 */
#include "gui/find_dialog.h"

#include "gui/html_view.h"
#include "gui/prompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kiv::gui {

namespace {

void reportNotFound(const QString& text)
{
    prompts().showMessage(QString("Text: %1 not found").arg(text));
}

// The defaults give no flags, which means forward and ignoring case. With down false and matchCase
// true the result is FindBackward | FindCaseSensitively.
QTextDocument::FindFlags editorFlags(const FindOptions& o)
{
    QTextDocument::FindFlags flags;
    if (!o.down) {
        flags |= QTextDocument::FindBackward;
    }
    if (o.wholeWord) {
        flags |= QTextDocument::FindWholeWords;
    }
    if (o.matchCase) {
        flags |= QTextDocument::FindCaseSensitively;
    }
    return flags;
}

// The QPointer turns null by itself when the dialog is destroyed, for instance together with the
// window that owns it, so showFor then makes a new one instead of using a dangling pointer.
QPointer<FindDialog>& sharedDialog()
{
    static QPointer<FindDialog> dialog;
    return dialog;
}

} // namespace

void findDialogFind(const FindOptions& options, QWidget* target, std::function<void(bool found)> done)
{
    // Calling an empty std::function throws, hence the test. done is captured by copy because the
    // HTML view answers after this function has returned.
    auto finish = [done](bool found) {
        if (done) {
            done(found);
        }
    };
    if (options.text.isEmpty()) {
        prompts().showMessage("Search field must not be blank");
        finish(false);
        return;
    }
    const QString text = options.text;
    // Only the text goes to the page; the direction and the two match options are not used here.
    if (auto* view = qobject_cast<HtmlView*>(target)) {
        view->findText(text, [text, finish](bool found) {
            if (!found) {
                reportNotFound(text);
            }
            finish(found);
        });
        return;
    }
    bool found = false;
    // QPlainTextEdit and QTextEdit do not derive from each other, so each needs its own cast.
    // Their find starts at the cursor and does not wrap round.
    if (auto* editor = qobject_cast<QPlainTextEdit*>(target)) {
        found = editor->find(text, editorFlags(options));
    } else if (auto* editor = qobject_cast<QTextEdit*>(target)) {
        found = editor->find(text, editorFlags(options));
    } else {
        finish(false);
        return;
    }
    if (!found) {
        reportNotFound(text);
    }
    finish(found);
}

FindDialog::FindDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("FindDialog1");
    setWindowTitle("Find");
    setModal(false);

    auto* label = new QLabel("Fi&nd what:");
    m_text = new QLineEdit;
    m_text->setObjectName("findText");
    label->setBuddy(m_text);
    m_wholeWord = new QCheckBox("Match &whole word only");
    m_wholeWord->setObjectName("wholeWord");
    m_matchCase = new QCheckBox("Match &case");
    m_matchCase->setObjectName("matchCase");

    auto* direction = new QGroupBox("Direction");
    m_up = new QRadioButton("&Up");
    m_up->setObjectName("directionUp");
    m_down = new QRadioButton("&Down");
    m_down->setObjectName("directionDown");
    // Matches the default of FindOptions::down. The two buttons share a parent, so checking one
    // clears the other.
    m_down->setChecked(true);
    auto* dirLayout = new QHBoxLayout(direction);
    dirLayout->addWidget(m_up);
    dirLayout->addWidget(m_down);

    auto* findNextButton = new QPushButton("&Find Next");
    findNextButton->setObjectName("findNextButton");
    findNextButton->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("cancelButton");

    auto* grid = new QGridLayout;
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_text, 0, 1, 1, 2);
    grid->addWidget(m_wholeWord, 1, 0, 1, 2);
    grid->addWidget(m_matchCase, 2, 0, 1, 2);
    grid->addWidget(direction, 1, 2, 2, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(findNextButton);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    connect(findNextButton, &QPushButton::clicked, this, &FindDialog::findNext);
    // reject only hides the dialog, so the fields keep their values for the next showFor.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

FindDialog* FindDialog::shared()
{
    return sharedDialog();
}

FindDialog* FindDialog::showFor(QWidget* target)
{
    auto& dialog = sharedDialog();
    QWidget* owner = target ? target->window() : nullptr;
    if (!dialog) {
        dialog = new FindDialog(owner);
    } else if (dialog->parentWidget() != owner) {
        const bool visible = dialog->isVisible();
        // The window flags are passed on because setParent with the parent alone would turn the
        // dialog into a child widget inside owner. Reparenting also hides it, hence the show that
        // follows.
        dialog->setParent(owner, dialog->windowFlags());
        if (visible) {
            dialog->show();
        }
    }
    dialog->setTarget(target);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    dialog->m_text->setFocus();
    dialog->m_text->selectAll();
    return dialog;
}

FindOptions FindDialog::options() const
{
    return {m_text->text(), m_wholeWord->isChecked(), m_matchCase->isChecked(), m_down->isChecked()};
}

void FindDialog::setOptions(const FindOptions& options)
{
    m_text->setText(options.text);
    m_wholeWord->setChecked(options.wholeWord);
    m_matchCase->setChecked(options.matchCase);
    (options.down ? m_down : m_up)->setChecked(true);
}

void FindDialog::findNext()
{
    if (qobject_cast<HtmlView*>(m_target.data())) {
        m_wholeWord->setChecked(false);
        m_matchCase->setChecked(false);
    }
    // The page may answer after the dialog is gone; the QPointer is then null and no signal is
    // emitted.
    QPointer<FindDialog> self(this);
    findDialogFind(options(), m_target, [self](bool found) {
        if (self) {
            emit self->searched(found);
        }
    });
}

} // namespace kiv::gui
