#pragma once

// Helpers of the GUI tests: acting on a modal dialog once it is up, and a small catalogue to work on.

#include "catalogue/catalogue.h"
#include "catalogue/users.h"
#include "gui/prompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

namespace kiv::gui::test {

// Runs act on the next modal dialog of type T once it is shown (checked every 20 ms for up to 10 s).
// Call it before the step that opens the dialog.
template <typename T> void onNextDialog(std::function<void(T*)> act)
{
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        } else if (clock->elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// The first of pieces that text does not hold after the pieces before it (in that order); empty
// when text holds them all in order.
inline QString missingInOrder(const QString& text, const QStringList& pieces)
{
    qsizetype at = 0;
    for (const QString& piece : pieces) {
        const qsizetype found = text.indexOf(piece, at);
        if (found < 0) {
            return piece;
        }
        at = found + piece.size();
    }
    return {};
}

// The text of the last error box asked (scripted prompts), empty when none was.
inline QString lastError()
{
    const auto& record = prompts().record();
    for (auto it = record.rbegin(); it != record.rend(); ++it) {
        if (it->kind == PromptKind::Error) {
            return it->text;
        }
    }
    return {};
}

// A catalogue in memory whose first user (Admin) is userId.
inline std::unique_ptr<catalogue::Catalogue> memoryCatalogue(const std::string& userId = "TESTER")
{
    auto cat = catalogue::Catalogue::openInMemory();
    catalogue::UserRecord first;
    first.userId = userId;
    first.userName = "Test User";
    first.security = "Admin";
    kiv::catalogue::addUser(*cat, first);
    return cat;
}

} // namespace kiv::gui::test
