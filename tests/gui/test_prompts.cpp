// Message boxes and file dialogs answered in advance, and the top-level error handling.

#include "gui/error_handler.h"
#include "gui/prompts.h"
#include "util/error.h"

#include <QPushButton>
#include <QTest>

using namespace kiv::gui;

namespace {

// An object whose handling of a user event fails, as a slot of a command might.
class FailingObject : public QObject
{
  public:
    // Only a User event throws; other events go on to QObject, so the object otherwise behaves
    // normally.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) {
            throw kiv::Error("Drive map: Archive already defined");
        }
        return QObject::event(e);
    }
};

} // namespace

class TestPrompts : public QObject
{
    Q_OBJECT

  private slots:
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    void questionsTakeQueuedAnswersInOrder()
    {
        auto& p = prompts();
        p.queueAnswer(Answer::Yes);
        p.queueAnswer(Answer::No);
        p.queueAnswer(Answer::All);
        QCOMPARE(p.askYesNo("Delete drive mapping?"), Answer::Yes);
        QCOMPARE(p.askYesNo("Abort process?"), Answer::No);
        QCOMPARE(p.askYesNoAll("Overwrite existing file?"), Answer::All);
        // The extra parentheses are needed because the macro would take the commas inside the
        // braces as separators between its arguments.
        QCOMPARE(p.askedTexts(), (QStringList{"Delete drive mapping?", "Abort process?", "Overwrite existing file?"}));
        QCOMPARE(p.record()[2].kind, PromptKind::YesNoAll);
        QCOMPARE(p.pendingAnswers(), size_t(0));
    }

    void unansweredQuestionsGetTheCautiousAnswer()
    {
        auto& p = prompts();
        // With nothing queued the answer is No, so a forgotten answer in a test never confirms a
        // deletion. The answered flag tells this No from a queued one.
        QCOMPARE(p.askYesNo("Discard all changes?"), Answer::No);
        QVERIFY(!p.record().back().answered);
        // "All" makes no sense for a Yes/No question: it is refused rather than taken as Yes.
        p.queueAnswer(Answer::All);
        // The refused All is also removed from the queue: the count of 1 checked further down is
        // the file choice alone.
        QCOMPARE(p.askYesNo("Delete activity log for specified day?"), Answer::No);
        QVERIFY(!p.record().back().answered);
        // A file choice queued where a question comes is left for the file dialog.
        p.queueChoice({"/tmp/x"});
        QCOMPARE(p.askYesNo("Delete?"), Answer::No);
        QCOMPARE(p.pendingAnswers(), size_t(1));
        // The choice skipped by the question is still there, and the file dialog takes it.
        QCOMPARE(p.chooseOpenFile("Open"), std::optional<QString>("/tmp/x"));
    }

    void textInputTakesAQueuedChoiceOrCancel()
    {
        auto& p = prompts();
        p.queueChoice({"Street"});
        p.queueCancel();
        QCOMPARE(p.askText("Add sibling", "Label"), std::optional<QString>("Street"));
        // A queued cancel gives nullopt, which differs from an empty text that was entered.
        QCOMPARE(p.askText("Add sibling", "Label"), std::nullopt);
        // A question's answer is not taken as text.
        p.queueAnswer(Answer::Yes);
        QCOMPARE(p.askText("Add sibling", "Label"), std::nullopt);
        // An answer of the wrong sort stays in the queue and the input counts as cancelled.
        QCOMPARE(p.pendingAnswers(), size_t(1));
        QCOMPARE(p.record()[0].kind, PromptKind::Text);
        QCOMPARE(p.record()[0].title, QString("Add sibling"));
        // The record keeps the label as the text asked and the heading separately as the title.
        QCOMPARE(p.askedTexts(), (QStringList{"Label", "Label", "Label"}));
        QVERIFY(!p.record()[2].answered);
    }

