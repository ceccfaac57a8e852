#pragma once

// Tool bars of the dialogs (a flat bar of buttons with a picture and a caption beside it) and
// the folder path rows with their browse button.

#include <QDialogButtonBox>
#include <QIcon>
#include <QString>
#include <QStyle>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class QWidget;

namespace kiv::gui {

// A tool bar for the top of a dialog (not movable, pictures 20 x 20, captions beside them).
// The desktop theme's icon of that name (freedesktop icon naming), so windows match the desktop;
// the widget style's own icon where the theme has none.
QIcon themedIcon(const QWidget* widget, const char* themeName, QStyle::StandardPixmap fallback);

QToolBar* makeDialogToolBar(QWidget* parent, const QString& objectName = "ToolBar1");
// Adds a button to bar. hint (tool tip and status tip) defaults to the caption.
QToolButton* addToolButton(QToolBar* bar, const QString& objectName, const QString& caption, const QIcon& icon = {},
                           const QString& hint = {});
// Adds a push button to a dialog's bottom button row, placed by role as the desktop places which
// (Save, Cancel, Discard, Help ...). It is never the default button: Enter in the dialog's grids and
// edits stays with them. hint is the tool tip and status tip; the caller connects clicked().
QPushButton* addRowButton(QDialogButtonBox* row, QDialogButtonBox::StandardButton which, const QString& objectName,
                          const QString& caption, const QString& hint);

// A folder path edit with a browse button beside it, which opens the folder chooser at the
// edit's text and puts the chosen folder into the edit. The widgets belong to the layout's
// parent once it is set; edit and button receive them.
QHBoxLayout* makeFolderPathRow(QWidget* parent, const QString& editName, const QString& buttonName, int minimumWidth,
                               QLineEdit*& edit, QToolButton*& button);

} // namespace kiv::gui
