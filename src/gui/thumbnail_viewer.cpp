/*
 * Runs the modal dialog that lists the stored thumbnails of the folder chosen in a tree and shows
 * the current one enlarged. Rows pass through three stacked models: the list model, a sort proxy
 * over it and a filter proxy over that, so a view row must be mapped back twice to reach its
 * record. A folder choice, the sub-folder switch and an update each end in refill(), which reads
 * the rows from the store again and then brings colours, columns, filters and picture into line
 * with them. The picture itself is read only when a row is selected. The report starts from the
 * sorted rows, the CSV export from the filtered ones.
 */
#include "gui/thumbnail_viewer.h"

#include "catalogue/drive_maps.h"
#include "gui/error_handler.h"
#include "gui/folder_tree.h"
#include "gui/input_memo_dialog.h"
#include "gui/list_columns.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "gui/thumbnail_image_view.h"
#include "gui/thumbnail_list_model.h"
#include "gui/tool_buttons.h"
#include "population/file_operations.h"
#include "reports/csv.h"
#include "search/display.h"
#include "util/strings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

namespace kiv::gui {

namespace {

// Thumbnail rows are always coloured by sub-folder, lightened by this factor.
constexpr int kGroupBrightness = 7;
// Widths the columns may take when fitted to their texts.
constexpr int kMinColumnWidth = 60;
constexpr int kMaxColumnWidth = 320;

} // namespace

// setup is moved into m_setup, so m_tree's initialiser reads the settings from there. It also uses
// m_treeView, so both members must be declared before m_tree in the class. The widgets made here
// without a parent get one when the splitters and layouts below take them in.
ThumbnailViewer::ThumbnailViewer(catalogue::Store& catalogue, ThumbnailViewerSetup setup, QWidget* parent)
    : QDialog(parent), m_catalogue(catalogue), m_setup(std::move(setup)), m_model(new ThumbnailListModel(this)),
      m_sorted(new ThumbnailSortProxy(this)), m_filtered(new ThumbnailFilterProxy(this)), m_list(new QTreeView),
      m_treeView(new QTreeView), m_count(new QLabel),
      m_tree(new FolderTree(m_treeView, catalogue, m_setup.settings, this))
{
    setObjectName("TvwThumbnail");
    setWindowTitle("View thumbnail images");
    setModal(true);
    setSizeGripEnabled(true);
    m_count->setObjectName("CountLabel");
    m_count->hide();

    buildList();
    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(buildFolderSide());
    auto* listSide = new QWidget;
    auto* listLayout = new QVBoxLayout(listSide);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(m_list, 1);
    listLayout->addWidget(m_count);
    split->addWidget(listSide);
    // Extra width goes to the list; the folder side keeps its size when the window grows.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    split->setSizes({300, 700});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(buildToolBar());
    layout->addWidget(split, 1);
    resize(1000, 680);
    // Must come after buildFolderSide(), which creates the panel and the view that hideImage()
    // touches.
    hideImage();
}

ThumbnailViewer::~ThumbnailViewer() = default;

// Creates the check box, extension box, word field and filter switch that refill() and
// applyFilters() read, so it must run before either of them. The caller puts the returned widget
// into a layout, which then owns it.
QWidget* ThumbnailViewer::buildToolBar()
{
    auto* bar = makeDialogToolBar(this);
    m_updateButton =
        addToolButton(bar, "UpdateBtn", "Update", themedIcon(this, "view-refresh", QStyle::SP_BrowserReload),
                      "Make the thumbnails of the selected folder again");
    auto* printButton =
        addToolButton(bar, "PrintBtn", "Print", themedIcon(this, "document-print", QStyle::SP_FileDialogContentsView),
                      "Report of the thumbnails listed");
    auto* exportButton =
        addToolButton(bar, "ExportBtn", "Export…", themedIcon(this, "document-save-as", QStyle::SP_DialogSaveButton),
                      "Save the thumbnails listed as a CSV file");
    bar->addSeparator();
    auto* closeButton = addToolButton(bar, "CloseBtn", "Close",
                                      themedIcon(this, "window-close", QStyle::SP_DialogCloseButton), "Close");
    // Stays off until showFolder() gets a node and the setup holds an update callback.
    m_updateButton->setEnabled(false);
    connect(m_updateButton, &QToolButton::clicked, this, guarded([this] { updateThumbnails(); }));
    connect(printButton, &QToolButton::clicked, this, guarded([this] { print(); }));
    connect(exportButton, &QToolButton::clicked, this, guarded([this] { exportList(); }));
    connect(closeButton, &QToolButton::clicked, this, &QDialog::reject);

    // The filters sit on a row of their own under the buttons, so that a narrow window cuts nothing.
    m_subFolders = new QCheckBox("Show files in sub-folders");
    m_subFolders->setObjectName("SubFoldersCheck");
    connect(m_subFolders, &QCheckBox::toggled, this,
            [this](bool on) { runGuarded([this, on] { setShowSubFolders(on); }); });
    m_extension = new QComboBox;
    m_extension->setObjectName("ExtensionFilter1");
    m_extension->setMinimumContentsLength(8);
    m_extension->addItem(QString());
    connect(m_extension, &QComboBox::currentTextChanged, this, [this] { applyFilters(); });
    auto* extensionLabel = new QLabel("File extension");
    extensionLabel->setBuddy(m_extension);
    m_filterText = new QLineEdit;
    m_filterText->setObjectName("SearchValue2");
    m_filterText->setPlaceholderText("Word in the file name");
    m_filterText->setClearButtonEnabled(true);
    m_filterText->setMinimumWidth(220);
    m_filterButton = new QToolButton;
    m_filterButton->setObjectName("FilterBtn");
    m_filterButton->setText("Filter");
    m_filterButton->setCheckable(true);
    m_filterButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_filterButton->setIcon(themedIcon(this, "view-filter", QStyle::SP_FileDialogContentsView));
    m_filterButton->setToolTip("Show only the files whose names contain the text");
    connect(m_filterButton, &QToolButton::toggled, this, [this](bool down) { filterToggled(down); });
    // Typing filters at once while the switch is down; otherwise the text only waits for the
    // switch. Emptying the field leaves the switch down, but the empty text then filters nothing
    // out.
    connect(m_filterText, &QLineEdit::textChanged, this, [this] {
        if (filterDown()) {
            applyFilters();
        }
    });
    // Enter works as pressing the switch, so with an empty field filterToggled() lets it pop up
    // again.
    connect(m_filterText, &QLineEdit::returnPressed, this, [this] { setFilterDown(true); });

    auto* filters = new QHBoxLayout;
    filters->setContentsMargins(4, 2, 4, 2);
    filters->addWidget(m_subFolders);
    filters->addSpacing(16);
    filters->addWidget(extensionLabel);
    filters->addWidget(m_extension);
    filters->addSpacing(16);
    filters->addWidget(m_filterText);
    filters->addWidget(m_filterButton);
    filters->addStretch(1);

    auto* top = new QWidget;
    auto* column = new QVBoxLayout(top);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bar);
    column->addLayout(filters);
    return top;
}

