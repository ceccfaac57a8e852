#include "gui/navigator.h"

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
    QStyle::StandardPixmap icon;
};

constexpr ButtonInfo kButtons[Navigator::ButtonCount] = {
    {"Insert", "Insert", "Insert record", QStyle::SP_FileDialogNewFolder},
    {"Delete", "Delete", "Delete record", QStyle::SP_TrashIcon},
    {"Edit", "Edit", "Edit record", QStyle::SP_FileDialogDetailedView},
    {"Post", "Post", "Post edit", QStyle::SP_DialogApplyButton},
    {"Cancel", "Cancel", "Cancel edit", QStyle::SP_DialogCancelButton},
    {"Refresh", "Refresh", "Refresh data", QStyle::SP_BrowserReload},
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
        button->setIcon(style()->standardIcon(kButtons[i].icon));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, [this, b] { press(b); });
        layout->addWidget(button);
        m_buttons[i] = button;
    }
    layout->addStretch(1);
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
    emit aboutToPress(b);
    emit pressed(b);
    return true;
}

} // namespace kiv::gui
