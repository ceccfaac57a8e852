#include "gui/tool_buttons.h"

#include <QToolBar>
#include <QToolButton>

namespace kiv::gui {

QToolBar* makeDialogToolBar(QWidget* parent, const QString& objectName)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(objectName);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(20, 20));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return bar;
}

QToolButton* addToolButton(QToolBar* bar, const QString& objectName, const QString& caption, const QIcon& icon,
                           const QString& hint)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setIcon(icon);
    button->setToolTip(hint.isEmpty() ? caption : hint);
    button->setStatusTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

} // namespace kiv::gui
