/*
 * Builds the size-range form and turns its state into a criterion string. The constructor wires
 * every radio button, through addOption(), to chooseOption(), which records the option and
 * switches the condition and number fields on or off. criterion() then hands the recorded option,
 * the condition text and the number to the core, which does the formatting. askSizeCriterion()
 * wraps one modal run of the form.
 */
#include "gui/size_range_dialog.h"

#include "gui/qt_strings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kiv::gui {

SizeRangeDialog::SizeRangeDialog(QWidget* parent) : QDialog(parent), m_condition(new QComboBox), m_size(new QSpinBox)
{
    setObjectName("SizeRangeForm");
    setWindowTitle("Size range");

    m_condition->setObjectName("Condition1");
    m_condition->addItems({"at least", "at most"});
    // Adding items to an empty combo box selects the first one, so the index is cleared after
    // addItems(). At -1 currentText() is empty, which is what criterion() passes on.
    m_condition->setCurrentIndex(-1); // no condition: OK without an option clears the field
    m_condition->setEnabled(false);
    m_size->setObjectName("size1");
    // The spin box works in int, so the core's limit is narrowed here and has to fit in one.
    m_size->setRange(0, static_cast<int>(search::kMaxSizeKilobytes));
    m_size->setGroupSeparatorShown(true);
    m_size->setEnabled(false);

    auto* box = new QGroupBox;
    auto* options = new QVBoxLayout(box);
    options->addWidget(addOption(search::SizeOption::LessThan100KB, "Lessthan100Kb", "Less than 100KB"));
    options->addWidget(addOption(search::SizeOption::LessThan1MB, "LessThan1MB", "Less than 1MB"));
    options->addWidget(addOption(search::SizeOption::GreaterThan1MB, "GreaterThan1MB", "Greater than 1MB"));
    options->addWidget(addOption(search::SizeOption::SpecifySize, "SpecifiedSize", "Specify size (in KB)"));
    auto* specified = new QHBoxLayout;
    specified->setContentsMargins(20, 0, 0, 0);
    specified->addWidget(m_condition);
    specified->addWidget(m_size, 1);
    options->addLayout(specified);

    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("CancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(buttons);
}

QRadioButton* SizeRangeDialog::addOption(search::SizeOption option, const char* name, const QString& caption)
{
    auto* button = new QRadioButton(caption);
    button->setObjectName(name);
    // The enum value is the array index, so a new SizeOption needs a value below the array's
    // length of 5. An option that never gets a button keeps its null entry.
    m_options[static_cast<int>(option)] = button;
    // clicked fires for user clicks only, not for setChecked(), so chooseOption() can check the
    // button without calling itself again.
    connect(button, &QRadioButton::clicked, this, [this, option] { chooseOption(option); });
    return button;
}

QRadioButton* SizeRangeDialog::optionButton(search::SizeOption option) const
{
    return m_options[static_cast<int>(option)];
}

void SizeRangeDialog::chooseOption(search::SizeOption option)
{
    m_option = option;
    // None has no button, so choosing it records the option and disables both fields but leaves
    // the radio buttons as they are.
    if (auto* button = optionButton(option)) {
        button->setChecked(true);
    }
    const bool specify = option == search::SizeOption::SpecifySize;
    m_condition->setEnabled(specify);
    m_size->setEnabled(specify);
    // Only a missing condition is filled in, with "at least". A user who picked "at most", tried
    // another option and came back finds "at most" still selected.
    if (specify && m_condition->currentIndex() < 0) {
        m_condition->setCurrentIndex(0);
    }
}

std::string SizeRangeDialog::criterion() const
{
    return search::sizeCriterionText(m_option, toStd(m_condition->currentText()), m_size->value());
}

std::optional<std::string> askSizeCriterion(QWidget* parent)
{
    SizeRangeDialog dialog(parent);
    // Cancel yields no value, while OK with nothing chosen yields an empty string; callers have to
    // tell the two apart.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.criterion();
}

} // namespace kiv::gui
