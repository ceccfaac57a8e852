#pragma once

// Navigator: the row of record buttons under a record page (insert, delete, edit, post, cancel,
// refresh). It holds no data: it shows which buttons apply to the state it is told and emits the
// button pressed. Each button's objectName is "Nav" + its name ("NavInsert", "NavPost", ...).

#include <QWidget>

class QToolButton;

namespace kiv::gui {

class Navigator : public QWidget
{
    Q_OBJECT

  public:
    enum Button { Insert, Delete, Edit, Post, Cancel, Refresh, ButtonCount };
    // Closed: nothing applies; Browse: insert, delete, edit, refresh; Editing: post and cancel.
    enum class State { Closed, Browse, Editing };

    explicit Navigator(QWidget* parent = nullptr);

    void setState(State state);
    State state() const { return m_state; }
    QToolButton* button(Button b) const { return m_buttons[b]; }
    // Presses a button as a click does (when it is enabled); returns whether it was.
    bool press(Button b);
    static QString buttonName(Button b);

  signals:
    // A button is about to act (the window sets the tree-follow flag here), then pressed.
    void aboutToPress(kiv::gui::Navigator::Button button);
    void pressed(kiv::gui::Navigator::Button button);

  private:
    QToolButton* m_buttons[ButtonCount] = {};
    State m_state = State::Closed;
};

} // namespace kiv::gui
