// The quick filter's rules: which rows a filter hides for every field kind, its messages, the "Extension"
// choices and the conditions each field offers.

#include "gui/quick_filter.h"
#include "util/error.h"

#include <QTest>

using namespace kiv;
using namespace kiv::gui;

namespace {

// Fills only the fields that the tests filter on; the others keep their defaults.
DocumentRow row(const char* caption, const char* fileName, const char* title, qint64 size, DateTime date)
{
    DocumentRow r;
    r.caption = caption;
    r.fileName = fileName;
    r.title = title;
    r.fileSize = size;
    r.filedate = date;
    return r;
}

// The expected results name these rows by index, 0 to 3, so a new row belongs at the end. They
// include both cases of the pdf extension, a name without extension, an empty title, a size of 0
// and a missing date.
std::vector<DocumentRow> sampleRows()
{
    return {
        row("", "Annual.pdf", "Annual report", 1500, DateTime{2021, 5, 4, 10, 30, 0, 0}),
        row("", "budget.PDF", "The annual budget", 999, DateTime{2021, 5, 5, 8, 0, 0, 0}),
        row("2020\\Q1", "notes.txt", "annual notes", 1234567, DateTime{2020, 1, 1, 23, 59, 59, 0}),
        row("2020\\Q2", "README", "", 0, DateTime{}),
    };
}

// Turns the flags into the indexes of the rows that are not hidden: {false, true, false, true}
// gives "0,2". If every row is hidden the text is empty.
QString visibleRows(const std::vector<bool>& hidden)
{
    QStringList list;
    for (size_t i = 0; i < hidden.size(); ++i) {
        if (!hidden[i]) {
            list << QString::number(i);
        }
    }
    return list.join(",");
}

} // namespace

class TestQuickFilter : public QObject
{
    Q_OBJECT

  private slots:
    // Runs once before the first test. The fixed locale makes dates such as 2021-05-04 read the
    // same whatever the machine's settings are.
    void initTestCase() { Locale::setSystem(Locale::iso()); }

