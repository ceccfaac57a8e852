#pragma once

// SimplePopulationDialog: a small stand-in for the population dialog, so that "Add folder" and
// "Re-populate" work before the full dialog is plugged into the catalogue browser. It asks for the
// drive map and its folder path (preset by Re-populate), runs the population with a progress bar that
// can be cancelled, and reports the files it could not read.

#include "catalogue/catalogue.h"
#include "gui/catalogue_browser.h"
#include "population/population_run.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace kiv::gui {

class SimplePopulationDialog : public QDialog
{
    Q_OBJECT

  public:
    // settings: the run's inputs as the core assembles them from the settings (the drive map and
    // folder path typed in the dialog replace its own).
    SimplePopulationDialog(catalogue::Catalogue& catalogue, const PopulationRequest& request,
                           population::PopulationInputs settings, QWidget* parent = nullptr);

    // Runs the population with the dialog's values (OK does this). Returns true when it ran; failures
    // are shown in an error box.
    bool populate();

  private:
    catalogue::Catalogue& m_catalogue;
    PopulationRequest m_request;
    population::PopulationInputs m_settings;
    QComboBox* m_drive = nullptr;
    QLineEdit* m_path = nullptr;
};

} // namespace kiv::gui
