#pragma once

// The page the main window shows instead of its empty folder tree, form and list while the catalogue
// has no drive map yet: a short note on how to start and an "Add folder..." button.

#include <QWidget>

class QAction;
class QPushButton;

namespace kiv::gui {

class FirstStartPage : public QWidget
{
    Q_OBJECT

  public:
    // addFolder is the window's "Add folder" command: the button runs it and is enabled with it.
    explicit FirstStartPage(QAction* addFolder, QWidget* parent = nullptr);

    QPushButton* addFolderButton() const { return m_button; }

  private:
    QPushButton* m_button;
};

} // namespace kiv::gui
