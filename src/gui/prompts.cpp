/*
 * Puts questions, messages and file choices to the user, or, in scripted mode, answers them from a
 * queue without opening a window. The public methods share one pattern: when scripted, takeAnswer
 * records the prompt and takes the front entry of m_queue if it is of the fitting sort; otherwise
 * a Qt dialog is run. setScripted empties queue and record, so it has to come before the answers
 * are queued. An unanswered question counts as No, an unanswered choice as cancelled.
 */
#include "gui/prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace kiv::gui {

// The one shared instance, made at the first call; mode, queue and record therefore hold for the
// whole program.
Prompts& prompts()
{
    static Prompts instance;
    return instance;
}

namespace {

// An open modal dialog comes first, so that a new box lies above it and not behind. The result may
// be null, which gives a box without a parent.
QWidget* ownerWindow()
{
    if (QWidget* w = QApplication::activeModalWidget()) {
        return w;
    }
    return QApplication::activeWindow();
}

} // namespace

void Prompts::setScripted(bool scripted)
{
    m_scripted = scripted;
    m_queue.clear();
    m_record.clear();
}

void Prompts::queueAnswer(Answer answer)
{
    m_queue.push_back({false, answer, {}});
}

// Serves askText too, which takes the first entry as the text typed. An empty list counts as a
// cancel.
void Prompts::queueChoice(const QStringList& paths)
{
    m_queue.push_back({true, Answer::Ok, paths});
}

// Queued as a choice, so it fits only text and file prompts; a yes/no question leaves it in the
// queue.
void Prompts::queueCancel()
{
    m_queue.push_back({true, Answer::Cancel, {}});
}

QStringList Prompts::askedTexts() const
{
    QStringList texts;
    for (const auto& r : m_record) {
        texts << r.text;
    }
    return texts;
}

// The prompt is recorded before the queue is looked at, so callers can rely on m_record.back()
// being theirs even without an answer. An entry of the wrong sort stays in front: with only a
// choice queued, a yes/no question gets nothing, and the next file prompt still receives the
// choice.
std::optional<Prompts::Queued> Prompts::takeAnswer(PromptKind kind, const QString& title, const QString& text,
                                                   bool wantChoice)
{
    PromptRecord record;
    record.kind = kind;
    record.title = title;
    record.text = text;
    record.answered = false;
    m_record.push_back(record);
    if (m_queue.empty() || m_queue.front().isChoice != wantChoice) {
        return std::nullopt;
    }
    Queued q = m_queue.front();
    m_queue.pop_front();
    m_record.back().answered = true;
    return q;
}

Answer Prompts::ask(PromptKind kind, const QString& question, const QString& title, const QString& detail,
                    bool defaultNo)
{
    if (m_scripted) {
        auto q = takeAnswer(kind, title, question, false);
        m_record.back().detail = detail;
        m_record.back().defaultNo = defaultNo;
        if (!q) {
            return Answer::No;
        }
        // All is no valid reply where the box would have no such button. The entry is used up all
        // the same, and the prompt is marked as unanswered.
        if (q->answer == Answer::All && kind != PromptKind::YesNoAll) {
            m_record.back().answered = false;
            return Answer::No;
        }
        return q->answer;
    }
    QMessageBox box(QMessageBox::Question, title, question, QMessageBox::Yes | QMessageBox::No, ownerWindow());
    if (kind == PromptKind::YesNoAll) {
        box.addButton(QMessageBox::YesToAll);
        box.button(QMessageBox::YesToAll)->setText("All");
    }
    box.setInformativeText(detail);
    box.setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
    // Closing the box or pressing Escape means No, whichever button is the default.
    box.setEscapeButton(QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::YesToAll:
        return Answer::All;
    default:
        return Answer::No;
    }
}

Answer Prompts::askYesNo(const QString& question, const QString& title)
{
    return ask(PromptKind::YesNo, question, title);
}

Answer Prompts::askDestructive(const QString& question, const QString& target, const QString& title)
{
    // Shows target as the detail and makes No the default, so that Enter alone does not confirm.
    return ask(PromptKind::YesNo, question, title, target, true);
}

