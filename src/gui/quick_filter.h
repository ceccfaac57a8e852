#pragma once

// The quick filter's rules, without its widgets: which conditions a field offers, the "Extension"
// choices, and which rows a filter hides. QuickFilterBar (quick_filter_bar.h) binds them to the strip.

#include "gui/document_list_model.h"
#include "util/locale.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kiv::gui::quickfilter {

inline constexpr const char* kNoValue = "Search value must be specified";
inline constexpr const char* kNoField = "Field must be specified";
inline constexpr const char* kNotInteger = "Integer value required";
inline constexpr const char* kExtensionField = "Extension";

enum class FieldKind { None, FileDate, Size, Extension, Text };

// The kind of a field of the "Field" choices: "" none, "File date", "Size", "Extension", any other a
// text column.
FieldKind fieldKind(const QString& field);

// What the "Condition" control offers for a field.
struct ConditionChoices
{
    QStringList items;
    int chosen = -1;        // the entry chosen at first (-1: none)
    bool editable = false;  // "Extension": an editable drop-down
    bool valueShown = true; // the value box and its label "Search value"
    QString valueButton;    // caption of the value box's second button, empty: hidden
};
// The conditions of a field; "Extension" takes its choices from rows.
ConditionChoices conditionChoices(const QString& field, const std::vector<DocumentRow>& rows);

// The extension of a file name, lower-cased, with its leading period; empty for a name without one.
QString extensionOf(const QString& fileName);
// An empty entry, then the distinct extensions of the rows' file names in alphabetical order.
QStringList extensionChoices(const std::vector<DocumentRow>& rows);

// The "Field" choices: an empty entry, the caption of every visible column in column order,
// "Extension".
QStringList fieldChoices(const std::vector<bool>& columnVisible);

// The hidden flag of every row for a filter of field by condition and value. The filtered column is
// the first whose caption equals field (letter case ignored). Throws kiv::Error: kNoValue for an empty
// value, kNoField for no field, kNotInteger for a "Size" value that is not an integer, and the date
// conversion's message for a "File date" value that is not a date.
std::vector<bool> hiddenRows(const std::vector<DocumentRow>& rows, const QString& field, const QString& condition,
                             const QString& value, const Locale& locale = Locale::system());

// The hidden flag of every row for the "Extension" condition ext (letter case ignored).
std::vector<bool> hiddenByExtension(const std::vector<DocumentRow>& rows, const QString& ext);

// The number a "Size" cell stands for: the integer formed by its digits and signs (0 for none).
qint64 cellNumber(const QString& cell);

} // namespace kiv::gui::quickfilter
