// HtmlView's read-only mode: input to the engine's child widgets is held back while it is on.

#include "gui/html_view.h"

#include <QChildEvent>
#include <QEvent>
#include <QWidget>

namespace kiv::gui {

namespace {

// Events that would change a form: keys, clicks, typed text, drops. Wheel and movement go through.
bool changesThePage(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

} // namespace

void HtmlView::setInputBlocked(bool blocked)
{
    m_inputBlocked = blocked;
    for (QWidget* child : findChildren<QWidget*>()) {
        child->removeEventFilter(this);
        child->installEventFilter(this);
    }
    if (blocked) {
        // A control that kept the focus would still take arrow keys through the engine's own routes.
        runScript("if (document.activeElement) document.activeElement.blur(); true", [](const QVariant&) {});
    }
}

void HtmlView::childEvent(QChildEvent* event)
{
    QWebEngineView::childEvent(event);
    if (event->added() && event->child()->isWidgetType()) {
        event->child()->installEventFilter(this);
    }
}

bool HtmlView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_inputBlocked && changesThePage(event->type())) {
        return true;
    }
    return QWebEngineView::eventFilter(watched, event);
}

} // namespace kiv::gui
