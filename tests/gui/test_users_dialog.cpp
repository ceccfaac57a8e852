// The users dialog "KIV Users": changes staged while it is open and applied in one transaction by Save
// (Discard and the close box drop them), no lock held while it is open, the own record that cannot be
// deleted, and what the users table refuses.

#include "catalogue/catalogue.h"
#include "catalogue/users.h"
#include "gui/data_grid.h"
#include "gui/dialog_driver.h"
#include "gui/prompts.h"
#include "gui/users_dialog.h"
#include "util/datetime.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace kiv::gui;
using namespace kiv::gui::test;

namespace {

// A catalogue with two Admin users, TESTER and OTHER.
std::unique_ptr<kiv::catalogue::Catalogue> twoAdmins()
{
    auto cat = memoryCatalogue("TESTER");
    kiv::catalogue::UserRecord other;
    other.userId = "OTHER";
    other.userName = "Other User";
    // Security is set here because a user added without it becomes "User", which
    // refusedRowsStayInEdit relies on. With a second Admin present, the last-Admin rule stays out
    // of the way of tests that delete or rename a user.
    other.security = "Admin";
    kiv::catalogue::addUser(*cat, other);
    return cat;
}

// Types a new user into the grid, leaving the row pending.
void typeUser(UsersDialog& d, const QStringList& values)
{
    QVERIFY(d.navigator()->insertRow());
    // An editor still open on the new row is committed first, so that it cannot write its own text
    // over the values set through the model below.
    d.grid()->commitPendingEditor();
    auto* model = d.model();
    const int row = model->pendingRow();
    for (int c = 0; c < values.size(); ++c) {
        if (!values[c].isNull()) {
            QVERIFY(model->setData(model->index(row, c), values[c]));
        }
    }
}

// Compares column 0 exactly, letter case included, so a new user is found as "JSMITH" once the row
// is posted. Returns -1 when no row matches. Staged rows count as well as stored ones, because the
// search goes through the model and not the catalogue.
int rowOfUser(UsersDialog& d, const QString& id)
{
    for (int r = 0; r < d.model()->rowCount(); ++r) {
        if (d.model()->rowValues(r).value(0) == id) {
            return r;
        }
    }
    return -1;
}

} // namespace

// Each private slot is one test, run once per row of the slot with the same name plus _data where
// there is one. A test builds its own catalogue and dialog, works through the navigator, the model
// and the named buttons, and then asks the catalogue what was really stored.
class TestUsersDialog : public QObject
{
    Q_OBJECT

  private slots:
    // Runs before each test and each data row. Scripted prompts take their answers from the queue
    // instead of waiting for a person, and record what was asked. Tests compare the whole list of
    // asked texts, so each relies on starting with an empty record.
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    void ownRecordCannotBeDeleted()
    {
        auto cat = twoAdmins();
        UsersDialog dialog(*cat, "tester"); // the login name differs in letter case
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString("KIV Users"));
        dialog.grid()->setCurrentRow(rowOfUser(dialog, "TESTER"));
        // Refused before anything is asked: no question whose Yes could not be carried out.
        QVERIFY(!dialog.navigator()->deleteRow());
        // The record holds plain refusals as well as questions, so this single entry also proves
        // that "Delete record?" was not asked.
        QCOMPARE(prompts().askedTexts(), (QStringList{"You cannot delete your own record"}));
        QVERIFY(cat->findUser("TESTER"));
        QCOMPARE(dialog.model()->rowCount(), 2);

