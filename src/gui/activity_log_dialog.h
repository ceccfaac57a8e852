#pragma once

// "KIV Robot activity log": the day files of the robot program's activity log (logs/*.log in the
// catalogue directory) on the left, the chosen file's text on the right, and the tool bar "Refresh",
// "Delete", "Close". Help context 26.

#include <QDialog>
#include <string>

class QListWidget;
class QPlainTextEdit;
class QToolButton;

namespace kiv::gui {

class ActivityLogDialog : public QDialog
{
    Q_OBJECT

  public:
    static constexpr const char* kDeleteQuestion = "Delete activity log for specified day?";

    // catalogueDir: the directory whose "logs" folder is shown (created when missing).
    explicit ActivityLogDialog(std::string catalogueDir, QWidget* parent = nullptr);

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

    std::string m_dir;
    QListWidget* m_files;
    QPlainTextEdit* m_text;
    QToolButton* m_delete = nullptr;
    bool m_shown = false;
};

} // namespace kiv::gui
