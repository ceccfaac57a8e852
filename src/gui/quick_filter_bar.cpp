/*
 * Builds the filter strip and turns what is chosen and typed in it into hidden rows of the
 * document list. A change of field refills the conditions, and a change of field or condition
 * first takes the running filter off. For most fields the "Filter" button applies the filter:
 * apply gets the flags from quickfilter::hiddenRows, stores them in the model and then has the
 * proxy filter by them. "Extension" has no value or button, so its condition filters at once.
 * m_updating silences the handlers while the code itself refills a box, and the button and the
 * proxy's filter are switched off together through release.
 */
#include "gui/quick_filter_bar.h"

#include "gui/error_handler.h"
#include "gui/qt_strings.h"
#include "gui/quick_filter.h"
#include "metadata/value_templates.h"
#include "util/error.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>

namespace kiv::gui {

namespace {

// The calendar of the "Date" button: the chosen date, or nothing when cancelled.
std::optional<DateTime> chooseDate(QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName("CalendarDialog");
    dialog.setWindowTitle("Date");
    auto* layout = new QVBoxLayout(&dialog);
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName("Calendar");
    calendar->setGridVisible(true);
    layout->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Enter or a double click on a day accepts it without the OK button.
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QDate d = calendar->selectedDate();
    return DateTime::date(d.year(), d.month(), d.day());
}

// The calculator of the "Calc" button: an arithmetic expression and its result, taken to the nearest
// integer; nothing when cancelled or when the expression gives no number.
std::optional<qint64> calculate(QWidget* parent, const QString& start)
{
    QDialog dialog(parent);
    dialog.setObjectName("CalculatorDialog");
    dialog.setWindowTitle("Calculator");
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("Expression (for example 1.5*1024*1024):", &dialog));
    auto* expression = new QLineEdit(start, &dialog);
    expression->setObjectName("CalculatorExpression");
    expression->setMinimumWidth(260);
    layout->addWidget(expression);
    auto* result = new QLabel(&dialog);
    result->setObjectName("CalculatorResult");
    layout->addWidget(result);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    // The evaluator answers with text, which counts only when all of it reads as a finite number.
    // stod throws on text without a number or out of range, stops early at trailing characters
    // (hence used), and accepts "inf" and "nan" (hence isfinite).
    auto evaluate = [expression]() -> std::optional<double> {
        const std::string text = metadata::evaluateArithmetic(expression->text().toStdString());
        try {
            size_t used = 0;
            const double v = std::stod(text, &used);
            if (used == text.size() && std::isfinite(v)) {
                return v;
            }
        } catch (const std::exception&) {
        }
        return std::nullopt;
    };
    // Captures the local variables by reference, which holds because exec() below returns before
    // they go out of scope. OK stays disabled while the expression gives no number.
    auto show = [&] {
        const auto v = evaluate();
        result->setText(v ? QString("= %1").arg(std::llround(*v)) : QString("= #Error"));
        buttons->button(QDialogButtonBox::Ok)->setEnabled(v.has_value());
    };
    QObject::connect(expression, &QLineEdit::textChanged, &dialog, show);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The starting text was set before the connection, so its result has to be shown by hand.
    show();
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // show only displays the result, so the accepted expression is worked out again. llround takes
    // halves away from zero: 2.5 gives 3, and 1.5*1024*1024 gives 1572864.
    const auto v = evaluate();
    if (!v) {
        return std::nullopt;
    }
    return std::llround(*v);
}

} // namespace