// Puts the folder tree above the picture panel. The panel and image view made here are what
// selectRow() fills and hideImage() clears.
QWidget* ThumbnailViewer::buildFolderSide()
{
    m_treeView->setObjectName("FolderTree1");
    m_treeView->setToolTip("Select folder");
    m_tree->model()->setHorizontalHeaderLabels({"Folders"});
    connect(m_tree, &FolderTree::nodeSelected, this,
            [this](QStandardItem* node) { runGuarded([this, node] { showFolder(node); }); });

    // The enlarged view in a panel that folds up under its header.
    m_imagePanel = new QWidget;
    m_imagePanel->setObjectName("ImagePanel");
    m_imageToggle = new QToolButton;
    m_imageToggle->setObjectName("ImagePanelToggle");
    m_imageToggle->setCheckable(true);
    m_imageToggle->setChecked(true);
    m_imageToggle->setAutoRaise(true);
    m_imageToggle->setArrowType(Qt::DownArrow);
    m_imageToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_imageToggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_image = new ThumbnailImageView;
    // Folding hides only the image view. The panel and its header stay, so the user can open it
    // again.
    connect(m_imageToggle, &QToolButton::toggled, this, [this](bool open) {
        m_imageToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_image->setVisible(open);
    });
    auto* panelLayout = new QVBoxLayout(m_imagePanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(2);
    panelLayout->addWidget(m_imageToggle);
    panelLayout->addWidget(m_image, 1);

    auto* side = new QSplitter(Qt::Vertical);
    side->addWidget(m_treeView);
    side->addWidget(m_imagePanel);
    side->setStretchFactor(0, 1);
    side->setStretchFactor(1, 0);
    side->setChildrenCollapsible(false);
    return side;
}

// Stacks the filter over the sorter, not the other way round, so that hidden rows are sorted too
// and reportText() can read the full order.
void ThumbnailViewer::buildList()
{
    m_sorted->setSourceModel(m_model);
    m_filtered->setSourceModel(m_sorted);
    m_list->setObjectName("ImageTree1");
    m_list->setModel(m_filtered);
    m_list->setRootIsDecorated(false);
    // Lets the view take one row's height for all of them instead of measuring each, which holds
    // only while every row is equally high.
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = m_list->header();
    // The view's own sorting is not switched on, so the header has to be made clickable here for
    // sectionClicked to arrive.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Section -1 marks no column as sorted until the first click.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setStretchLastSection(true);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { sortByColumn(column); });
    m_list->setColumnHidden(ThumbSubFoldersColumn, true);
    // Connect only after setModel(), which gives the view a new selection model. An index that is
    // not valid has row -1, and selectRow() answers that by hiding the picture.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& index) {
        if (!m_choosingRow) {
            runGuarded([this, row = index.row()] { selectRow(row); });
        }
    });
    connect(m_list, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { runGuarded([this, row = index.row()] { openRow(row); }); });
}