Answer Prompts::askYesNoAll(const QString& question, const QString& title)
{
    return ask(PromptKind::YesNoAll, question, title);
}

void Prompts::showMessage(const QString& text, const QString& title)
{
    if (m_scripted) {
        // A message takes a queued answer as well. With a single Yes queued, a message shown
        // before the question uses it up, and the question gets No.
        takeAnswer(PromptKind::Message, title, text, false);
        return;
    }
    QMessageBox::information(ownerWindow(), title, text);
}

void Prompts::showError(const QString& text, const QString& title, const QString& detail)
{
    if (m_scripted) {
        takeAnswer(PromptKind::Error, title, text, false);
        m_record.back().detail = detail;
        return;
    }
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, ownerWindow());
    box.setInformativeText(detail);
    box.exec();
}

std::optional<QString> Prompts::askText(const QString& title, const QString& label, const QString& initial)
{
    if (m_scripted) {
        auto q = takeAnswer(PromptKind::Text, title, label, true);
        if (!q || q->answer != Answer::Ok || q->paths.isEmpty()) {
            return std::nullopt;
        }
        return q->paths.front();
    }
    bool ok = false;
    // ok tells a cancel from an empty text: an empty text that was confirmed is returned as such.
    QString text = QInputDialog::getText(ownerWindow(), title, label, QLineEdit::Normal, initial, &ok);
    if (!ok) {
        return std::nullopt;
    }
    return text;
}

std::optional<QString> Prompts::chooseFolder(const QString& start, const QString& title)
{
    if (m_scripted) {
        // There is no question text here, so the title is recorded as both title and text, as in
        // the file prompts below.
        auto q = takeAnswer(PromptKind::ChooseFolder, title, title, true);
        if (!q || q->answer != Answer::Ok || q->paths.isEmpty()) {
            return std::nullopt;
        }
        return q->paths.first();
    }
    const QString dir = QFileDialog::getExistingDirectory(ownerWindow(), title, start);
    // Qt reports a cancelled dialog as an empty path.
    if (dir.isEmpty()) {
        return std::nullopt;
    }
    return dir;
}

std::optional<QString> Prompts::chooseOpenFile(const QString& title, const QString& start, const QString& filter)
{
    if (m_scripted) {
        auto q = takeAnswer(PromptKind::OpenFile, title, title, true);
        if (!q || q->answer != Answer::Ok || q->paths.isEmpty()) {
            return std::nullopt;
        }
        return q->paths.first();
    }
    const QString file = QFileDialog::getOpenFileName(ownerWindow(), title, start, filter);
    if (file.isEmpty()) {
        return std::nullopt;
    }
    return file;
}

std::optional<QStringList> Prompts::chooseOpenFiles(const QString& title, const QString& start, const QString& filter)
{
    if (m_scripted) {
        auto q = takeAnswer(PromptKind::OpenFiles, title, title, true);
        if (!q || q->answer != Answer::Ok || q->paths.isEmpty()) {
            return std::nullopt;
        }
        return q->paths;
    }
    const QStringList files = QFileDialog::getOpenFileNames(ownerWindow(), title, start, filter);
    if (files.isEmpty()) {
        return std::nullopt;
    }
    return files;
}

std::optional<QString> Prompts::chooseSaveFile(const QString& title, const QString& start, const QString& filter,
                                               const QString& defaultSuffix)
{
    if (m_scripted) {
        auto q = takeAnswer(PromptKind::SaveFile, title, title, true);
        if (!q || q->answer != Answer::Ok || q->paths.isEmpty()) {
            return std::nullopt;
        }
        return q->paths.first();
    }
    // Built as an object because the static helper takes no default suffix. With the suffix "pdf",
    // a typed "report" comes back as "report.pdf".
    QFileDialog dialog(ownerWindow(), title, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The caller asks its own overwrite question where its rules have one.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!defaultSuffix.isEmpty()) {
        dialog.setDefaultSuffix(defaultSuffix);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

} // namespace kiv::gui
