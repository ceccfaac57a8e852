#pragma once

// The "Date search" dialog: four options (the past week, month or year, or dates the user picks)
// and two date pickers; OK gives the date criterion of the search dialogs, such as
// >='2005-01-01',<='2005-01-31'. The rules are the core's (search/criteria.h).

#include "search/criteria.h"

#include <QDate>
#include <QDialog>
#include <optional>
#include <string>

class QDateEdit;
class QRadioButton;

namespace kiv::gui {

class DateSearchDialog : public QDialog
{
    Q_OBJECT

  public:
    // today: the day the options count back from. The dialog opens with "Within the past week"
    // selected and the pickers holding that week.
    explicit DateSearchDialog(QWidget* parent = nullptr, const QDate& today = QDate::currentDate());

    // Selects an option as a click on it does: the pickers are enabled only for "Specified dates"
    // and are set to the range the option names (left as they are for "Specified dates").
    void chooseOption(search::DateOption option);
    search::DateOption option() const { return m_option; }
    // The criterion of the pickers' dates, whichever option is selected.
    std::string criterion() const;

    QRadioButton* optionButton(search::DateOption option) const;
    QDateEdit* fromEdit() const { return m_from; }
    QDateEdit* toEdit() const { return m_to; }

  private:
    QRadioButton* addOption(search::DateOption option, const char* name, const QString& caption);
    search::DateRange pickedRange() const;

    DateTime m_today;
    search::DateOption m_option = search::DateOption::PastWeek;
    QRadioButton* m_options[4] = {};
    QDateEdit* m_from;
    QDateEdit* m_to;
};

// Shows the "Date search" dialog modally over parent. The date criterion after OK, nothing after
// Cancel (the caller then changes nothing).
std::optional<std::string> askDateCriterion(QWidget* parent);

} // namespace kiv::gui