// Fills the tree on the first showing only. The flag is set before the fill, so a fill that fails
// is not tried again when the dialog is shown once more.
void ThumbnailViewer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_filled) {
        m_filled = true;
        runGuarded([this] { m_tree->fillDriveMapNodes(); });
    }
}

// A null node means no folder: the selection stays empty, "Update" goes off and refill() shows an
// empty list without its count.
void ThumbnailViewer::showFolder(QStandardItem* node)
{
    m_selection.reset();
    if (node) {
        m_selection = FolderTree::nodeKey(node);
    }
    m_updateButton->setEnabled(node && m_setup.update);
    refill();
}

// Serves both as the check box's handler and as a call from code. A value that differs from the
// box only flips it, and the nested call does the filling, so the list is read once. A value the
// box already has still fills the list again.
void ThumbnailViewer::setShowSubFolders(bool on)
{
    if (m_subFolders->isChecked() != on) {
        m_subFolders->setChecked(on); // toggled calls back here
        return;
    }
    refill();
}

// The order matters: the extensions are gathered from the rows just set, and applyFilters() must
// follow because rebuildExtensions() silences the box's signal. The picture goes last, as it
// belonged to a row of the old list.
void ThumbnailViewer::refill()
{
    BusyCursor busy;
    std::vector<reports::ThumbnailListRow> rows;
    if (m_selection) {
        rows = reports::thumbnailListRows(m_catalogue, *m_selection, m_subFolders->isChecked());
    }
    // One colour per group of sub-folder rows; the folder's own rows keep the default colours.
    std::vector<QColor> backgrounds;
    std::map<int, QColor> groupColour;
    // There is one number per row, negative for no group. Numbers -1, 0, 0, 1 give the default
    // colours, colour A twice and then colour B; the map keeps one colour per number even when its
    // rows are not adjacent.
    for (int group : reports::thumbnailColourGroups(rows)) {
        if (group >= 0 && !groupColour.count(group)) {
            groupColour[group] = m_colours.next(kGroupBrightness);
        }
        backgrounds.push_back(group >= 0 ? groupColour[group] : QColor());
    }
    // This column's state also decides what reportText() and exportText() include.
    m_list->setColumnHidden(ThumbSubFoldersColumn, !reports::thumbnailSubFolderRows(rows));
    m_model->setRows(rows, std::move(backgrounds));
    // The dates keep their place in a small window whatever the sub-folder paths' length.
    fitColumns();
    rebuildExtensions();
    applyFilters();
    hideImage();
}

void ThumbnailViewer::fitColumns()
{
    fitColumnsToTexts(m_list, kMinColumnWidth, kMaxColumnWidth);
}

void ThumbnailViewer::rebuildExtensions()
{
    const QString chosen = m_extension->currentText();
    // Without this, clear() and the first addItem() would emit currentTextChanged and filter by a
    // half-built list. The caller must therefore apply the filters itself afterwards.
    const QSignalBlocker block(m_extension);
    m_extension->clear();
    for (const std::string& extension : reports::thumbnailExtensions(m_model->rows())) {
        m_extension->addItem(qs(extension));
    }
    // The extension chosen before stays chosen while the new list has it.
    m_extension->setCurrentIndex(std::max(0, m_extension->findText(chosen)));
}