// The child widgets are created without a parent; adding them to the layouts of this widget makes
// the strip their owner. A label's underlined letter moves the keyboard to its box only through
// setBuddy.
QuickFilterStrip::QuickFilterStrip(QWidget* parent)
    : QWidget(parent), m_field(new QComboBox), m_condition(new QComboBox), m_value(new QLineEdit),
      m_valueLabel(new QLabel("Search va&lue")), m_filterButton(new QToolButton), m_valueButton(new QToolButton),
      m_problem(new QLabel)
{
    setObjectName("QuickFilter");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    auto* layout = new QHBoxLayout;
    layout->setSpacing(4);
    outer->addLayout(layout);
    auto* fieldLabel = new QLabel("Fi&eld");
    m_field->setObjectName("FilterField");
    m_field->setMinimumContentsLength(7);
    // The width follows the minimum length and not the entries, so refilling the box does not move
    // its neighbours.
    m_field->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fieldLabel->setBuddy(m_field);
    auto* conditionLabel = new QLabel("Co&ndition");
    m_condition->setObjectName("FilterCondition");
    m_condition->setMinimumContentsLength(10);
    m_condition->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    conditionLabel->setBuddy(m_condition);
    m_valueLabel->setObjectName("SearchValueLabel");
    m_value->setObjectName("FilterValue");
    m_value->setMinimumWidth(80);
    m_valueLabel->setBuddy(m_value);
    m_filterButton->setObjectName("FilterButton");
    m_filterButton->setText("Fil&ter");
    m_filterButton->setCheckable(true);
    m_valueButton->setObjectName("FilterValueButton");
    // As wide as the wider of its two captions, so the row does not move when the caption changes.
    int buttonWidth = 0;
    for (const char* caption : {"Date", "Calc"}) {
        m_valueButton->setText(caption);
        buttonWidth = std::max(buttonWidth, m_valueButton->sizeHint().width());
    }
    m_valueButton->setFixedWidth(buttonWidth);
    // Widgets a field does without keep their room: the boxes stay beside their labels whatever the field.
    for (QWidget* w : std::initializer_list<QWidget*>{m_valueLabel, m_value, m_filterButton, m_valueButton}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    // No field is chosen at the start, so there is nothing for this button to do; fieldChanged
    // shows it when a field needs it.
    m_valueButton->hide();
    layout->addWidget(fieldLabel);
    layout->addWidget(m_field);
    layout->addWidget(conditionLabel);
    layout->addWidget(m_condition);
    layout->addWidget(m_valueLabel);
    // The value box alone has a stretch factor and takes the spare width of the row.
    layout->addWidget(m_value, 1);
    layout->addWidget(m_filterButton);
    layout->addWidget(m_valueButton);
    m_problem->setObjectName("FilterProblem");
    m_problem->setStyleSheet("QLabel { color: #c00000; }");
    // A line of its own under the boxes, shown only while a value does not read: the boxes never move
    // under the typing, and the message is read whole.
    m_problem->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_problem->hide();
    outer->addWidget(m_problem);
}

// Takes the strip's widgets as plain pointers and connects them to the handlers. Handlers of boxes
// that the code refills check m_updating first, so only a change made from outside such a refill
// reaches them.
QuickFilterBar::QuickFilterBar(QuickFilterStrip* strip, DocumentListModel& model, DocumentListProxy& proxy,
                               QObject* parent)
    : QObject(parent), m_model(model), m_proxy(proxy)
{
    m_field = strip->field();
    m_condition = strip->condition();
    m_value = strip->value();
    m_valueLabel = strip->valueLabel();
    m_filterButton = strip->filterButton();
    m_valueButton = strip->valueButton();
    m_problem = strip->problemLabel();
    m_filterButton->setCheckable(true);
    m_filterButton->setToolTip("Press to hide the rows that do not match; release to show every row");
    m_value->setEnabled(false);
    // Enter in the editable "Extension" box must not add the typed text to the offered extensions.
    m_condition->setInsertPolicy(QComboBox::NoInsert);

    connect(m_field, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_updating) {
            runGuarded([this] { fieldChanged(); });
        }
    });
    connect(m_condition, &QComboBox::currentTextChanged, this, [this] {
        if (!m_updating) {
            runGuarded([this] { conditionChanged(); });
        }
    });
    // Not run through runGuarded: valueChanged catches the errors itself and shows them in the
    // strip, since a box at each keystroke would interrupt the typing.
    connect(m_value, &QLineEdit::textChanged, this, [this] {
        if (!m_updating) {
            valueChanged();
        }
    });
    // Enter presses the button down. When it is down already nothing is signalled, and the value
    // has been applied while it was typed.
    connect(m_value, &QLineEdit::returnPressed, this, [this] { setFilterDown(true); });
    // toggled comes for a click as well as for setChecked from code; release and setFilterDown
    // rely on that.
    connect(m_filterButton, &QToolButton::toggled, this, &QuickFilterBar::filterToggled);
    connect(m_valueButton, &QToolButton::clicked, this, [this] { runGuarded([this] { chooseValue(); }); });
}

