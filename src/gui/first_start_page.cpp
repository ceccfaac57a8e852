/*
 * Lays out a welcome page whose button stands in for the window's add-folder action. The button
 * has no logic of its own: a click triggers the action, and the action's changed signal brings its
 * enabled state back to the button.
 */
#include "gui/first_start_page.h"

#include "gui/tool_buttons.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kiv::gui {

// addFolder must not be null, as it is read at once. The button is created without a parent and
// gets one when the layout takes it.
FirstStartPage::FirstStartPage(QAction* addFolder, QWidget* parent) : QWidget(parent), m_button(new QPushButton)
{
    setObjectName("FirstStartPage");
    auto* title = new QLabel("<h2>Welcome to WynKiv</h2>");
    title->setObjectName("FirstStartTitle");
    auto* note = new QLabel("This catalogue has no folders yet. Add a folder of documents: WynKiv gives it a "
                            "short name (a drive map), reads its folders and files into the catalogue and then "
                            "shows them here, with the folder tree on the left and the documents on the right.");
    note->setObjectName("FirstStartNote");
    note->setWordWrap(true);
    // A centred wrapped label gets no height of its own from the layout: it is given its width and the
    // height its lines need at that width.
    note->setFixedWidth(520);
    note->setMinimumHeight(note->heightForWidth(520));
    m_button->setObjectName("FirstStartAddFolder");
    m_button->setText("&Add folder...");
    m_button->setIcon(addFolder->icon().isNull() ? themedIcon(this, "folder-new", QStyle::SP_FileDialogNewFolder)
                                                 : addFolder->icon());
    m_button->setDefault(true);
    m_button->setEnabled(addFolder->isEnabled());
    connect(m_button, &QPushButton::clicked, addFolder, &QAction::trigger);
    // QAction::changed covers many properties, so the state is simply read again. It reports later
    // changes only, which is why the state is also set once above.
    connect(addFolder, &QAction::changed, this, [this, addFolder] { m_button->setEnabled(addFolder->isEnabled()); });

    auto* layout = new QVBoxLayout(this);
    // Spare height is split 1 to 2, so the block sits above the middle: of 300 spare pixels, 100
    // go above it and 200 below.
    layout->addStretch(1);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(note, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addStretch(2);
}

} // namespace kiv::gui
