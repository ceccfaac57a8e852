// The "Date search" and "Size range" dialogs: the criterion each choice gives, and the ask
// functions the search dialogs call.

#include "dialog_driver.h"
#include "gui/date_search_dialog.h"
#include "gui/size_range_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace kiv::gui;
using kiv::search::DateOption;
using kiv::search::SizeOption;

// Lets SizeOption be used as a QTest column and fetched by QFETCH. The date rows further down go
// without this by casting their option to int.
Q_DECLARE_METATYPE(SizeOption)

class TestCriterionDialogs : public QObject
{
    Q_OBJECT

  private slots:
    // Sizes are entered in kilobytes of 1024 bytes, while the criterion compares bytes: 100
    // becomes 102400.
    void sizeCriterionOfEachChoice_data()
    {
        QTest::addColumn<SizeOption>("option");
        QTest::addColumn<QString>("condition"); // empty: left as the dialog opens
        QTest::addColumn<int>("kilobytes");
        QTest::addColumn<QString>("expected");

        QTest::newRow("less than 100KB") << SizeOption::LessThan100KB << "" << 0 << "<=102400";
        // The megabyte here is 1000 kilobytes: 1000 * 1024 = 1024000, not 1048576. The next row
        // uses the same limit, so the two options meet without gap or overlap.
        QTest::newRow("less than 1MB") << SizeOption::LessThan1MB << "" << 0 << "<=1024000";
        QTest::newRow("greater than 1MB") << SizeOption::GreaterThan1MB << "" << 0 << ">1024000";
        // "at least" gives a strict ">", so a file of exactly 102400 bytes matches "at most 100"
        // but not "at least 100".
        QTest::newRow("at least 100") << SizeOption::SpecifySize << "at least" << 100 << ">102400";
        QTest::newRow("at most 100") << SizeOption::SpecifySize << "at most" << 100 << "<=102400";
        // 99999999 * 1024 = 102399998976, which needs more than 32 bits. Multiplied as int, the
        // result would overflow.
        QTest::newRow("beyond 32 bits") << SizeOption::SpecifySize << "at least" << 99999999 << ">102399998976";
        // 3145728 * 1024 = 3221225472 lies above the largest signed 32-bit value, 2147483647,
        // though it would still fit an unsigned one.
        QTest::newRow("3 GB") << SizeOption::SpecifySize << "at most" << 3145728 << "<=3221225472";
        // An empty criterion stands for no restriction on size.
        QTest::newRow("nothing chosen clears") << SizeOption::None << "" << 0 << "";
    }

    void sizeCriterionOfEachChoice()
    {
        QFETCH(SizeOption, option);
        QFETCH(QString, condition);
        QFETCH(int, kilobytes);
        QFETCH(QString, expected);

        SizeRangeDialog dialog;
        // None means that no option is clicked, so the dialog is judged as it opens.
        if (option != SizeOption::None) {
            dialog.optionButton(option)->click();
        }
        if (!condition.isEmpty()) {
            dialog.conditionBox()->setCurrentText(condition);
        }
        // Set for the preset options as well, where it is 0 and must not affect the criterion.
        dialog.sizeBox()->setValue(kilobytes);
        // A spin box silently clamps to its range. This check makes sure that the large values
        // really arrived before the criterion is judged.
        QCOMPARE(dialog.sizeBox()->value(), kilobytes);
        QCOMPARE(QString::fromStdString(dialog.criterion()), expected);
    }

    // The two fields belong to "specify size" alone: they are off at the start, on with that
    // option and off again with another.
    void sizeFieldsFollowTheSpecifyOption()
    {
        SizeRangeDialog dialog;
        QVERIFY(!dialog.conditionBox()->isEnabled());
        QVERIFY(!dialog.sizeBox()->isEnabled());
        // No option is preselected, which is why accepting at once gives an empty criterion.
        for (auto* box : dialog.findChildren<QRadioButton*>()) {
            QVERIFY(!box->isChecked());
        }
        dialog.optionButton(SizeOption::SpecifySize)->click();
        QVERIFY(dialog.conditionBox()->isEnabled());
        QVERIFY(dialog.sizeBox()->isEnabled());
        dialog.optionButton(SizeOption::LessThan1MB)->click();
        QVERIFY(!dialog.conditionBox()->isEnabled());
        QVERIFY(!dialog.sizeBox()->isEnabled());
        QCOMPARE(dialog.criterion(), std::string("<=1024000"));
    }

    // Three outcomes have to stay distinct for the caller: a criterion, an empty string that
    // clears it, and nullopt for a cancelled dialog, which leaves the choice alone.
    void askSizeGivesTheCriterionOrNothing()
    {
        // The handler is set up first, since askSizeCriterion() blocks until its dialog is closed.
        test::onNextDialog<SizeRangeDialog>([](SizeRangeDialog* d) {
            d->optionButton(SizeOption::SpecifySize)->click();
            d->conditionBox()->setCurrentText("at most");
            d->sizeBox()->setValue(100);
            d->accept();
        });
        QCOMPARE(askSizeCriterion(nullptr), std::optional<std::string>("<=102400"));

        test::onNextDialog<SizeRangeDialog>([](SizeRangeDialog* d) { d->accept(); });
        QCOMPARE(askSizeCriterion(nullptr), std::optional<std::string>(""));

        test::onNextDialog<SizeRangeDialog>([](SizeRangeDialog* d) {
            // An option is chosen before the dialog is rejected, to show that the choice is
            // dropped and not returned.
            d->optionButton(SizeOption::LessThan100KB)->click();
            d->reject();
        });
        QCOMPARE(askSizeCriterion(nullptr), std::nullopt);
    }

