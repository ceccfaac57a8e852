#pragma once

// Waiting for an asynchronous result inside a nested event loop. Used by the blocking helpers of the
// HTML view (and by dialogs that must have a page's answer before they go on).

#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace kiv::gui {

// One result that arrives later through the function returned by receiver(). The receiver may be called
// after wait() gave up: its state is shared, so a late answer is dropped safely.
template <typename T> class PendingResult
{
  public:
    // The function that delivers the result; it may be copied into callbacks freely.
    std::function<void(T)> receiver() const
    {
        return [s = m_state](T value) {
            s->value = std::move(value);
            if (s->loop) {
                s->loop->quit();
            }
        };
    }

    // Runs a nested event loop (user input held back) until the result arrives or timeoutMs passes.
    // Returns the result, or nothing on timeout.
    std::optional<T> wait(int timeoutMs)
    {
        if (!m_state->value) {
            QEventLoop loop;
            m_state->loop = &loop;
            QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            m_state->loop = nullptr;
        }
        return m_state->value;
    }

  private:
    struct State
    {
        std::optional<T> value;
        QEventLoop* loop = nullptr;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace kiv::gui
