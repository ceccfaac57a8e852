#pragma once

// What the dialogs' result lists of documents share (the status list, the document search): a
// read-only row list sorted by header clicks, columns fitted to their texts once filled, rows
// coloured by group, and reading their cells as the view shows them.

#include <QColor>
#include <QStringList>
#include <QVariant>
#include <initializer_list>

class QSortFilterProxyModel;
class QTreeView;

namespace kiv::gui {

// Sets view up as a read-only list of rows over model: no tree decoration, whole rows selected,
// clickable headers with a sort indicator (none at first).
void setUpResultView(QTreeView* view, QSortFilterProxyModel* model);

// Fits the first columns of view to their texts, within sensible widths.
void fitResultColumns(QTreeView* view, int columns);

// Makes a view row current and the only selected row, scrolled into view; nothing for a row that
// is not there.
void selectResultRow(QTreeView* view, int viewRow);

// The model data of a cell of a grouped row: its text, a tool tip on tipColumns (long texts that
// may be cut off), the group's background (invalid: the list's own colours) and a text colour that
// reads on it.
QVariant groupedRowData(const QStringList& cells, const QColor& background, int column, int role,
                        std::initializer_list<int> tipColumns);

// A cell's text and a row's background as the view's model gives them.
QString resultCellText(const QSortFilterProxyModel* proxy, int viewRow, int column);
QColor resultRowBackground(const QSortFilterProxyModel* proxy, int viewRow);

} // namespace kiv::gui
