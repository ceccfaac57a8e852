#pragma once

// QuickFilterBar: the quick filter strip above the document list ("Field", "Condition", "Search value"
// with its "Filter" button and the "Date" / "Calc" button). It drives the strip's widgets, which the
// main window builds (FilterField, FilterCondition, FilterValue, FilterButton, FilterValueButton,
// SearchValueLabel), and hides rows of the document list through its model and proxy.

#include "gui/document_list_model.h"

#include <QObject>
#include <QPointer>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace kiv::gui {

class QuickFilterBar : public QObject
{
    Q_OBJECT

  public:
    // strip holds the filter widgets by their object names; model and proxy are the document list's.
    QuickFilterBar(QWidget* strip, DocumentListModel& model, DocumentListProxy& proxy, QObject* parent = nullptr);

    // RefreshFilterFields: the "Field" choices become an empty entry, the caption of every visible
    // column and "Extension"; the chosen field stays chosen when it is still offered.
    void refreshFields(const std::vector<bool>& columnVisible);
    // The list was refilled: the "Filter" button is released (all rows visible).
    void listFilled();

    // The field and condition chosen, the value typed; for tests and the window.
    QString field() const;
    QString condition() const;
    QComboBox* fieldBox() const { return m_field; }
    QComboBox* conditionBox() const { return m_condition; }
    QLineEdit* valueBox() const { return m_value; }
    QToolButton* filterButton() const { return m_filterButton; }
    QToolButton* valueButton() const { return m_valueButton; }

    // Presses the "Filter" button down (applying the filter) or releases it. A failure is shown in an
    // error box and leaves the button up; returns whether the filter applies now.
    bool setFilterDown(bool down);

  private:
    void fieldChanged();
    void conditionChanged();
    void valueChanged();
    void filterToggled(bool down);
    void apply();
    void release();
    void chooseValue();
    void updateValueEnabled();

    DocumentListModel& m_model;
    DocumentListProxy& m_proxy;
    QComboBox* m_field = nullptr;
    QComboBox* m_condition = nullptr;
    QLineEdit* m_value = nullptr;
    QLabel* m_valueLabel = nullptr;
    QToolButton* m_filterButton = nullptr;
    QToolButton* m_valueButton = nullptr;
    bool m_updating = false;
};

} // namespace kiv::gui
