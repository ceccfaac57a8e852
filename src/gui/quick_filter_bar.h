#pragma once

// The quick filter above the document list ("Field", "Condition", "Search value" with its "Filter"
// button and the "Date" / "Calc" button). QuickFilterStrip is the widget: it builds its children
// (FilterField, FilterCondition, FilterValue, FilterButton, FilterValueButton, SearchValueLabel) and
// the main window places it. QuickFilterBar drives a strip and hides rows of the document list
// through its model and proxy.

#include "gui/document_list_model.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace kiv::gui {

// The strip's widgets ("QuickFilter"), laid out in one row.
class QuickFilterStrip : public QWidget
{
    Q_OBJECT

  public:
    explicit QuickFilterStrip(QWidget* parent = nullptr);

    QComboBox* field() const { return m_field; }
    QComboBox* condition() const { return m_condition; }
    QLineEdit* value() const { return m_value; }
    QLabel* valueLabel() const { return m_valueLabel; }
    QToolButton* filterButton() const { return m_filterButton; }
    // The "Date" or "Calc" button, hidden for other fields.
    QToolButton* valueButton() const { return m_valueButton; }
    // Why the value typed does not filter yet (hidden while it does).
    QLabel* problemLabel() const { return m_problem; }

  private:
    QComboBox* m_field;
    QComboBox* m_condition;
    QLineEdit* m_value;
    QLabel* m_valueLabel;
    QToolButton* m_filterButton;
    QToolButton* m_valueButton;
    QLabel* m_problem;
};

class QuickFilterBar : public QObject
{
    Q_OBJECT

  public:
    // strip must outlive the bar; model and proxy are the document list's.
    QuickFilterBar(QuickFilterStrip* strip, DocumentListModel& model, DocumentListProxy& proxy,
                   QObject* parent = nullptr);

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
    // The text beside the value box saying why the value typed does not filter; empty when it does.
    QString problem() const;

    // Presses the "Filter" button down (applying the filter) or releases it. A failure is shown in an
    // error box and leaves the button up; returns whether the filter applies now. Typing into the value
    // while the button is down never opens a box: see problem().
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
    void showProblem(const QString& text);

    DocumentListModel& m_model;
    DocumentListProxy& m_proxy;
    QComboBox* m_field = nullptr;
    QComboBox* m_condition = nullptr;
    QLineEdit* m_value = nullptr;
    QLabel* m_valueLabel = nullptr;
    QToolButton* m_filterButton = nullptr;
    QToolButton* m_valueButton = nullptr;
    QLabel* m_problem = nullptr;
    bool m_updating = false;
};

} // namespace kiv::gui
