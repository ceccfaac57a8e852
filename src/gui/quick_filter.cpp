/*
 * Turns a field, a condition and a value into one flag per row, true meaning the row is to be
 * hidden; the caller hands the flags to the model. A field is known by its caption: fieldKind
 * decides how its values compare, and filteredColumn finds the cell to read. The condition texts
 * offered by conditionChoices are the same literals that hiddenRows compares, so a wording changed
 * in one must change in the other. Nothing is kept between calls, and a value that can't be read
 * throws before any flags are returned.
 */
#include "gui/quick_filter.h"

#include "catalogue/file_extensions.h"
#include "util/error.h"

#include <QCollator>
#include <algorithm>
#include <optional>

namespace kiv::gui::quickfilter {

namespace {

// A whole number as StrToInt reads it: blanks around, an optional sign, decimal digits.
std::optional<qint64> parseInteger(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        return std::nullopt;
    }
    // The sign is skipped here so that the loop sees digits only; "-" alone has none and is
    // refused.
    int start = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    if (start == t.size()) {
        return std::nullopt;
    }
    for (int i = start; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') {
            return std::nullopt;
        }
    }
    // The text has the right form by now, so ok turns false only for a number beyond 64 bits, such
    // as 9223372036854775808.
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// The first column with this caption, or -1 when there is none; hiddenRows then compares against
// empty text.
int filteredColumn(const QString& field)
{
    for (int c = 0; c < DocColumnCount; ++c) {
        if (docColumnCaption(c).compare(field, Qt::CaseInsensitive) == 0) {
            return c;
        }
    }
    return -1;
}

} // namespace

// Captions are compared exactly, letter case included, and whatever is left over counts as a text
// column.
FieldKind fieldKind(const QString& field)
{
    if (field.isEmpty()) {
        return FieldKind::None;
    }
    if (field == docColumnCaption(ColFileDate)) {
        return FieldKind::FileDate;
    }
    if (field == docColumnCaption(ColSize)) {
        return FieldKind::Size;
    }
    if (field == kExtensionField) {
        return FieldKind::Extension;
    }
    return FieldKind::Text;
}

ConditionChoices conditionChoices(const QString& field, const std::vector<DocumentRow>& rows)
{
    ConditionChoices c;
    switch (fieldKind(field)) {
    case FieldKind::None:
        break;
    case FieldKind::FileDate:
        // chosen is an index into this list: 2 starts with "later than".
        c.items = {"earlier than", "equal to", "later than"};
        c.chosen = 2;
        c.valueButton = "Date";
        break;
    case FieldKind::Size:
        c.items = {"greater or equal to", "less or equal to"};
        c.chosen = 0;
        c.valueButton = "Calc";
        break;
    case FieldKind::Extension:
        c.items = extensionChoices(rows);
        // Entry 0 is the empty one put in front by extensionChoices, so no extension is chosen at
        // first.
        c.chosen = 0;
        c.editable = true;
        c.valueShown = false;
        break;
    case FieldKind::Text:
        c.items = {"Contains", "Equals", "Starts with"};
        c.chosen = 0;
        break;
    }
    return c;
}

QString extensionOf(const QString& fileName)
{
    // The last period counts: "a.tar.gz" gives ".gz", and ".profile" is an extension as a whole.
    const qsizetype dot = fileName.lastIndexOf('.');
    if (dot < 0) {
        return {};
    }
    return fileName.mid(dot).toLower();
}

