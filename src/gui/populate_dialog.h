#pragma once

// "Populate KIV from folder": the population dialog (help context 20). The caller sets the inputs (drive
// map, root, start folder, RetrieveXmp, excluded extensions, thumbnail mode) and runs it modally; OK runs
// the checks and then the population run of the core with a progress meter, in one transaction.
//
// The run goes on the user-interface thread and lets pending window events through between listing
// lines, so the window stays responsive: during the run Cancel is "Abort", which asks "Abort process?"
// and on Yes ends the run before its next line (records written before stay). The dialog closes when the
// run ends; a failed check or No to "Add drive mapping to the database?" keeps it open with its input.

#include "population/population_run.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace kiv::catalogue {
class Store;
}

namespace kiv::gui {

class PopulateDialog : public QDialog
{
    Q_OBJECT

  public:
    // The result when Abort was pressed during the run, whatever the answer to its question.
    static constexpr int Aborted = 3;
    static constexpr const char* kAbortQuestion = "Abort process?";

    // catalogue must outlive the dialog. inputs.folderPath is the drive map's resolved root, shown in
    // "Folder path"; inputs.parentFolders the start folder below it (empty: the whole drive map).
    PopulateDialog(catalogue::Store& catalogue, population::PopulationInputs inputs, QWidget* parent = nullptr);

    // Whether the run is going.
    bool isRunning() const { return m_running; }
    // The result of the last run (empty before one).
    const std::optional<population::PopulationResult>& runResult() const { return m_result; }

    // How often pending window events are let through during a run, in milliseconds (0: before every
    // listing line). The first line always lets them through.
    void setEventInterval(int milliseconds) { m_eventInterval = milliseconds; }

    // "OK": the checks, then the run. A failed check is shown and the dialog stays open.
    void start();
    // Whether a dialog that ended with result may have written to the catalogue (OK or Abort: records
    // read before an abort stay), so the caller shows the catalogue again.
    static bool mayHaveChanged(int result) { return result == Accepted || result == Aborted; }
    // Cancel while idle (closes), Abort while running (asks).
    void cancelOrAbort();

    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // The user chose or typed another drive map: a known one shows its paths, fixed; an unknown one
    // lets both paths be typed.
    void driveMapChanged(const QString& name);
    void setPathsEditable(bool editable);
    population::PopulationInputs collectInputs() const;
    void showProgress(int64_t line, int64_t count);
    void reportResult(const population::PopulationResult& result);

    catalogue::Store& m_catalogue;
    population::PopulationInputs m_inputs;
    int m_eventInterval = 25;
    bool m_shown = false;
    bool m_settingUp = false;
    bool m_running = false;
    bool m_abortPressed = false;
    population::PopulationRun* m_run = nullptr;
    std::optional<population::PopulationResult> m_result;

    QComboBox* m_driveMap;
    QLineEdit* m_folderPath;
    QLineEdit* m_networkPath;
    QToolButton* m_folderButton;
    QToolButton* m_networkButton;
    QLabel* m_parentLabel;
    QLineEdit* m_parentFolders;
    QLabel* m_progressLabel;
    QProgressBar* m_meter;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace kiv::gui
