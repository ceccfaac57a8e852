#pragma once

// The "Size range" dialog: three fixed size options and "Specify size (in KB)" with "at least" or
// "at most" and a number of kilobytes; OK gives the size criterion of the search dialogs, such as
// "<=102400" (sizes are 64-bit). The rules are the core's (search/criteria.h).

#include "search/criteria.h"

#include <QDialog>
#include <optional>
#include <string>

class QComboBox;
class QRadioButton;
class QSpinBox;

namespace kiv::gui {

class SizeRangeDialog : public QDialog
{
    Q_OBJECT

  public:
    // Opens with no option selected; the condition and the size are enabled only for "Specify size
    // (in KB)".
    explicit SizeRangeDialog(QWidget* parent = nullptr);

    // Selects an option as a click on it does.
    void chooseOption(search::SizeOption option);
    search::SizeOption option() const { return m_option; }
    // The criterion of the dialog's state; empty when no option and no condition is chosen (the
    // caller's size field is then cleared).
    std::string criterion() const;

    QRadioButton* optionButton(search::SizeOption option) const;
    QComboBox* conditionBox() const { return m_condition; }
    QSpinBox* sizeBox() const { return m_size; }

  private:
    QRadioButton* addOption(search::SizeOption option, const char* name, const QString& caption);

    search::SizeOption m_option = search::SizeOption::None;
    QRadioButton* m_options[5] = {};
    QComboBox* m_condition;
    QSpinBox* m_size;
};

// Shows the "Size range" dialog modally over parent. The size criterion after OK (empty: clear the
// size field), nothing after Cancel (the caller then changes nothing).
std::optional<std::string> askSizeCriterion(QWidget* parent);

} // namespace kiv::gui
