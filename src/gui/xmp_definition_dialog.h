#pragma once

// "Extended metadata definition form": the modal editor of one extended-metadata definition.
// The definition is shown as a tree of fields with the columns "Item" (label), "Type" (kind) and
// "Data" (a picklist's value list); a tool bar on the left (and the tree's pop-up menu) adds,
// deletes and moves fields; a panel under the tree edits the values of a picklist; beside it a
// preview shows the HTML entry form of the current tree, made again after every change. The
// rules of the editing live in metadata::DefinitionEditor; this window shows its state.

#include "metadata/definition_editor.h"

#include <QDialog>
#include <optional>
#include <string>

class QAction;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace kiv::gui {

class HtmlView;

class XmpDefinitionDialog : public QDialog
{
    Q_OBJECT

  public:
    // Loads definition (a text that does not parse is reported and gives an empty tree) for the
    // type typeName (the caption of the preview form and the title of the style sheet).
    XmpDefinitionDialog(const std::string& definition, const std::string& typeName, QWidget* parent = nullptr);

    // Shows the editor modally over parent on definition. True when it was saved with changes:
    // definition then holds the new text and package (when given) the definition, HTML form and
    // style sheet to store. False (nothing changed) on Discard or a save without changes.
    static bool edit(QWidget* parent, std::string& definition, const std::string& typeName,
                     metadata::DefinitionPackage* package = nullptr);

    // The texts to store after Save with changes; nothing otherwise.
    const std::optional<metadata::DefinitionPackage>& package() const { return m_result; }
    // The editing state (tree, focused field, modified flag).
    const metadata::DefinitionEditor& editor() const { return m_editor; }

    // The parts of the window, for tests and for the activation steps of a caller.
    QTreeWidget* tree() const { return m_tree; }
    QListWidget* valuesList() const { return m_values; }
    QWidget* valuesPanel() const { return m_valuesPanel; }
    HtmlView* preview() const { return m_preview; }
    // The commands: "Add element", "Add child", "Delete item", "Item move up", "Item move down",
    // "Promote", "Item demote", the values' "+" and "-"; the buttons Save and Discard.
    QAction* addElementAction() const { return m_addElement; }
    QAction* addChildAction() const { return m_addChild; }
    QAction* deleteAction() const { return m_delete; }
    QAction* moveUpAction() const { return m_moveUp; }
    QAction* moveDownAction() const { return m_moveDown; }
    QAction* promoteAction() const { return m_promote; }
    QAction* demoteAction() const { return m_demote; }
    QAction* addValueAction() const { return m_addValue; }
    QAction* removeValueAction() const { return m_removeValue; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* discardButton() const { return m_discard; }
    // Focuses the tree item at path (nothing when it leads nowhere), as a click on it does.
    void focusPath(const metadata::ItemPath& path);
    // The preview text that follows the current tree (regenerated after each change).
    QString previewText() const { return m_previewText; }

  public slots:
    // Discard: asks "Discard changes?" when the definition was changed; closes only when not
    // changed or answered Yes.
    void reject() override;

  protected:
    // Scales the preview down when it is narrower than a generated form.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildActions();
    QWidget* buildTreePanel();
    QWidget* buildValuesPanel();
    void rebuildTree();
    QTreeWidgetItem* itemOf(const metadata::ItemPath& path) const;
    metadata::ItemPath pathOf(const QTreeWidgetItem* item) const;
    void onCurrentItemChanged(QTreeWidgetItem* current);
    void onItemChanged(QTreeWidgetItem* item, int column);
    void showValues();
    void updateCommands();
    void changed();
    void schedulePreview();
    void refreshPreview();

    void addElement();
    void addChild();
    void deleteItem();
    void runMove(bool (metadata::DefinitionEditor::*move)());
    void addValue();
    void removeValue();
    void storeValues();
    void save();

    metadata::DefinitionEditor m_editor;
    std::string m_typeName;
    std::optional<metadata::DefinitionPackage> m_result;
    QString m_previewText;
    bool m_previewQueued = false;
    bool m_filling = false;

    QTreeWidget* m_tree = nullptr;
    QListWidget* m_values = nullptr;
    QWidget* m_valuesPanel = nullptr;
    HtmlView* m_preview = nullptr;
    QAction* m_addElement = nullptr;
    QAction* m_addChild = nullptr;
    QAction* m_delete = nullptr;
    QAction* m_moveUp = nullptr;
    QAction* m_moveDown = nullptr;
    QAction* m_promote = nullptr;
    QAction* m_demote = nullptr;
    QAction* m_addValue = nullptr;
    QAction* m_removeValue = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_discard = nullptr;
};

} // namespace kiv::gui
