#pragma once

// "Document status form": every document of the catalogue with one review status (Checked,
// Unchecked or Rescan), grouped by folder, with the tool bar "View", "Edit", "Print", "Close" and
// "Help" (help context 10). The list is filled again each time the dialog becomes active, so a
// document whose status was edited away from the kind leaves it.

#include "catalogue/settings.h"
#include "catalogue/store.h"
#include "gui/catalogue_browser.h"
#include "gui/group_colours.h"
#include "gui/list_columns.h"
#include "search/status_query.h"

#include <QDialog>
#include <optional>
#include <string>

class QLabel;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QTreeView;

namespace kiv::gui {

class StatusListModel;
class StatusListProxy;

// What the dialog is opened with.
struct StatusDialogSetup
{
    search::StatusKind kind = search::StatusKind::Unchecked;
    std::string userId;                        // handed to the document editor
    catalogue::UserSettings settings;          // RandomColors and BrightnessFactor; a copy goes to the editor
    bool networkPaths = false;                 // drive maps resolve through their Network Path
    CatalogueBrowser::DocumentEditorFn editor; // opens the document editor; null leaves "Edit" off
};

class StatusDialog : public QDialog
{
    Q_OBJECT

  public:
    static constexpr const char* kReportCaption = "Document status report";

    // catalogue must outlive the dialog. The list is first filled when the dialog is shown.
    StatusDialog(const catalogue::Store& catalogue, StatusDialogSetup setup, QWidget* parent = nullptr);
    ~StatusDialog() override;

    search::StatusKind kind() const { return m_setup.kind; }

    // Fills the list again from the catalogue. The sort column and direction are kept, and the
    // document that was current stays current (when it left, the row now at its place).
    void refill();
    // Sorts by a column as a header click does: descending when that column was ascending, else
    // ascending. "File date" sorts by day, "Time" by time of day, the others as text.
    void sortByColumn(int column);

    // "View": opens the current row's file with its program. Throws kiv::Error "File <path> not
    // available" when the file is missing; the dialog stays open.
    void viewCurrent();
    // "Edit" (and a double-click on a row): opens the document editor for the current row, then fills
    // the list again.
    void editCurrent();
    // "Print": the report of the rows in list order in the memo dialog. Throws kiv::Error
    // "No records to print" when the list is empty.
    void print();

    // The rows in list order (view rows), and the document of one.
    int rowCount() const;
    const catalogue::DocumentRecord& record(int viewRow) const;
    // The text and background of a cell as the view shows them (view rows).
    QString cellText(int viewRow, int column) const;
    QColor rowBackground(int viewRow) const;
    // Makes a view row current and selected.
    void selectRow(int viewRow);
    // True while the list is empty and the note saying so is shown in its place.
    bool emptyNoteShown() const;
    QString emptyNote() const;

    // The random source of the group colours (tests seed it before the first fill).
    void seedColours(unsigned seed) { m_colours.seed(seed); }
    QTreeView* view() const { return m_view; }

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildToolBar(QToolBar* bar);
    std::optional<catalogue::DocumentKey> currentKey() const;
    int currentViewRow() const;
    void fitColumns();
    void updateState();

    const catalogue::Store& m_catalogue;
    StatusDialogSetup m_setup;
    GroupColours m_colours;
    StatusListModel* m_model;
    StatusListProxy* m_proxy;
    QTreeView* m_view;
    QStackedWidget* m_pages;
    QLabel* m_empty;
    QLabel* m_count;
    QToolButton* m_viewButton = nullptr;
    QToolButton* m_editButton = nullptr;
    HeaderSort m_sort;
    bool m_filledSinceActive = false; // the list was just filled: the coming activation need not again
    bool m_columnsFitted = false;
};

} // namespace kiv::gui
