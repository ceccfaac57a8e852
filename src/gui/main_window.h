#pragma once

#include <QMainWindow>

namespace kiv::gui {

// The application's main window.
class MainWindow : public QMainWindow
{
    Q_OBJECT

  public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace kiv::gui
