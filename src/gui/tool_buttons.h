#pragma once

// Tool bars of the dialogs: a flat bar of buttons with a picture and a caption beside it.

#include <QIcon>
#include <QString>

class QToolBar;
class QToolButton;
class QWidget;

namespace kiv::gui {

// A tool bar for the top of a dialog (not movable, pictures 20 x 20, captions beside them).
QToolBar* makeDialogToolBar(QWidget* parent, const QString& objectName = "ToolBar1");
// Adds a button to bar. hint (tool tip and status tip) defaults to the caption.
QToolButton* addToolButton(QToolBar* bar, const QString& objectName, const QString& caption, const QIcon& icon = {},
                           const QString& hint = {});

} // namespace kiv::gui
