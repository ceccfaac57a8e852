/*
 * Builds the tool bars, button row entries and folder path rows that dialogs share, so they look
 * and behave alike. Each function creates its widgets, sets them up and hands back pointers;
 * signals stay with the caller, except for the browse button, whose click is wired here to write
 * the chosen folder into the edit beside it.
 */
#include "gui/tool_buttons.h"

#include "gui/prompts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace kiv::gui {

QIcon themedIcon(const QWidget* widget, const char* themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(themeName, widget->style()->standardIcon(fallback));
}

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
    // Without a hint the tool tip is the caption minus its mnemonic mark, so "&Print" shows as
    // "Print".
    button->setToolTip(hint.isEmpty() ? QString(caption).remove('&') : hint);
    button->setStatusTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

QPushButton* addRowButton(QDialogButtonBox* row, QDialogButtonBox::StandardButton which, const QString& objectName,
                          const QString& caption, const QString& hint)
{
    QPushButton* button = row->addButton(which);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    // Qt makes push buttons inside a dialog auto-default, so clearing the default flag alone would
    // still let a focused one answer Enter.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QHBoxLayout* makeFolderPathRow(QWidget* parent, const QString& editName, const QString& buttonName, int minimumWidth,
                               QLineEdit*& edit, QToolButton*& button)
{
    edit = new QLineEdit;
    edit->setObjectName(editName);
    edit->setMinimumWidth(minimumWidth);
    button = new QToolButton;
    button->setObjectName(buttonName);
    button->setIcon(themedIcon(parent, "document-open", QStyle::SP_DirOpenIcon));
    button->setToolTip("Browse for directory");
    // edit is a reference to the caller's variable, so the lambda keeps a copy of the pointer
    // instead. A cancelled chooser leaves the text alone.
    QLineEdit* target = edit;
    QObject::connect(button, &QToolButton::clicked, parent, [target] {
        if (auto folder = prompts().chooseFolder(target->text())) {
            target->setText(*folder);
        }
    });
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(edit, 1);
    row->addWidget(button);
    return row;
}

} // namespace kiv::gui
