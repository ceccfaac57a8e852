/*
 * Collects a drive map and its paths, then runs a catalogue population on the user-interface
 * thread. The first show copies the caller's inputs into the controls, and OK merges the controls
 * back over those inputs before the run's checks. While the run executes, its progress callback
 * draws the meter and pumps window events, so Cancel, Escape and the close button are handled in
 * the middle of the run. They don't close the dialog then: they ask, and at most request an abort,
 * and the dialog closes after execution has returned and the result was reported.
 */
#include "gui/populate_dialog.h"

#include "catalogue/drive_maps.h"
#include "catalogue/store.h"
#include "gui/help_window.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "gui/tool_buttons.h"
#include "util/error.h"
#include "util/help.h"
#include "util/scope_exit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace kiv::gui {

namespace {

// Problems of a run listed in its report; the rest are counted.
constexpr size_t kProblemsShown = 15;

} // namespace

PopulateDialog::PopulateDialog(catalogue::Store& catalogue, population::PopulationInputs inputs, QWidget* parent)
    : QDialog(parent), m_catalogue(catalogue), m_inputs(std::move(inputs))
{
    setObjectName("PopulateKivfm");
    setWindowTitle("Populate KIV from folder");
    setModal(true);
    installHelpKey(this, help::Population);

    m_driveMap = new QComboBox;
    m_driveMap->setObjectName("DriveMap1");
    m_driveMap->setEditable(true);
    m_driveMap->setInsertPolicy(QComboBox::NoInsert);
    m_driveMap->lineEdit()->setMaxLength(int(catalogue::kMaxDriveMapName));
    m_driveMap->setMinimumContentsLength(14);
    for (const auto& d : m_catalogue.driveMaps()) {
        m_driveMap->addItem(qs(d.driveMap));
    }
    // Qt makes the first item added to an empty combo box current, so the selection is cleared
    // here. This comes before the signal is connected, so it doesn't reach driveMapChanged().
    m_driveMap->setCurrentIndex(-1);
    connect(m_driveMap, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!m_settingUp) {
            driveMapChanged(text);
        }
    });

    auto* folderRow = makeFolderPathRow(this, "FolderPath1", "FolderBtn", 380, m_folderPath, m_folderButton);
    auto* networkRow = makeFolderPathRow(this, "NetworkPath1", "NetworkBtn", 380, m_networkPath, m_networkButton);

    m_parentFolders = new QLineEdit;
    m_parentFolders->setObjectName("ParentFolders1");
    m_parentFolders->setReadOnly(true);
    m_parentLabel = new QLabel("Folder");
    m_parentLabel->setObjectName("ParentFoldersLabel");

    m_progressLabel = new QLabel("Progress");
    m_progressLabel->setObjectName("ElLabel2");
    m_meter = new QProgressBar;
    m_meter->setObjectName("OvcMeter1");
    m_meter->setRange(0, 100);
    m_meter->setValue(0);
    m_progressLabel->hide();
    m_meter->hide();

    auto label = [](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text);
        l->setBuddy(buddy);
        return l;
    };
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    auto* driveRow = new QHBoxLayout;
    driveRow->addWidget(m_driveMap);
    driveRow->addStretch(1);
    grid->addWidget(label("&Drive", m_driveMap), 0, 0);
    grid->addLayout(driveRow, 0, 1);
    grid->addWidget(label("&Folder path", m_folderPath), 1, 0);
    grid->addLayout(folderRow, 1, 1);
    grid->addWidget(label("&Network path", m_networkPath), 2, 0);
    grid->addLayout(networkRow, 2, 1);
    grid->addWidget(m_parentLabel, 3, 0);
    grid->addWidget(m_parentFolders, 3, 1);
    grid->addWidget(m_progressLabel, 4, 0);
    grid->addWidget(m_meter, 4, 1);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QDialogButtonBox;
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    m_ok->setObjectName("OkBtn");
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_cancel->setObjectName("CancelBtn");
    auto* helpButton = buttons->addButton(QDialogButtonBox::Help);
    helpButton->setObjectName("HelpBtn");
    helpButton->setIcon(themedIcon(this, "help-contents", QStyle::SP_MessageBoxQuestion));
    // The buttons run the dialog's own steps rather than closing it.
    connect(m_ok, &QPushButton::clicked, this, &PopulateDialog::start);
    connect(m_cancel, &QPushButton::clicked, this, &PopulateDialog::cancelOrAbort);
    connect(helpButton, &QPushButton::clicked, this, [] { HelpWindow::showHelp(help::Population); });
    m_ok->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addWidget(buttons);
}