QString QuickFilterBar::field() const
{
    return m_field->currentText();
}

QString QuickFilterBar::problem() const
{
    return m_problem->text();
}

QString QuickFilterBar::condition() const
{
    return m_condition->currentText();
}

void QuickFilterBar::refreshFields(const std::vector<bool>& columnVisible)
{
    const QString remembered = m_field->currentText();
    // Without this, clearing and refilling the box would run fieldChanged and drop the condition
    // and the running filter even though the field is still offered.
    m_updating = true;
    m_field->clear();
    m_field->addItems(quickfilter::fieldChoices(columnVisible));
    // An empty text would be found as the empty first entry, so it is turned into -1 (nothing
    // chosen) without a search.
    const int index = remembered.isEmpty() ? -1 : m_field->findText(remembered, Qt::MatchExactly);
    m_field->setCurrentIndex(index);
    m_updating = false;
    if (index < 0 && !remembered.isEmpty()) {
        // The chosen field is no longer offered: nothing is chosen, so no condition either.
        fieldChanged();
    }
}

// The flags belong to row positions of the list they were worked out for, so the filter goes off
// when other rows are listed.
void QuickFilterBar::listFilled()
{
    release();
    // "Extension" offers the extensions of the rows now listed.
    if (quickfilter::fieldKind(field()) == quickfilter::FieldKind::Extension) {
        fieldChanged();
    }
}

void QuickFilterBar::release()
{
    showProblem({});
    if (m_filterButton->isChecked()) {
        m_filterButton->setChecked(false); // filterToggled(false) switches the filtered view off
    } else {
        // An "Extension" filter runs without the button being down, so the proxy has to be
        // switched off directly.
        m_proxy.setFilterActive(false);
    }
}

void QuickFilterBar::fieldChanged()
{
    // The old filter goes first: its flags were worked out for the field just left.
    release();
    m_valueButton->hide();
    const quickfilter::ConditionChoices choices = quickfilter::conditionChoices(field(), m_model.rows());
    // clear, setEditable and the new choice can each change the current text; conditionChanged
    // must not run on these steps in between.
    m_updating = true;
    m_condition->clear();
    m_condition->setEditable(choices.editable);
    if (choices.editable) {
        m_condition->setInsertPolicy(QComboBox::NoInsert);
    }
    m_condition->addItems(choices.items);
    m_condition->setCurrentIndex(choices.chosen);
    m_updating = false;
    if (!choices.valueButton.isEmpty()) {
        m_valueButton->setText(choices.valueButton);
        m_valueButton->setToolTip(choices.valueButton == "Date" ? "Choose the date from a calendar"
                                                                : "Work the size out with a calculator");
        m_valueButton->show();
    }
    // "Extension" has no use for the value, its label or the "Filter" button: the condition box
    // does all the work. The text in the value box is kept across fields.
    m_value->setVisible(choices.valueShown);
    m_valueLabel->setVisible(choices.valueShown);
    m_filterButton->setVisible(choices.valueShown);
    // Comes last, as it reads the condition chosen above.
    updateValueEnabled();
}

void QuickFilterBar::updateValueEnabled()
{
    // A disabled box sends no Enter either, so the keyboard can't start a filter from here before
    // both a field and a condition are chosen.
    m_value->setEnabled(!field().isEmpty() && !m_condition->currentText().isEmpty());
}

