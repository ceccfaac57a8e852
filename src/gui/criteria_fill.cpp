#include "gui/criteria_fill.h"

#include "gui/form_packet.h"
#include "gui/html_view.h"
#include "gui/qt_strings.h"
#include "util/error.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>

namespace kiv::gui {

namespace {

// Walks the first form's controls in the order FormData reads them, skipping what
// visibleFormData leaves out (unnamed, disabled, buttons, files, names of hidden inputs), and
// gives each the next line of its name. %1 is the lines as a JSON array of [name, value] pairs.
const char* const kFillFormScript = R"JS(
(function (lines) {
    var form = document.forms[0];
    if (!form) { return lines.length === 0; }
    var hidden = {};
    Array.prototype.forEach.call(form.elements, function (e) {
        if (e.type === 'hidden' && e.name) { hidden[e.name] = true; }
    });
    var skipped = ['button', 'submit', 'reset', 'image', 'file', 'fieldset', 'output', 'object'];
    var p = 0;
    function next(name) { return p < lines.length && lines[p][0] === name ? lines[p] : null; }
    Array.prototype.forEach.call(form.elements, function (e) {
        var type = String(e.type || e.tagName).toLowerCase();
        if (!e.name || e.disabled || hidden[e.name] || skipped.indexOf(type) >= 0) { return; }
        var line = next(e.name);
        if (type === 'checkbox' || type === 'radio') {
            e.checked = !!line && line[1] === e.value;
            if (e.checked) { ++p; }
        } else if (type === 'select-multiple') {
            Array.prototype.forEach.call(e.options, function (o) {
                var l = next(e.name);
                o.selected = !!l && l[1] === o.value;
                if (o.selected) { ++p; }
            });
        } else if (type === 'select-one') {
            if (line) { e.value = line[1]; if (e.value === line[1]) { ++p; } }
        } else {
            e.value = line ? line[1] : '';
            if (line) { ++p; }
        }
    });
    return p === lines.length;
})(%1)
)JS";

QString linesJson(const metadata::FormData& lines)
{
    QJsonArray pairs;
    for (const std::string& line : lines) {
        // The name ends at the first "=" (formEntry writes name, "=", value).
        const size_t eq = line.find('=');
        const std::string name = line.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        pairs.append(QJsonArray{qs(name), qs(value)});
    }
    return QString::fromUtf8(QJsonDocument(pairs).toJson(QJsonDocument::Compact));
}

} // namespace

void chooseListed(QComboBox* box, const QString& text)
{
    int index = box->findText(text, Qt::MatchExactly);
    if (index < 0) {
        box->addItem(text);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

bool fillSearchForm(HtmlView& view, const metadata::FormData& lines)
{
    if (!view.runScriptAndWait(QString::fromLatin1(kFillFormScript).arg(linesJson(lines))).toBool()) {
        return false;
    }
    try {
        return searchFormLines(view) == lines;
    } catch (const Error&) {
        return false;
    }
}

} // namespace kiv::gui