// Only the first show fills the controls; a later show keeps what they hold. The constructor
// merely stores the inputs, so the controls are blank until then.
void PopulateDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown) {
        return;
    }
    m_shown = true;
    // Putting the inputs into the controls is not a change of the drive map by the user.
    m_settingUp = true;
    // setEditText() emits editTextChanged at once. Without m_settingUp, the handler would look the
    // name up and could overwrite or lock the paths while they are being filled in.
    m_driveMap->setEditText(qs(m_inputs.driveMap));
    m_folderPath->setText(qs(m_inputs.folderPath));
    m_networkPath->clear();
    // The lookup works on a copy, so m_inputs stays as the caller gave it; the run later takes the
    // paths from the controls.
    population::PopulationInputs known = m_inputs;
    if (!m_inputs.driveMap.empty() && population::presetDriveMapPaths(m_catalogue, known)) {
        // A known drive map shows its stored paths, which the run uses.
        m_folderPath->setText(qs(known.folderPath));
        m_networkPath->setText(qs(known.networkPath));
        setPathsEditable(false);
    }
    const bool hasParent = !m_inputs.parentFolders.empty();
    m_parentFolders->setText(qs(catalogue::displayPath(m_inputs.parentFolders)));
    m_parentLabel->setVisible(hasParent);
    m_parentFolders->setVisible(hasParent);
    setWindowTitle(m_inputs.thumbnailMode ? "Updating thumbnails from folder" : "Populating KIV from folder");
    m_settingUp = false;
}

void PopulateDialog::setPathsEditable(bool editable)
{
    m_folderPath->setEnabled(editable);
    m_networkPath->setEnabled(editable);
    m_folderButton->setEnabled(editable);
    m_networkButton->setEnabled(editable);
}

// Runs on each edit of the text, so a partly typed name that is itself a known drive map locks the
// paths until the next keystroke. When the name becomes unknown, the paths last shown stay as an
// editable starting point.
void PopulateDialog::driveMapChanged(const QString& name)
{
    const auto paths = catalogue::driveMapPaths(m_catalogue, name.trimmed().toStdString());
    if (paths.path == catalogue::kUnknownDriveMap) {
        setPathsEditable(true);
        return;
    }
    m_folderPath->setText(qs(paths.path));
    m_networkPath->setText(qs(paths.networkPath));
    setPathsEditable(false);
}

population::PopulationInputs PopulateDialog::collectInputs() const
{
    // Starting from the caller's inputs carries along the settings that have no editable control
    // here, such as the start folder and thumbnail mode.
    population::PopulationInputs in = m_inputs;
    in.driveMap = m_driveMap->currentText().trimmed().toStdString();
    in.folderPath = m_folderPath->text().trimmed().toStdString();
    in.networkPath = m_networkPath->text().trimmed().toStdString();
    return in;
}

void PopulateDialog::showProgress(int64_t line, int64_t count)
{
    if (count <= 0) {
        // The tree is still being listed: the meter shows activity until the lines are counted.
        if (m_meter->maximum() != 0) {
            // A range of 0 to 0 turns a QProgressBar into a busy indicator. The maximum therefore
            // also tells which mode the meter is in, and the range is set only when the mode
            // changes.
            m_meter->setRange(0, 0);
        }
        return;
    }
    if (m_meter->maximum() != 100) {
        m_meter->setRange(0, 100);
    }
    m_meter->setValue(static_cast<int>(line * 100 / count));
}