void QuickFilterBar::conditionChanged()
{
    // Another condition makes the current flags stale. Except for "Extension", the filter then
    // stays off until the button is pressed again.
    release();
    updateValueEnabled();
    if (quickfilter::fieldKind(field()) != quickfilter::FieldKind::Extension) {
        return;
    }
    // The box is editable, so this runs for each letter typed: ".ht" filters by ".ht" until the
    // "m" of ".htm" follows. Blank text shows every row.
    const QString ext = m_condition->currentText().trimmed();
    if (ext.isEmpty()) {
        m_proxy.setFilterActive(false);
        return;
    }
    // The flags go in before the filter is switched on, so that the proxy does not filter by those
    // of an earlier one.
    m_model.setHidden(quickfilter::hiddenByExtension(m_model.rows(), ext));
    m_proxy.setFilterActive(true);
    m_proxy.refilter();
}

void QuickFilterBar::valueChanged()
{
    // A message about the previous text is out of date, whether or not the button is down.
    showProblem({});
    if (!m_filterButton->isChecked()) {
        return;
    }
    // The filter follows the value while the button is down. A value that does not read yet (a date
    // half typed) keeps the last filter and says why beside the box: no box takes the keyboard away.
    try {
        // apply throws before it touches the model, which is what keeps the last filter in place.
        // Emptying the box while the button is down thus shows the message for a missing value and
        // leaves the rows as they were.
        apply();
    } catch (const std::exception& e) {
        showProblem(QString::fromUtf8(e.what()));
    }
}

void QuickFilterBar::showProblem(const QString& text)
{
    m_problem->setText(text);
    m_problem->setToolTip(text); // the whole text where the strip is too narrow for it
    m_problem->setVisible(!text.isEmpty());
}

bool QuickFilterBar::setFilterDown(bool down)
{
    // The toggled signal is handled before setChecked returns, so the line below already sees the
    // outcome: after a failure filterToggled has put the button up again and the result is false.
    // If the button is already in the wanted state, nothing is applied anew.
    m_filterButton->setChecked(down);
    return m_filterButton->isChecked() && m_proxy.filterActive();
}

void QuickFilterBar::filterToggled(bool down)
{
    showProblem({});
    if (!down) {
        m_proxy.setFilterActive(false);
        return;
    }
    if (!runGuarded([this] { apply(); })) {
        // Putting the button up would call this method again and clear the state a second time;
        // with its signals blocked, the proxy is switched off by hand below.
        QSignalBlocker block(m_filterButton);
        m_filterButton->setChecked(false);
        m_proxy.setFilterActive(false);
    }
}

void QuickFilterBar::apply()
{
    BusyCursor busy;
    // Throws for an empty value, no field, a size that is not an integer or a date that does not read.
    const std::vector<bool> hidden =
        quickfilter::hiddenRows(m_model.rows(), field(), m_condition->currentText(), m_value->text());
    // Reached only when the value could be read; until here the model and the proxy are unchanged.
    m_model.setHidden(hidden);
    // A filter already on only needs a new pass over the new flags; otherwise switching it on
    // brings them into effect.
    if (m_proxy.filterActive()) {
        m_proxy.refilter();
    } else {
        m_proxy.setFilterActive(true);
    }
}

void QuickFilterBar::chooseValue()
{
    // The dialog belongs to the whole window rather than to the small value box.
    QWidget* parent = m_value->window();
    switch (quickfilter::fieldKind(field())) {
    case quickfilter::FieldKind::FileDate:
        if (const auto d = chooseDate(parent)) {
            // setText runs valueChanged, so with the button down the list follows the chosen date
            // at once. The text must be one that hiddenRows can read back as a date. A cancelled
            // dialog leaves the box alone.
            m_value->setText(qs(str::dateToStrFmt("", *d)));
        }
        break;
    case quickfilter::FieldKind::Size:
        // The value typed so far is the starting expression. The result is written as plain digits
        // without separators, the form the "Size" filter accepts.
        if (const auto n = calculate(parent, m_value->text())) {
            m_value->setText(QString::number(*n));
        }
        break;
    default:
        break;
    }
}

} // namespace kiv::gui
