/*
 * Builds a row of tool buttons from one constant table and turns clicks into signals. The
 * constructor makes the buttons and starts in the Closed state; setState then decides which are
 * enabled, and press takes that enabled flag as its only check. A click and a direct call of press
 * therefore take the same path and emit the same two signals in the same order.
 */
#include "gui/navigator.h"

#include "gui/tool_buttons.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace kiv::gui {

namespace {

struct ButtonInfo
{
    const char* name;
    const char* text;
    const char* hint;
    const char* themeIcon;       // the desktop theme's icon name
    QStyle::StandardPixmap icon; // the style's icon where the theme has none
};

// Rows are indexed by Navigator::Button, so their order must follow the enum: swapping the first
// two rows would put the caption "Delete" on the button that emits Insert.
constexpr ButtonInfo kButtons[Navigator::ButtonCount] = {
    {"Insert", "Insert", "Insert record", "list-add", QStyle::SP_FileDialogNewFolder},
    {"Delete", "Delete", "Delete record", "list-remove", QStyle::SP_TrashIcon},
    {"Edit", "Edit", "Edit record", "document-edit", QStyle::SP_FileDialogDetailedView},
    {"Post", "Post", "Post edit", "dialog-ok-apply", QStyle::SP_DialogApplyButton},
    {"Cancel", "Cancel", "Cancel edit", "dialog-cancel", QStyle::SP_DialogCancelButton},
    {"Refresh", "Refresh", "Refresh data", "view-refresh", QStyle::SP_BrowserReload},
};

} // namespace

QString Navigator::buttonName(Button b)
{
    return kButtons[b].name;
}

Navigator::Navigator(QWidget* parent) : QWidget(parent)
{
    setObjectName("Navigator");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (int i = 0; i < ButtonCount; ++i) {
        const auto b = static_cast<Button>(i);
        auto* button = new QToolButton(this);
        button->setObjectName(QString("Nav") + kButtons[i].name);
        button->setText(kButtons[i].text);
        button->setToolTip(kButtons[i].hint);
        button->setStatusTip(kButtons[i].hint);
        button->setIcon(themedIcon(this, kButtons[i].themeIcon, kButtons[i].icon));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, [this, b] { press(b); });
        layout->addWidget(button);
        m_buttons[i] = button;
    }
    layout->addStretch(1);
    // Must come after the loop, because setState goes through the pointers in m_buttons. With
    // Closed both of its flags are false, so the whole row starts disabled.
    setState(State::Closed);
}

void Navigator::setState(State state)
{
    m_state = state;
    const bool browse = state == State::Browse;
    const bool editing = state == State::Editing;
    m_buttons[Insert]->setEnabled(browse);
    m_buttons[Delete]->setEnabled(browse);
    m_buttons[Edit]->setEnabled(browse);
    m_buttons[Refresh]->setEnabled(browse);
    m_buttons[Post]->setEnabled(editing);
    m_buttons[Cancel]->setEnabled(editing);
}

bool Navigator::press(Button b)
{
    if (!m_buttons[b]->isEnabled()) {
        return false;
    }
    // With direct connections the receivers of aboutToPress have finished before pressed is
    // emitted.
    emit aboutToPress(b);
    emit pressed(b);
    return true;
}

} // namespace kiv::gui