QStringList ThumbnailViewer::extensionChoices() const
{
    QStringList out;
    for (int i = 0; i < m_extension->count(); ++i) {
        out << m_extension->itemText(i);
    }
    return out;
}

// An extension not in the list gives -1 from findText(), which becomes 0, the first entry. When
// the choice changes, the box's signal applies the filters.
void ThumbnailViewer::setExtension(const QString& extension)
{
    m_extension->setCurrentIndex(std::max(0, m_extension->findText(extension)));
}

// Takes effect at once only while the filter switch is down, through the field's textChanged
// signal.
void ThumbnailViewer::setFilterText(const QString& text)
{
    m_filterText->setText(text);
}

// Works through the button's toggled signal, so setting the state it already has does nothing, and
// switching on with an empty word field does not last.
void ThumbnailViewer::setFilterDown(bool down)
{
    m_filterButton->setChecked(down);
}

bool ThumbnailViewer::filterDown() const
{
    return m_filterButton->isChecked();
}

void ThumbnailViewer::filterToggled(bool down)
{
    if (down && m_filterText->text().isEmpty()) {
        // Nothing to look for: the switch pops up again.
        const QSignalBlocker block(m_filterButton);
        m_filterButton->setChecked(false);
    }
    applyFilters();
}

// The word counts only while the switch is down; an empty string stands for no word filter. With
// 10 rows of which 3 pass, the label reads "3 of 10 thumbnails shown"; when all pass, "10
// thumbnails".
void ThumbnailViewer::applyFilters()
{
    BusyCursor busy;
    m_filtered->setFilters(m_extension->currentText(), filterDown() ? m_filterText->text() : QString());
    const int all = m_model->rowCount();
    const int shown = rowCount();
    m_count->setText(shown == all ? QString("%1 thumbnails").arg(all)
                                  : QString("%1 of %2 thumbnails shown").arg(shown).arg(all));
    m_count->setVisible(m_selection.has_value());
}

int ThumbnailViewer::rowCount() const
{
    return m_filtered->rowCount();
}

// Undoes the filter first and then the sort: view row 0 may be row 2 of the sorted list and row 7
// of the model. A row out of range gives -1.
int ThumbnailViewer::sourceRow(int viewRow) const
{
    const QModelIndex sorted = m_filtered->mapToSource(m_filtered->index(viewRow, 0));
    return m_sorted->mapToSource(sorted).row();
}

QString ThumbnailViewer::cellText(int viewRow, int column) const
{
    return m_filtered->index(viewRow, column).data().toString();
}

QColor ThumbnailViewer::rowBackground(int viewRow) const
{
    return m_filtered->index(viewRow, 0).data(Qt::BackgroundRole).value<QColor>();
}

bool ThumbnailViewer::subFoldersColumnShown() const
{
    return !m_list->isColumnHidden(ThumbSubFoldersColumn);
}

// A view row out of range makes the model's checked access throw, so callers test the row first.
catalogue::DocumentKey ThumbnailViewer::rowKey(int viewRow) const
{
    return m_model->row(sourceRow(viewRow)).record.key();
}

// Sorts the proxy under the filter, so the filter stays as it is and hidden rows are put in order
// too.
void ThumbnailViewer::sortByColumn(int column)
{
    if (column < 0 || column >= ThumbColumnCount) {
        return;
    }
    m_sort.click(column, m_sorted, m_list);
}

// Reached from the view when the user moves to a row, and from code, in which case the row is
// first made current. A row out of range only hides the picture.
void ThumbnailViewer::selectRow(int viewRow)
{
    const QModelIndex index = m_filtered->index(viewRow, 0);
    if (!index.isValid()) {
        hideImage();
        return;
    }
    if (m_list->currentIndex() != index) {
        m_choosingRow = true; // the view's currentRowChanged need not show it as well
        m_list->setCurrentIndex(index);
        m_choosingRow = false;
    }
    // The old picture goes first, so that it does not stay beside the new row when the thumbnail
    // is no longer in the store or its bytes cannot be decoded, where thumbnailImage() throws.
    hideImage();
    const catalogue::DocumentKey key = rowKey(viewRow);
    const std::optional<catalogue::ThumbnailRecord> record = m_catalogue.findThumbnail(key);
    if (!record) {
        return;
    }
    m_image->setImage(thumbnailImage(*record));
    m_imageToggle->setText(qs(record->fileName));
    m_imagePanel->show();
}