void PopulateDialog::start()
{
    if (m_running) {
        return;
    }
    m_abortPressed = false;
    population::PopulationRun run(m_catalogue, collectInputs());
    run.setQuestion([](const std::string& question) { return prompts().askYesNo(qs(question)) == Answer::Yes; });
    bool go = false;
    try {
        go = run.prepare();
    } catch (const std::exception& e) {
        // A failed check is shown; the dialog stays open with the input as typed, to be put right.
        prompts().showError(QString::fromUtf8(e.what()));
        return;
    }
    if (!go) {
        return; // No to adding the drive map: the dialog stays open
    }

    m_running = true;
    // The run is a local object of start(), so this pointer is valid only until execute() returns
    // and is cleared right after it.
    m_run = &run;
    m_progressLabel->show();
    m_meter->setRange(0, 100);
    m_meter->setValue(0);
    m_meter->show();
    m_ok->setEnabled(false);
    m_cancel->setText("Abort");
    // Events are pumped during the run, so these controls would otherwise still accept input.
    // Cancel stays enabled because it now serves as Abort.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_driveMap, m_folderPath, m_networkPath, m_folderButton, m_networkButton}) {
        w->setEnabled(false);
    }

    QElapsedTimer clock;
    run.setProgress([this, &clock](int64_t line, int64_t count) {
        showProgress(line, count);
        // The clock is invalid until its first restart, which makes the first call pump events.
        // Restarting after processEvents() leaves the time spent handling events, such as an open
        // abort question, out of the interval.
        if (!clock.isValid() || clock.elapsed() >= m_eventInterval) {
            QCoreApplication::processEvents();
            clock.restart();
        }
    });
    population::PopulationResult result;
    {
        // The busy pointer during a run: the arrow stays, so Abort can still be pressed.
        QApplication::setOverrideCursor(Qt::BusyCursor);
        // Qt stacks override cursors, so each one set needs one restore. The block ends before
        // reportResult(), so its message boxes appear with the normal pointer.
        const ScopeExit restoreCursor([] { QApplication::restoreOverrideCursor(); });
        result = run.execute();
    }
    m_run = nullptr;
    m_running = false;
    m_result = result;
    reportResult(result);
    // A failed run also closes with Accepted, so a caller that needs the outcome must read
    // runResult().
    done(m_abortPressed ? Aborted : Accepted);
}

// The two boxes are independent: a failed run that also met problems shows both, the error first.
// With 20 problems the second box lists 15 and ends with "... and 5 more".
void PopulateDialog::reportResult(const population::PopulationResult& result)
{
    if (result.status == population::RunStatus::Failed) {
        QString text = QString::fromUtf8(result.error.c_str());
        if (!result.committed && result.batchesSaved == 0) {
            text += "\nNothing of this run was saved.";
        }
        prompts().showError(text);
    }
    if (!result.problems.empty()) {
        QString text = QString("%1 files or folders could not be catalogued:").arg(result.problems.size());
        for (size_t i = 0; i < result.problems.size() && i < kProblemsShown; ++i) {
            text += "\n" + QString::fromUtf8(result.problems[i].message.c_str());
        }
        if (result.problems.size() > kProblemsShown) {
            text += QString("\n... and %1 more").arg(result.problems.size() - kProblemsShown);
        }
        prompts().showMessage(text, windowTitle());
    }
}

void PopulateDialog::cancelOrAbort()
{
    if (!m_running) {
        // The base class is called by name because this class's reject() leads back here and would
        // recurse.
        QDialog::reject();
        return;
    }
    // Abort: the dialog's result is Abort whatever the answer.
    m_abortPressed = true;
    // During a run this is reached from processEvents() inside the progress callback, so the run
    // waits on the call stack until the question is answered. m_run is tested after the answer,
    // not before.
    if (prompts().askYesNo(kAbortQuestion) == Answer::Yes && m_run) {
        m_run->requestAbort();
    }
}

void PopulateDialog::reject()
{
    // Escape during a run is the Abort button.
    cancelOrAbort();
}

void PopulateDialog::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        // Ignoring the event keeps the window open even after Yes; start() closes the dialog once
        // the run has returned.
        event->ignore();
        cancelOrAbort();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace kiv::gui