    void fileAndFolderDialogs()
    {
        auto& p = prompts();
        // One queue serves the folder, open and save dialogs, so the entries must stand in the
        // order of the calls below.
        p.queueChoice({"/data/archive"});
        p.queueCancel();
        p.queueChoice({"/data/a.pdf", "/data/b.pdf"});
        p.queueChoice({"/data/report.htm"});
        QCOMPARE(p.chooseFolder(), std::optional<QString>("/data/archive"));
        QCOMPARE(p.chooseFolder("/data"), std::nullopt);
        // This dialog returns every path of the queued choice, while the single-file dialogs
        // return one.
        QCOMPARE(p.chooseOpenFiles("Import file"), std::optional<QStringList>({"/data/a.pdf", "/data/b.pdf"}));
        QCOMPARE(p.chooseSaveFile("Save file", {}, "HTML (*.htm)", "htm"), std::optional<QString>("/data/report.htm"));
        QCOMPARE(p.record()[0].kind, PromptKind::ChooseFolder);
        QCOMPARE(p.record()[0].text, QString("Select the directory"));
        QCOMPARE(p.record()[3].kind, PromptKind::SaveFile);
        // Nothing queued: cancelled.
        QCOMPARE(p.chooseSaveFile("Save file"), std::nullopt);
    }

    void messagesAreRecorded()
    {
        auto& p = prompts();
        // Messages and errors need no answer, so nothing is queued for them; they are only
        // recorded, in order.
        p.showMessage("Text: omega not found");
        p.showError("File exists");
        QCOMPARE(p.record()[0].kind, PromptKind::Message);
        QCOMPARE(p.record()[1].kind, PromptKind::Error);
        QCOMPARE(p.askedTexts(), (QStringList{"Text: omega not found", "File exists"}));
    }

    void guardedCommandShowsTheErrorAndEnds()
    {
        bool after = false;
        // runGuarded catches the exception, shows its text as an error and returns false, so the
        // caller can tell that the command was cut short.
        const bool ok = runGuarded([&] {
            throw kiv::Error("Search value must be specified");
            after = true;
        });
        QVERIFY(!ok);
        QVERIFY(!after);
        QCOMPARE(prompts().askedTexts(), QStringList{"Search value must be specified"});
        QCOMPARE(prompts().record()[0].kind, PromptKind::Error);
        QVERIFY(runGuarded([] {}));
        // Still one entry: a command that succeeds returns true and shows nothing.
        QCOMPARE(prompts().record().size(), size_t(1));
    }

    void guardedSlotKeepsTheWindowUsable()
    {
        QPushButton failing("Fail");
        QPushButton working("Work");
        int worked = 0;
        // The wrapper stops the exception inside the slot, because Qt does not support exceptions
        // passing through its signal code. It handles std::runtime_error as well as kiv::Error.
        QObject::connect(&failing, &QPushButton::clicked, &failing,
                         guarded([] { throw std::runtime_error("Unable to syncronize tree"); }));
        QObject::connect(&working, &QPushButton::clicked, &working, guarded([&] { ++worked; }));
        failing.click();
        failing.click();
        working.click();
        // Two identical texts show that the first failure did not break the connection, and that
        // the second click reached the slot again.
        QCOMPARE(prompts().askedTexts(), (QStringList{"Unable to syncronize tree", "Unable to syncronize tree"}));
        QCOMPARE(worked, 1);
    }

    void busyCursorIsRestoredOnFailure()
    {
        runGuarded([] {
            // The cursor is restored by the destructor, which runs while the exception leaves the
            // block, so no separate clean-up is needed on failure.
            BusyCursor busy;
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            throw kiv::Error("Integer value required");
        });
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void applicationCatchesWhatEscapesAnEventHandler()
    {
        FailingObject object;
        QEvent event(QEvent::User);
        // sendEvent delivers through the application object, which gives it the chance to catch
        // the exception. Calling object.event() directly would bypass it and end the test.
        QCoreApplication::sendEvent(&object, &event);
        QCOMPARE(prompts().askedTexts(), QStringList{"Drive map: Archive already defined"});
    }
};

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // This has to be Application and not a plain QApplication, because the last test relies on its
    // catching what an event handler throws.
    Application app(argc, argv);
    TestPrompts t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_prompts.moc"