// Stays true while the panel is folded up, since only the panel's own state and the picture are
// asked.
bool ThumbnailViewer::imageShown() const
{
    return !m_imagePanel->isHidden() && !m_image->image().isNull();
}

// Drops the picture as well as hiding the panel. Whether the panel is folded is left alone, so the
// next picture appears in the same state.
void ThumbnailViewer::hideImage()
{
    m_imagePanel->hide();
    m_image->setImage({});
}

// The range test makes a row outside the list do nothing, where rowKey() would throw.
void ThumbnailViewer::openRow(int viewRow)
{
    if (viewRow >= 0 && viewRow < rowCount()) {
        population::viewDocument(m_catalogue, rowKey(viewRow), m_setup.networkPaths);
    }
}

// The node is used again after the callback returns, so the tree must not delete it while the
// update runs. The sub-folder nodes are reloaded and the rows read again afterwards, or tree and
// list would still show the state before the update.
void ThumbnailViewer::updateThumbnails()
{
    QStandardItem* node = m_tree->selectedNode();
    if (!node || !m_setup.update) {
        return;
    }
    const std::string driveMap = FolderTree::driveMapOf(node);
    const std::string root = catalogue::driveMapPath(m_catalogue, driveMap, m_setup.networkPaths);
    m_setup.update(driveMap, root, FolderTree::ownPath(node));
    m_tree->reloadSubFolderNodes(node);
    refill();
}

std::string ThumbnailViewer::reportText() const
{
    // Every row in list order, so that the visible ones keep their place in the whole list.
    std::vector<reports::ThumbnailListRow> ordered;
    for (int r = 0; r < m_sorted->rowCount(); ++r) {
        ordered.push_back(m_model->row(m_sorted->mapToSource(m_sorted->index(r, 0)).row()));
    }
    // The same rule as in applyFilters(): the word counts only while the switch is down. The two
    // must agree, or the report would hold other rows than the list on screen.
    const std::string text = toStd(filterDown() ? m_filterText->text() : QString());
    const auto context = reports::ReportContext::current();
    const auto rows = reports::thumbnailReportRows(ordered, toStd(m_extension->currentText()), text, context.locale);
    return reports::buildThumbnailReport(displayPath(), subFoldersColumnShown(), rows, context);
}

void ThumbnailViewer::print()
{
    QString text;
    {
        // The inner block ends the busy cursor before the memo dialog opens and waits for the
        // user.
        BusyCursor busy;
        text = qs(reportText());
    }
    showInputMemo(this, kReportCaption, "", true, ".htm", text);
}

// Exports what the list shows: the visible columns, the rows that pass the filters and the cell
// texts as displayed, in list order. With the sub-folder column hidden, columns 1, 2 and 3 remain,
// and one column list drives both header and cells so that they stay aligned.
std::string ThumbnailViewer::exportText() const
{
    std::vector<std::string> header;
    std::vector<int> columns;
    for (int c = 0; c < ThumbColumnCount; ++c) {
        if (!m_list->isColumnHidden(c)) {
            header.push_back(toStd(m_model->headerData(c, Qt::Horizontal).toString()));
            columns.push_back(c);
        }
    }
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < rowCount(); ++r) {
        std::vector<std::string> cells;
        for (int c : columns) {
            cells.push_back(toStd(cellText(r, c)));
        }
        rows.push_back(std::move(cells));
    }
    return reports::csvText(header, rows);
}

void ThumbnailViewer::exportList()
{
    const std::optional<QString> file = prompts().chooseSaveFile("Export", {}, "CSV files (*.csv)", "csv");
    // No file comes back when the choice is cancelled, and then nothing is written. The text is
    // built in full before the saving call starts.
    if (file) {
        BusyCursor busy;
        str::saveStrToFile(toStd(*file), exportText());
    }
}

// Empty while no folder is selected; otherwise the heading path handed to the report.
std::string ThumbnailViewer::displayPath() const
{
    return m_selection ? search::shownPath(search::folderText(*m_selection)) : std::string();
}

} // namespace kiv::gui