    void dateDialogOpensOnThePastWeek()
    {
        // The day is passed in, so the expected dates stay fixed whenever the test runs.
        DateSearchDialog dialog(nullptr, QDate(2026, 3, 10));
        QVERIFY(dialog.optionButton(DateOption::PastWeek)->isChecked());
        // Seven days back from 10 March is 3 March. Both ends belong to the range, as the
        // criterion uses >= and <=.
        QCOMPARE(dialog.fromEdit()->date(), QDate(2026, 3, 3));
        QCOMPARE(dialog.toEdit()->date(), QDate(2026, 3, 10));
        QVERIFY(!dialog.fromEdit()->isEnabled());
        QVERIFY(!dialog.toEdit()->isEnabled());
        QCOMPARE(dialog.criterion(), std::string(">='2026-03-03',<='2026-03-10'"));
    }

    void dateOptionsSetTheirRange_data()
    {
        // Stored as int and cast back to DateOption in the test, so the enum needs no metatype.
        QTest::addColumn<int>("option");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("expected");

        // Seven days back from 3 January crosses into the previous year.
        QTest::newRow("past week") << int(DateOption::PastWeek) << QDate(2026, 1, 3) << ">='2025-12-27',<='2026-01-03'";
        // The past month is 30 days: 10 March minus 30 is 8 February, where a calendar month would
        // give 10 February.
        QTest::newRow("past month") << int(DateOption::PastMonth) << QDate(2026, 3, 10)
                                    << ">='2026-02-08',<='2026-03-10'";
        // The past year is 365 days. With 29 February 2024 in between, this leads to 2 March 2023
        // and not to 1 March.
        QTest::newRow("past year over a leap day")
            << int(DateOption::PastYear) << QDate(2024, 3, 1) << ">='2023-03-02',<='2024-03-01'";
    }

    void dateOptionsSetTheirRange()
    {
        QFETCH(int, option);
        QFETCH(QDate, today);
        QFETCH(QString, expected);
        DateSearchDialog dialog(nullptr, today);
        // Moves the start date far away first, so the option under test has to set it anew. It
        // also unchecks the past week, which is selected on opening, so that clicking it is a real
        // change.
        dialog.optionButton(DateOption::SpecifiedDates)->click();
        dialog.fromEdit()->setDate(QDate(2001, 1, 1));
        dialog.optionButton(static_cast<DateOption>(option))->click();
        QCOMPARE(QString::fromStdString(dialog.criterion()), expected);
    }

    void specifiedDatesArePickedThenOverwritten()
    {
        DateSearchDialog dialog(nullptr, QDate(2026, 3, 10));
        dialog.optionButton(DateOption::SpecifiedDates)->click();
        QVERIFY(dialog.fromEdit()->isEnabled());
        QVERIFY(dialog.toEdit()->isEnabled());
        // Choosing "Specified dates" keeps what the pickers hold.
        QCOMPARE(dialog.fromEdit()->date(), QDate(2026, 3, 3));
        dialog.fromEdit()->setDate(QDate(2005, 1, 1));
        dialog.toEdit()->setDate(QDate(2005, 1, 31));
        QCOMPARE(dialog.criterion(), std::string(">='2005-01-01',<='2005-01-31'"));

        // Going back to a preset overwrites the dates picked by hand and locks the pickers again.
        dialog.optionButton(DateOption::PastMonth)->click();
        QVERIFY(!dialog.fromEdit()->isEnabled());
        QCOMPARE(dialog.criterion(), std::string(">='2026-02-08',<='2026-03-10'"));
    }

    void askDateGivesTheCriterionOrNothing()
    {
        // askDateCriterion() takes no date, so the expected week is worked out from the current
        // day.
        const QDate today = QDate::currentDate();
        test::onNextDialog<DateSearchDialog>([](DateSearchDialog* d) {
            d->optionButton(DateOption::SpecifiedDates)->click();
            d->fromEdit()->setDate(QDate(2005, 1, 1));
            d->toEdit()->setDate(QDate(2005, 1, 31));
            d->accept();
        });
        QCOMPARE(askDateCriterion(nullptr), std::optional<std::string>(">='2005-01-01',<='2005-01-31'"));

        // Unlike the size dialog, this one opens with an option selected, so accepting it
        // untouched gives the past week and not an empty string.
        test::onNextDialog<DateSearchDialog>([](DateSearchDialog* d) { d->accept(); });
        const QString week =
            ">='" + today.addDays(-7).toString("yyyy-MM-dd") + "',<='" + today.toString("yyyy-MM-dd") + "'";
        QCOMPARE(askDateCriterion(nullptr), std::optional<std::string>(week.toStdString()));

        test::onNextDialog<DateSearchDialog>([](DateSearchDialog* d) { d->reject(); });
        QCOMPARE(askDateCriterion(nullptr), std::nullopt);
    }
};

// Builds the application object and runs the slots; these dialogs need no set-up ahead of it.
QTEST_MAIN(TestCriterionDialogs)
#include "test_criterion_dialogs.moc"