        // Another user's record goes, and stays gone after Save. The question names it; Enter says No.
        dialog.grid()->setCurrentRow(rowOfUser(dialog, "OTHER"));
        // Drops the refusal recorded above, so that the list and record()[0] below describe the
        // delete question alone.
        prompts().clearRecord();
        // The answer has to be queued before deleteRow(), which asks its question and acts on the
        // answer within the same call.
        prompts().queueAnswer(Answer::Yes);
        QVERIFY(dialog.navigator()->deleteRow());
        QCOMPARE(prompts().askedTexts(), (QStringList{"Delete record?"}));
        QCOMPARE(prompts().record()[0].detail, QString("UserID: OTHER"));
        QVERIFY(prompts().record()[0].defaultNo);
        dialog.findChild<QAbstractButton*>("SaveBtn")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!cat->findUser("OTHER"));
        QVERIFY(!cat->inTransaction());
    }

    void saveStoresTheNewUser()
    {
        auto cat = twoAdmins();
        UsersDialog dialog(*cat, "TESTER");
        dialog.show();
        QVERIFY(!cat->inTransaction()); // nothing is held while the dialog is open
        // The values follow the grid's columns: 0 user id, 1 user name, 2 Security, 3 e-mail.
        // Security is skipped to see which default is stored.
        typeUser(dialog, {"jsmith", "John Smith", QString(), "js@example.org"});
        dialog.save(); // posts the pending row
        QVERIFY(!cat->inTransaction());
        // The id was typed as "jsmith", is stored as "JSMITH" and is looked up as "JSmith":
        // storing changes it to capitals and the lookup ignores letter case.
        const auto stored = cat->findUser("JSmith");
        QVERIFY(stored);
        QCOMPARE(stored->userId, std::string("JSMITH"));
        QCOMPARE(stored->security, std::string("User"));
        QCOMPARE(stored->email, std::string("js@example.org"));
        // The new record is stamped with today's date without a time of day, although the test
        // never entered one.
        QCOMPARE(stored->date, kiv::DateTime::now().dateOnly());
    }

    void discardAsksAndRollsBack_data()
    {
        QTest::addColumn<bool>("closeBox"); // closed by the window's close box instead of Discard
        QTest::newRow("Discard") << false;
        QTest::newRow("close box") << true;
    }

    void discardAsksAndRollsBack()
    {
        QFETCH(bool, closeBox);
        auto cat = twoAdmins();
        UsersDialog dialog(*cat, "TESTER");
        dialog.show();
        typeUser(dialog, {"jsmith", "John Smith"});
        QVERIFY(dialog.navigator()->postRow());
        // The new user is still the last row after posting, and its id is already in capitals
        // although nothing has been stored.
        QCOMPARE(dialog.model()->rowValues(dialog.model()->rowCount() - 1).value(0), QString("JSMITH"));
        const int other = rowOfUser(dialog, "OTHER");
        // A change to a stored user is staged beside the new one, so that the checks at the end
        // cover both an insert and an edit being dropped.
        QVERIFY(dialog.model()->setData(dialog.model()->index(other, 1), "Renamed"));
        QVERIFY(dialog.navigator()->postRow());
        QVERIFY(!cat->findUser("JSMITH")); // staged: not stored before Save
        QVERIFY(!cat->inTransaction());

        // No answer is queued for the close box. Both ways of closing must then meet the same
        // checks below: the dialog gone, no transaction open and the catalogue as it was.
        if (closeBox) {
            dialog.close();
        } else {
            // Answering No must leave the dialog open with its staged rows, which is why the same
            // button can be clicked again with Yes.
            prompts().queueAnswer(Answer::No);
            dialog.findChild<QAbstractButton*>("DiscardBtn")->click();
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.model()->rowValues(dialog.model()->rowCount() - 1).value(0), QString("JSMITH"));
            prompts().queueAnswer(Answer::Yes);
            dialog.findChild<QAbstractButton*>("DiscardBtn")->click();
            QCOMPARE(dialog.result(), UsersDialog::Aborted);
            QCOMPARE(prompts().askedTexts(), (QStringList{"Discard all changes?", "Discard all changes?"}));
        }
        QVERIFY(!dialog.isVisible());
        QVERIFY(!cat->inTransaction());
        QVERIFY(!cat->findUser("JSMITH"));
        QCOMPARE(cat->findUser("OTHER")->userName, std::string("Other User"));
    }

    void refusedRowsStayInEdit_data()
    {
        // An empty user means a new row started with the id "newbie"; otherwise the row of that
        // stored user is changed. One cell, given by column and value, then makes the row
        // unacceptable.
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("user name taken") << "" << 1 << "Other User"
                                         << "The user name 'Other User' is already used by another user";
        // Writing "nobody" over the id in column 0 leaves the row without a user name, which is
        // the only thing wrong with it.
        QTest::newRow("no user name") << "" << 0 << "nobody"
                                      << "Field 'UserName' must have a value";
        QTest::newRow("last Admin demoted") << "TESTER" << 2 << "User"
                                            << "The last Admin cannot be demoted or disabled";
    }

    void refusedRowsStayInEdit()
    {
        QFETCH(QString, user);
        QFETCH(int, column);
        QFETCH(QString, value);
        QFETCH(QString, message);
        auto cat = memoryCatalogue("TESTER");
        kiv::catalogue::UserRecord other;
        other.userId = "OTHER";
        other.userName = "Other User";
        kiv::catalogue::addUser(*cat, other); // Security "User": TESTER is the only Admin
        UsersDialog dialog(*cat, "TESTER");
        dialog.show();
        auto* model = dialog.model();
        int row = -1;
        if (user.isEmpty()) {
            typeUser(dialog, {"newbie"});
            row = model->pendingRow();
        } else {
            row = rowOfUser(dialog, user);
        }
        // The model accepts the value as typed; the rules are applied when the row is posted, so
        // the refusal is expected from postRow().
        QVERIFY(model->setData(model->index(row, column), value));
        QVERIFY(!dialog.navigator()->postRow());
        // Compared before Save is clicked, since Save meets the same refused row and may add to
        // the record.
        QCOMPARE(prompts().askedTexts(), QStringList{message});
        // The refused row is still the pending one and keeps its edit state, so the user can
        // correct it instead of typing it again.
        QCOMPARE(model->pendingRow(), row);
        QVERIFY(model->state() != EditableTableModel::State::Browse);
        // Save cannot close over it either.
        dialog.findChild<QAbstractButton*>("SaveBtn")->click();
        QVERIFY(dialog.isVisible());
    }

    // The Disabled column shows each user's flag, stores a change, and refuses to lock out the
    // user at the keyboard or the last active Admin.
    void disabledColumnShowsAndStoresTheFlag_data()
    {
        QTest::addColumn<QString>("current"); // who runs the dialog
        QTest::addColumn<QString>("target");  // whose row is set to Disabled "Yes"
        QTest::addColumn<QString>("message"); // empty: stored
        QTest::newRow("another Admin") << "TESTER"
                                       << "OTHER"
                                       << "";
        // OTHER is disabled in this case, so TESTER is the last active Admin too. Getting this
        // message shows that the rule about the own record is applied before the one about the
        // last Admin.
        QTest::newRow("own record") << "TESTER"
                                    << "TESTER"
                                    << "You cannot disable your own record";
        // NOBODY is not a user in the catalogue, so no row is the own record and the last-Admin
        // rule is the one that answers.
        QTest::newRow("last active Admin") << "NOBODY"
                                           << "TESTER"
                                           << "The last Admin cannot be demoted or disabled";
    }

    void disabledColumnShowsAndStoresTheFlag()
    {
        QFETCH(QString, current);
        QFETCH(QString, target);
        QFETCH(QString, message);
        auto cat = twoAdmins();
        auto other = *cat->findUser("OTHER");
        other.disabled = true;
        kiv::catalogue::editUser(*cat, other); // TESTER is the only active Admin
        // The case that must succeed needs two active Admins, so OTHER is enabled again: disabling
        // OTHER then still leaves TESTER. In the refused cases OTHER stays disabled, and its cell
        // shows "Yes" below.
        if (message.isEmpty()) {
            other.disabled = false;
            kiv::catalogue::editUser(*cat, other);
        }
        UsersDialog dialog(*cat, current.toStdString());
        dialog.show();
        auto* model = dialog.model();
        QCOMPARE(model->headerData(5, Qt::Horizontal).toString(), QString("Disabled"));
        QCOMPARE(model->rowValues(rowOfUser(dialog, "OTHER")).value(5), message.isEmpty() ? "No" : "Yes");
        const int row = rowOfUser(dialog, target);
        QVERIFY(model->setData(model->index(row, 5), "Yes"));
        const bool posted = dialog.navigator()->postRow();
        if (message.isEmpty()) {
            QVERIFY(posted);
            dialog.save();
            QVERIFY(cat->findUser(target.toStdString())->disabled);
            // A disabled user keeps the record, which findUser() still returns, but hasUser() no
            // longer counts that user.
            QVERIFY(!kiv::catalogue::hasUser(*cat, target.toStdString()));
        } else {
            QVERIFY(!posted);
            QCOMPARE(prompts().askedTexts(), QStringList{message});
            QVERIFY(!cat->findUser(target.toStdString())->disabled);
        }
    }

    void newUsersStartEnabled()
    {
        auto cat = twoAdmins();
        UsersDialog dialog(*cat, "TESTER");
        dialog.show();
        typeUser(dialog, {"jsmith", "John Smith"});
        // The default is visible in the pending row before anything is posted, so the user sees
        // what will be stored.
        QCOMPARE(dialog.model()->rowValues(dialog.model()->pendingRow()).value(5), QString("No"));
        dialog.save();
        QVERIFY(kiv::catalogue::hasUser(*cat, "JSMITH"));
    }

    void anotherConnectionWritesWhileTheDialogIsOpen()
    {
        // Declared first and therefore destroyed last, after the dialog and both catalogue
        // connections that use the directory. A catalogue on disk is needed here so that a second
        // connection can open the same data.
        QTemporaryDir dir;
        auto cat = kiv::catalogue::Catalogue::create(dir.path().toStdString(), "TESTER", "Test User");
        UsersDialog dialog(*cat, "TESTER");
        dialog.show();
        typeUser(dialog, {"jsmith", "John Smith"});
        QVERIFY(dialog.navigator()->postRow());
        const int tester = rowOfUser(dialog, "TESTER");
        QVERIFY(dialog.model()->setData(dialog.model()->index(tester, 3), "t@example.org"));
        QVERIFY(dialog.navigator()->postRow());

        // A second writer is not locked out while the dialog is open.
        auto second = kiv::catalogue::Catalogue::open(dir.path().toStdString());
        kiv::catalogue::UserRecord other;
        other.userId = "OTHER";
        other.userName = "Other User";
        // This write happens while the dialog has two staged changes, a new user and a new e-mail
        // address. It would be blocked if staging held a write transaction.
        kiv::catalogue::addUser(*second, other);
        QVERIFY(second->findUser("OTHER"));
        QVERIFY(!second->findUser("JSMITH"));

        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(second->findUser("JSMITH"));
        QCOMPARE(second->findUser("TESTER")->email, std::string("t@example.org"));
        // Save applies the staged changes one by one to the present table and does not write back
        // the list it loaded, so a user added meanwhile survives.
        QVERIFY(second->findUser("OTHER"));
    }

    void aRefusalAtSaveKeepsTheDialogAndItsChanges()
    {
        QTemporaryDir dir;
        auto cat = kiv::catalogue::Catalogue::create(dir.path().toStdString(), "TESTER", "Test User");
        UsersDialog dialog(*cat, "TESTER");
        dialog.show();
        typeUser(dialog, {"jsmith", "John Smith"});
        QVERIFY(dialog.navigator()->postRow());
        const int tester = rowOfUser(dialog, "TESTER");
        // This second change is valid by itself. It is there to show that a refusal of the new
        // user also keeps the rename from being stored.
        QVERIFY(dialog.model()->setData(dialog.model()->index(tester, 1), "Renamed"));
        QVERIFY(dialog.navigator()->postRow());
        // Meanwhile another workstation takes the user name.
        auto second = kiv::catalogue::Catalogue::open(dir.path().toStdString());
        kiv::catalogue::UserRecord other;
        other.userId = "OTHER";
        other.userName = "John Smith";
        // "John Smith" was free when the dialog's row was posted, so the clash can only come to
        // light when Save applies the changes.
        kiv::catalogue::addUser(*second, other);

        dialog.findChild<QAbstractButton*>("SaveBtn")->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(prompts().askedTexts(), QStringList{"The user name 'John Smith' is already used by another user"});
        // Nothing applied, the staged changes kept.
        QVERIFY(!cat->inTransaction());
        QVERIFY(!second->findUser("JSMITH"));
        QCOMPARE(second->findUser("TESTER")->userName, std::string("Test User"));
        QVERIFY(dialog.model()->hasStaged());
        QVERIFY(rowOfUser(dialog, "JSMITH") >= 0);

        // Once the conflict is gone, Save applies everything.
        kiv::catalogue::deleteUser(*second, "OTHER", "TESTER");
        dialog.findChild<QAbstractButton*>("SaveBtn")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(second->findUser("JSMITH"));
        QCOMPARE(second->findUser("TESTER")->userName, std::string("Renamed"));
    }

    void storedUserIdIsFixed()
    {
        auto cat = twoAdmins();
        UsersDialog dialog(*cat, "TESTER");
        auto* model = dialog.model();
        // Row 0 is a stored user, whose id in column 0 is fixed, while the user name beside it can
        // be edited. A new row does take an id, as typeUser() shows. Column 4 is closed to editing
        // as well.
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
        QVERIFY(!(model->flags(model->index(0, 4)) & Qt::ItemIsEditable));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QString("Security"));
    }
};

int main(int argc, char** argv)
{
    // Widgets need the application object, so it is created before any test runs. qExec() returns
    // a non-zero value when tests fail, which becomes the exit code.
    QApplication app(argc, argv);
    TestUsersDialog t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_users_dialog.moc"
