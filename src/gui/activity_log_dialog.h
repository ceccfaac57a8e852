#pragma once

// "KIV Robot activity log": the day logs of the robot program's activity log (logs/*.log in the
// catalogue directory, or the log of a catalogue on a server) on the left, the chosen day's text on
// the right, and the tool bar "Refresh", "Delete", "Close". Help context 26.

#include "catalogue/store.h"

#include <QDialog>

class QListWidget;
class QPlainTextEdit;
class QToolButton;

namespace kiv::gui {

class ActivityLogDialog : public QDialog
{
    Q_OBJECT

  public:
    static constexpr const char* kDeleteQuestion = "Delete activity log for specified day?";

    // catalogue: the catalogue whose day logs are shown (a logs folder is created when missing).
    explicit ActivityLogDialog(catalogue::Store& catalogue, QWidget* parent = nullptr);

    // "Refresh": reads the file list again and shows the selected file.
    void refresh();
    // "Delete": asks, then deletes the selected files.
    void deleteSelected();
    // Shows the text of the selected file (nothing when none is selected).
    void showSelected();

    QListWidget* fileList() const { return m_files; }
    QPlainTextEdit* textView() const { return m_text; }
    QToolButton* deleteButton() const { return m_delete; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void readFolder();

    catalogue::Store& m_catalogue;
    QListWidget* m_files;
    QPlainTextEdit* m_text;
    QToolButton* m_delete = nullptr;
    bool m_shown = false;
};

} // namespace kiv::gui