QStringList extensionChoices(const std::vector<DocumentRow>& rows)
{
    QStringList list;
    for (const auto& r : rows) {
        const QString ext = extensionOf(r.fileName);
        if (!ext.isEmpty()) {
            list << ext;
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(list.begin(), list.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    // unique drops equal neighbours only, so the sort has to come first. The empty entry is added
    // afterwards to stay in front: .txt, .htm, .txt becomes "", .htm, .txt.
    list.erase(std::unique(list.begin(), list.end()), list.end());
    list.prepend(QString());
    return list;
}

QStringList fieldChoices(const std::vector<bool>& columnVisible)
{
    QStringList list{QString()};
    for (int c = 0; c < DocColumnCount; ++c) {
        // A column beyond the end of columnVisible counts as not visible.
        if (static_cast<size_t>(c) < columnVisible.size() && columnVisible[static_cast<size_t>(c)]) {
            list << docColumnCaption(c);
        }
    }
    list << kExtensionField;
    return list;
}

// Group separators and units fall away: "1,234 KB" gives 1234. A sign between digits leaves no
// integer, which counts as 0.
qint64 cellNumber(const QString& cell)
{
    QString digits;
    for (QChar ch : cell) {
        if ((ch >= '0' && ch <= '9') || ch == '+' || ch == '-') {
            digits += ch;
        }
    }
    return parseInteger(digits).value_or(0);
}

std::vector<bool> hiddenRows(const std::vector<DocumentRow>& rows, const QString& field, const QString& condition,
                             const QString& value, const Locale& locale)
{
    // The value is checked first, so with both missing the message is the one about the value.
    if (value.isEmpty()) {
        throw Error(kNoValue);
    }
    if (field.isEmpty()) {
        throw Error(kNoField);
    }
    std::vector<bool> hidden(rows.size(), false);
    const int column = filteredColumn(field);
    const FieldKind kind = fieldKind(field);

    if (kind == FieldKind::FileDate) {
        const DateTime wanted = str::strToDateTimeVar(value.toStdString(), locale);
        for (size_t i = 0; i < rows.size(); ++i) {
            // A row without a date has no cell to compare: it never matches.
            if (rows[i].filedate.isZero()) {
                hidden[i] = true;
                continue;
            }
            // The time of day is dropped: for a plain date as value, a file saved at 15:30 that
            // day is "equal to" it, not "later than".
            const DateTime cell = rows[i].filedate.dateOnly();
            if (condition == "earlier than") {
                hidden[i] = !(cell < wanted);
            } else if (condition == "equal to") {
                hidden[i] = cell != wanted;
            } else if (condition == "later than") {
                hidden[i] = !(cell > wanted);
            }
        }
        return hidden;
    }

    if (kind == FieldKind::Size) {
        const std::optional<qint64> wanted = parseInteger(value);
        if (!wanted) {
            throw Error(kNotInteger);
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            // The number is read from the cell's displayed text, so the value is compared in the
            // unit the list shows. With 1024 and "greater or equal to", 1023 is hidden and 1024
            // stays.
            const qint64 n = cellNumber(DocumentListModel::cellText(rows[i], column));
            if (condition == "greater or equal to") {
                hidden[i] = n < *wanted;
            } else if (condition == "less or equal to") {
                hidden[i] = n > *wanted;
            }
        }
        return hidden;
    }

    // Text columns. "Extension" and a field that names no column compare against nothing.
    // Column 0 is shown with "/" between folder names; a value may be typed with either.
    QString needle = value;
    if (column == ColSubFolders) {
        needle.replace('\\', '/');
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        // Without a column the cell is empty, and as the value never is, every row gets hidden.
        const QString cell = column >= 0 ? DocumentListModel::cellText(rows[i], column) : QString();
        if (condition == "Starts with") {
            hidden[i] = !cell.startsWith(needle, Qt::CaseInsensitive);
        } else if (condition == "Equals") {
            hidden[i] = cell.compare(needle, Qt::CaseInsensitive) != 0;
        } else {
            // "Contains", and also a condition that is none of the texts above.
            hidden[i] = !cell.contains(needle, Qt::CaseInsensitive);
        }
    }
    return hidden;
}

std::vector<bool> hiddenByExtension(const std::vector<DocumentRow>& rows, const QString& ext)
{
    std::vector<bool> hidden(rows.size(), false);
    // A typed extension may come without its period.
    const QString wanted = QString::fromStdString(catalogue::normaliseExtension(ext.toStdString()));
    for (size_t i = 0; i < rows.size(); ++i) {
        // The whole extension must match: ".htm" hides "page.html".
        hidden[i] = extensionOf(rows[i].fileName).compare(wanted, Qt::CaseInsensitive) != 0;
    }
    return hidden;
}

} // namespace kiv::gui::quickfilter