    void hiddenRows_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("visible"); // the rows left, or the error message
        // Text columns ignore letter case.
        QTest::newRow("title starts with, lower case") << "Title"
                                                       << "Starts with"
                                                       << "annual"
                                                       << "0,2";
        QTest::newRow("title contains") << "Title"
                                        << "Contains"
                                        << "ANNUAL"
                                        << "0,1,2";
        QTest::newRow("title equals") << "Title"
                                      << "Equals"
                                      << "annual NOTES"
                                      << "2";
        // The field's own name is also matched without regard to letter case.
        QTest::newRow("field letter case") << "title"
                                           << "Equals"
                                           << "annual notes"
                                           << "2";
        QTest::newRow("file name contains") << "File name"
                                            << "Contains"
                                            << ".pdf"
                                            << "0,1";
        // The rows hold their sub-folders with a backslash. This case and the next show that a
        // value typed with either separator finds them.
        QTest::newRow("sub-folders with either separator") << "Sub-folders"
                                                           << "Starts with"
                                                           << "2020\\q"
                                                           << "2,3";
        QTest::newRow("sub-folders as shown") << "Sub-folders"
                                              << "Equals"
                                              << "2020/Q2"
                                              << "3";
        // Sizes.
        QTest::newRow("size at least") << "Size"
                                       << "greater or equal to"
                                       << "1500"
                                       << "0,2";
        QTest::newRow("size at most") << "Size"
                                      << "less or equal to"
                                      << "1500"
                                      << "0,1,3";
        // The sign is accepted and the value read as 1000, which leaves out row 1 with 999.
        QTest::newRow("size with a sign") << "Size"
                                          << "greater or equal to"
                                          << "+1000"
                                          << "0,2";
        // A typed value must be a plain integer, although cellNumber accepts thousands separators
        // in a displayed cell.
        QTest::newRow("size with thousands separators") << "Size"
                                                        << "greater or equal to"
                                                        << "1,500" << quickfilter::kNotInteger;
        QTest::newRow("size not a number") << "Size"
                                           << "less or equal to"
                                           << "12k" << quickfilter::kNotInteger;
        // Dates: the day counts, not the time; a row without a date never matches.
        QTest::newRow("date earlier than") << "File date"
                                           << "earlier than"
                                           << "2021-05-04"
                                           << "2";
        // Row 0 is dated 10:30 on that day and still matches, because the time is left out of the
        // comparison.
        QTest::newRow("date equal to") << "File date"
                                       << "equal to"
                                       << "2021-05-04"
                                       << "0";
        QTest::newRow("date later than") << "File date"
                                         << "later than"
                                         << "2021-05-04"
                                         << "1";
        QTest::newRow("date that does not read") << "File date"
                                                 << "later than"
                                                 << "2021-13-45"
                                                 << "'2021-13-45' is not a valid date and time";
        // Messages, in this order.
        QTest::newRow("no value") << "Title"
                                  << "Contains"
                                  << "" << quickfilter::kNoValue;
        // With both missing, the message about the value wins, so the value is checked before the
        // field.
        QTest::newRow("no value and no field") << ""
                                               << ""
                                               << "" << quickfilter::kNoValue;
        QTest::newRow("no field") << ""
                                  << ""
                                  << "x" << quickfilter::kNoField;
    }

    void hiddenRows()
    {
        QFETCH(QString, field);
        QFETCH(QString, condition);
        QFETCH(QString, value);
        QFETCH(QString, visible);
        QString result;
        try {
            // An invalid filter is reported by an exception. Its text takes the place of the row
            // list, so one expected column serves both outcomes.
            result = visibleRows(quickfilter::hiddenRows(sampleRows(), field, condition, value));
        } catch (const Error& e) {
            result = QString::fromUtf8(e.what());
        }
        QCOMPARE(result, visible);
    }

    void sizeCellsCountByTheirDigits()
    {
        QCOMPARE(quickfilter::cellNumber("1,234,567"), qint64(1234567));
        // Separators and the unit are skipped and the digits joined, so "1 500 bytes" gives 1500.
        // A leading minus is kept, and an empty cell counts as 0.
        QCOMPARE(quickfilter::cellNumber("1 500 bytes"), qint64(1500));
        QCOMPARE(quickfilter::cellNumber("-42"), qint64(-42));
        QCOMPARE(quickfilter::cellNumber(""), qint64(0));
    }

    void extensions()
    {
        const auto rows = sampleRows();
        // Only the part from the last dot counts, in lower case, so ".Final" is not taken as the
        // extension.
        QCOMPARE(quickfilter::extensionOf("Report.Final.PDF"), QString(".pdf"));
        QCOMPARE(quickfilter::extensionOf("README"), QString());
        // Annual.pdf and budget.PDF share one entry because extensions are compared in lower case.
        QCOMPARE(quickfilter::extensionChoices(rows), QStringList({"", ".pdf", ".txt"}));
        QCOMPARE(visibleRows(quickfilter::hiddenByExtension(rows, ".PDF")), QString("0,1"));
        // The dot may be left out when the extension is typed.
        QCOMPARE(visibleRows(quickfilter::hiddenByExtension(rows, "txt")), QString("2"));
    }

    void conditionsOfEachField()
    {
        const auto rows = sampleRows();
        const auto date = quickfilter::conditionChoices("File date", rows);
        QCOMPARE(date.items, QStringList({"earlier than", "equal to", "later than"}));
        // chosen is an index into items, here 2 for "later than". QStringList::value returns an
        // empty text for an index out of range, so a wrong one fails the comparison without a
        // crash.
        QCOMPARE(date.items.value(date.chosen), QString("later than"));
        QCOMPARE(date.valueButton, QString("Date"));
        const auto size = quickfilter::conditionChoices("Size", rows);
        QCOMPARE(size.items, QStringList({"greater or equal to", "less or equal to"}));
        QCOMPARE(size.chosen, 0);
        QCOMPARE(size.valueButton, QString("Calc"));
        const auto ext = quickfilter::conditionChoices("Extension", rows);
        QCOMPARE(ext.items, QStringList({"", ".pdf", ".txt"}));
        QVERIFY(ext.editable);
        // For an extension the condition box itself holds the value, so it can be edited and the
        // separate value field is hidden.
        QVERIFY(!ext.valueShown);
        const auto text = quickfilter::conditionChoices("Title", rows);
        QCOMPARE(text.items, QStringList({"Contains", "Equals", "Starts with"}));
        QCOMPARE(text.chosen, 0);
        QVERIFY(text.valueButton.isEmpty());
        QVERIFY(quickfilter::conditionChoices("", rows).items.isEmpty());

        // Four flags are true, yet five names follow the empty entry, so one of the names is
        // offered without a set flag. The names keep a fixed order.
        QCOMPARE(quickfilter::fieldChoices({false, true, false, true, true, false, true, false}),
                 QStringList({"", "File name", "Title", "File date", "Size", "Extension"}));
    }
};

// The macro supplies main with the application object. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestQuickFilter)
#include "test_quick_filter.moc"
