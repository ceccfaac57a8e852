// HtmlView's look: pages that set no font or colours of their own take the application's font and
// palette, so a form reads like the rest of the window (a dark palette included).

#include "gui/html_view.h"

#include <QApplication>
#include <QPalette>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace kiv::gui {

namespace {

// A style sheet on the html element only: any rule of the page itself is more specific and wins.
QString baseStyleSheet(const QFont& font, const QPalette& palette)
{
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 96.0 / 72.0);
    return QString("html { font-family: '%1', sans-serif; font-size: %2px; color: %3; background: %4; }"
                   " input, textarea, select, button { font: inherit; }"
                   " a { color: %5; }")
        .arg(font.family(), QString::number(pixels), palette.color(QPalette::Text).name(),
             palette.color(QPalette::Base).name(), palette.color(QPalette::Link).name());
}

} // namespace

void HtmlView::applyApplicationLook()
{
    const QFont font = QApplication::font();
    const QPalette palette = QApplication::palette();
    QWebEngineSettings* settings = page()->settings();
    for (auto family :
         {QWebEngineSettings::StandardFont, QWebEngineSettings::SerifFont, QWebEngineSettings::SansSerifFont}) {
        settings->setFontFamily(family, font.family());
    }
    page()->setBackgroundColor(palette.color(QPalette::Base));

    QWebEngineScript script;
    script.setName("wynkiv-look");
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    const QString css = baseStyleSheet(font, palette).replace('\\', "\\\\").replace('"', "\\\"");
    script.setSourceCode(QString("(function() { var s = document.createElement('style');"
                                 " s.textContent = \"%1\";"
                                 " (document.head || document.documentElement).prepend(s); })();")
                             .arg(css));
    QWebEngineScriptCollection& scripts = page()->scripts();
    for (const QWebEngineScript& old : scripts.find("wynkiv-look")) {
        scripts.remove(old);
    }
    scripts.insert(script);
}

} // namespace kiv::gui
