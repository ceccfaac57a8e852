#include "gui/main_window.h"

#include <QStatusBar>

namespace kiv::gui {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("Mainform");
    setWindowTitle("WynKiv");
    statusBar();
}

} // namespace kiv::gui
