/*
 * Asks for a drive map and folder, then runs a population over them on the GUI thread. The
 * constructor fills the fields from the request and the known drive maps; OK calls populate(),
 * which joins the fields with the stored settings, prepares the run, executes it behind a progress
 * dialog and reports the outcome. Its return value decides whether the dialog closes or stays open
 * for another try. The catalogue is held by reference and must outlive the dialog, while request
 * and settings are held as the dialog's own copies.
 */
#include "gui/simple_population_dialog.h"

#include "catalogue/drive_maps.h"
#include "gui/error_handler.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "population/population_run.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kiv::gui {

namespace {

} // namespace

SimplePopulationDialog::SimplePopulationDialog(catalogue::Catalogue& catalogue, const PopulationRequest& request,
                                               population::PopulationInputs settings, QWidget* parent)
    : QDialog(parent), m_catalogue(catalogue), m_request(request), m_settings(std::move(settings))
{
    setObjectName("SimplePopulationDialog");
    setWindowTitle("Populate");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    m_drive = new QComboBox(this);
    m_drive->setObjectName("DriveEdit");
    m_drive->setEditable(true);
    // Without this, Enter in the editable box would add the typed text to the list of drive maps.
    m_drive->setInsertPolicy(QComboBox::NoInsert);
    for (const auto& d : catalogue.driveMaps()) {
        m_drive->addItem(qs(d.driveMap));
    }
    m_drive->setEditText(qs(request.driveMap));
    form->addRow("Drive", m_drive);

    m_path = new QLineEdit(this);
    m_path->setObjectName("FolderPathEdit");
    m_path->setMinimumWidth(360);
    auto* browse = new QToolButton(this);
    browse->setText("...");
    browse->setToolTip("Browse for directory");
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(browse);
    form->addRow("Folder path", pathRow);
    // Puts a known drive map's path into the path field; an unknown name leaves the field as it
    // is. The lambda captures only this, so the copy kept by the connection outlives the
    // constructor.
    auto presetPath = [this](const QString& driveMap) {
        if (const auto d = m_catalogue.findDriveMap(driveMap.toStdString())) {
            m_path->setText(qs(d->path));
        }
    };
    presetPath(m_drive->currentText());
    // Comes after the preset so that a path given in the request wins over the one stored for the
    // drive map.
    if (!request.rootPath.empty() && request.rootPath != catalogue::kUnknownDriveMap) {
        m_path->setText(qs(request.rootPath));
    }
    // Connected only now, so filling the box above does not trigger it. From here on, each change
    // to a known name, typed or picked, replaces the path in the field.
    connect(m_drive, &QComboBox::currentTextChanged, this, presetPath);
    connect(browse, &QToolButton::clicked, this, [this] {
        if (const auto dir = prompts().chooseFolder(m_path->text())) {
            m_path->setText(*dir);
        }
    });
    if (!request.startPath.empty()) {
        auto* start = new QLabel(qs(catalogue::displayPath(request.startPath)), this);
        start->setObjectName("StartFolderLabel");
        form->addRow("Start folder", start);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // A false result keeps the dialog open with its values, so the user can correct them and
        // press OK again.
        if (populate()) {
            accept();
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool SimplePopulationDialog::populate()
{
    // Works on a copy, so values from one attempt do not carry over into the next.
    population::PopulationInputs inputs = m_settings;
    inputs.driveMap = m_drive->currentText().trimmed().toStdString();
    inputs.folderPath = m_path->text().trimmed().toStdString();
    inputs.parentFolders = m_request.startPath;
    // A known drive map supplies its network path; for a new name the one from the settings stays.
    if (const auto known = m_catalogue.findDriveMap(inputs.driveMap)) {
        inputs.networkPath = known->networkPath;
    }

    std::optional<population::PopulationResult> result;
    const bool ran = runGuarded([&] {
        population::PopulationRun run(m_catalogue, inputs);
        run.setQuestion(
            [](const std::string& question) { return prompts().askYesNo(qs(question), "Confirm") == Answer::Yes; });
        // Returning here leaves result empty though runGuarded succeeds, which is why both are
        // tested below.
        if (!run.prepare()) {
            return;
        }
        QProgressDialog progress("Populating " + m_path->text() + " ...", "Cancel", 0, 100, this);
        progress.setObjectName("PopulationProgress");
        // Events are processed during the run, so the modality is what keeps the user from
        // pressing OK again and starting a second run inside the first.
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(300);
        run.setProgress([&](int64_t line, int64_t count) {
            // Updates on every 16th line and on the last: with 40 lines the bar moves at 16, 32
            // and 40. A Cancel is therefore noticed only at these steps.
            if (line % 16 != 0 && line != count) {
                return;
            }
            // The dialog takes int, so 64-bit counts are capped at INT32_MAX. The maximum goes
            // first because the bar starts with 100, and a later line number would lie outside
            // that range.
            progress.setMaximum(static_cast<int>(std::min<int64_t>(count, INT32_MAX)));
            progress.setValue(static_cast<int>(std::min<int64_t>(line, INT32_MAX)));
            // The run occupies this thread, so without this call the bar would not repaint and the
            // click on Cancel would not arrive.
            QApplication::processEvents();
            if (progress.wasCanceled()) {
                run.requestAbort();
            }
        });
        BusyCursor busy;
        result = run.execute();
    });
    if (!ran || !result) {
        return false;
    }
    if (result->status == population::RunStatus::Failed) {
        prompts().showError(qs(result->error));
        // A failed run that still saved something counts as done, and the dialog closes after the
        // error. With nothing committed and no batch saved it stays open.
        return result->committed || result->batchesSaved > 0;
    }
    if (!result->problems.empty()) {
        QString text = QString("%1 file(s) could not be catalogued:\n").arg(result->problems.size());
        // Lists at most 15 messages to keep the box small: 20 problems give the count 20, 15 lines
        // and "...", while exactly 15 give no dots.
        const size_t shown = std::min<size_t>(result->problems.size(), 15);
        for (size_t i = 0; i < shown; ++i) {
            text += "\n" + qs(result->problems[i].message);
        }
        if (shown < result->problems.size()) {
            text += "\n...";
        }
        prompts().showMessage(text, "Populate");
    }
    return true;
}

} // namespace kiv::gui
