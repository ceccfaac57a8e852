#include "gui/list_columns.h"

#include "gui/error_handler.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <algorithm>

namespace kiv::gui {

void fitColumnsToTexts(QTreeView* view, int padding, int minWidth, int maxWidth)
{
    QHeaderView* header = view->header();
    for (int c = 0; c + 1 < header->count(); ++c) {
        if (view->isColumnHidden(c)) {
            continue;
        }
        view->resizeColumnToContents(c);
        header->resizeSection(c, std::clamp(header->sectionSize(c) + padding, minWidth, maxWidth));
    }
}

int widestTextWidth(const QFontMetrics& metrics, std::vector<QString> texts)
{
    if (texts.size() > kMeasuredTexts) {
        const auto last = texts.begin() + static_cast<std::ptrdiff_t>(kMeasuredTexts);
        std::nth_element(texts.begin(), last - 1, texts.end(),
                         [](const QString& a, const QString& b) { return a.size() > b.size(); });
        texts.erase(last, texts.end());
    }
    int widest = 0;
    for (const QString& text : texts) {
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    return widest;
}

void HeaderSort::click(int clicked, QSortFilterProxyModel* proxy, QTreeView* view)
{
    BusyCursor busy;
    const bool descending = clicked == column && order == Qt::AscendingOrder;
    column = clicked;
    order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    proxy->sort(column, order);
    const QSignalBlocker block(view->header());
    view->header()->setSortIndicator(column, order);
    if (view->currentIndex().isValid()) {
        view->scrollTo(view->currentIndex());
    }
}

void HeaderSort::reapply(QSortFilterProxyModel* proxy) const
{
    if (column >= 0) {
        proxy->sort(column, order);
    }
}

} // namespace kiv::gui
