#pragma once

// Prompts: every message box and file dialog of the application goes through here, so that tests can
// answer them in advance and see what was asked.
//
// Normally each call shows a modal box or dialog over the active window. In scripted mode nothing is
// shown: answers are taken from a queue filled beforehand, and every call is recorded. A call that
// finds no answer queued (or one of the wrong kind) is recorded as unanswered and gets the cautious
// answer: No for questions, OK for messages, cancel for file dialogs.

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

namespace kiv::gui {

enum class Answer { Ok, Cancel, Yes, No, All };

enum class PromptKind { YesNo, YesNoAll, Message, Error, ChooseFolder, OpenFile, OpenFiles, SaveFile, Text };

// One call as it was asked.
struct PromptRecord
{
    PromptKind kind;
    QString title;
    QString text; // the question or message; the dialog title for file dialogs
    bool answered = true;
    QString detail;         // the box's second line: what the message or question is about
    bool defaultNo = false; // the question's default button is No (a destructive question)
};

class Prompts
{
  public:
    // The question "Yes" / "No".
    Answer askYesNo(const QString& question, const QString& title = "Confirm");
    // A question whose Yes destroys something: target (what is destroyed) is shown under the
    // question and No is the default button, so Enter never destroys by accident.
    Answer askDestructive(const QString& question, const QString& target, const QString& title = "Confirm");
    // The question "Yes" / "No" / "All" (All: yes to this and every further one).
    Answer askYesNoAll(const QString& question, const QString& title = "Confirm");
    // A message with an OK button.
    void showMessage(const QString& text, const QString& title = "WynKiv");
    // An error box with an OK button; detail (when given) says under the text what it is about, such
    // as the file concerned.
    void showError(const QString& text, const QString& title = "Error", const QString& detail = {});
    // The input box titled title asking for one line of text (label above the edit, initial in it).
    // The text typed, or nothing when cancelled. Scripted, it takes a queued choice (its first path is
    // the text typed) or a queued cancel; the record holds the label as the text.
    std::optional<QString> askText(const QString& title, const QString& label, const QString& initial = {});
    // The folder dialog, starting at start when not empty. The chosen folder, or nothing when cancelled.
    std::optional<QString> chooseFolder(const QString& start = {}, const QString& title = "Select the directory");
    // The open dialog for one existing file; filter as QFileDialog takes it ("HTML (*.htm);;All files (*)").
    std::optional<QString> chooseOpenFile(const QString& title, const QString& start = {}, const QString& filter = {});
    // The open dialog for several existing files; never an empty list.
    std::optional<QStringList> chooseOpenFiles(const QString& title, const QString& start = {},
                                               const QString& filter = {});
    // The save dialog; defaultSuffix (without the period) is added to a name typed without one.
    std::optional<QString> chooseSaveFile(const QString& title, const QString& start = {}, const QString& filter = {},
                                          const QString& defaultSuffix = {});

    // Scripted mode on or off. Switching it either way empties the queue and the record.
    void setScripted(bool scripted);
    bool isScripted() const { return m_scripted; }
    // Queues the answer to the next question or message box.
    void queueAnswer(Answer answer);
    // Queues the choice of the next file or folder dialog (one path, or several for chooseOpenFiles).
    void queueChoice(const QStringList& paths);
    // Queues a cancelled file or folder dialog.
    void queueCancel();
    // Everything asked since scripted mode was switched on (or since clearRecord()).
    const std::vector<PromptRecord>& record() const { return m_record; }
    // Texts of the record, in order, for short checks.
    QStringList askedTexts() const;
    // Answers queued and not yet used.
    size_t pendingAnswers() const { return m_queue.size(); }
    void clearRecord() { m_record.clear(); }

  private:
    struct Queued
    {
        bool isChoice = false; // a file dialog's answer rather than a button
        Answer answer = Answer::Cancel;
        QStringList paths;
    };
    std::optional<Queued> takeAnswer(PromptKind kind, const QString& title, const QString& text, bool wantChoice);
    Answer ask(PromptKind kind, const QString& question, const QString& title, const QString& detail = {},
               bool defaultNo = false);

    bool m_scripted = false;
    std::deque<Queued> m_queue;
    std::vector<PromptRecord> m_record;
};

// The application's one Prompts object.
Prompts& prompts();

} // namespace kiv::gui
