/*
 * Lets the user choose a range of dates and turns it into a search criterion. Each choice, the
 * constructor's first one included, goes through chooseOption, which checks the button, enables or
 * disables the pickers and fills them with the option's range. The pickers are where the range is
 * kept, so criterion() reads their dates and does not look at the option.
 */
#include "gui/date_search_dialog.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kiv::gui {

namespace {

DateTime toDateTime(const QDate& d)
{
    return DateTime::date(d.year(), d.month(), d.day());
}

QDate toQDate(const DateTime& d)
{
    return QDate(d.year, d.month, d.day);
}

QDateEdit* datePicker(const char* name)
{
    auto* edit = new QDateEdit;
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    // The locale affects only what is displayed; the criterion is built from the picker's date,
    // not from its text.
    edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    edit->setEnabled(false);
    return edit;
}

} // namespace

DateSearchDialog::DateSearchDialog(QWidget* parent, const QDate& today)
    : QDialog(parent), m_today(toDateTime(today)), m_from(datePicker("FromDate1")), m_to(datePicker("toDate1"))
{
    setObjectName("DateSearchFm");
    setWindowTitle("Date search");

    auto* box = new QGroupBox;
    // The radio buttons exclude each other because this layout gives them all the same parent, the
    // box.
    auto* options = new QVBoxLayout(box);
    options->addWidget(addOption(search::DateOption::PastWeek, "Passweek1", "Within the past week"));
    options->addWidget(addOption(search::DateOption::PastMonth, "Passmonth1", "Past month"));
    options->addWidget(addOption(search::DateOption::PastYear, "Passyear1", "Past year"));
    options->addWidget(addOption(search::DateOption::SpecifiedDates, "SpecifiedDates1", "Specified dates"));

    auto* dates = new QGridLayout;
    dates->addWidget(new QLabel("from"), 0, 0);
    dates->addWidget(m_from, 0, 1);
    dates->addWidget(new QLabel("to"), 1, 0);
    dates->addWidget(m_to, 1, 1);
    dates->setColumnStretch(1, 1);
    options->addLayout(dates);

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

    // The pickers start from the range of the option shown selected.
    chooseOption(search::DateOption::PastWeek);
}

QRadioButton* DateSearchDialog::addOption(search::DateOption option, const char* name, const QString& caption)
{
    auto* button = new QRadioButton(caption);
    button->setObjectName(name);
    // The option's numeric value is the index, so values must stay within 0 to 3, the size of
    // m_options.
    m_options[static_cast<int>(option)] = button;
    // The clicked signal is used because setChecked() in chooseOption does not emit it, so the
    // slot cannot call itself again.
    connect(button, &QRadioButton::clicked, this, [this, option] { chooseOption(option); });
    return button;
}

QRadioButton* DateSearchDialog::optionButton(search::DateOption option) const
{
    return m_options[static_cast<int>(option)];
}

void DateSearchDialog::chooseOption(search::DateOption option)
{
    m_option = option;
    optionButton(option)->setChecked(true);
    const bool specified = option == search::DateOption::SpecifiedDates;
    m_from->setEnabled(specified);
    m_to->setEnabled(specified);
    // The pickers' present dates go in as the range for SpecifiedDates. Choosing PastWeek and then
    // SpecifiedDates thus leaves that week in the pickers as a starting point.
    const search::DateRange range = search::dateOptionRange(option, m_today, pickedRange());
    m_from->setDate(toQDate(range.from));
    m_to->setDate(toQDate(range.to));
}

search::DateRange DateSearchDialog::pickedRange() const
{
    return {toDateTime(m_from->date()), toDateTime(m_to->date())};
}

std::string DateSearchDialog::criterion() const
{
    return search::dateCriterionText(pickedRange());
}

std::optional<std::string> askDateCriterion(QWidget* parent)
{
    DateSearchDialog dialog(parent);
    // Closing the window counts as a rejection too, and gives no criterion.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.criterion();
}

} // namespace kiv::gui
