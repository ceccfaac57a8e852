/*
 * Gives a caption a keyboard mnemonic that earlier captions sharing the same used string haven't
 * taken, recording each choice there in lower case.
 */
#include "gui/mnemonics.h"

#include <QKeySequence>

namespace kiv::gui {

namespace {

// The position of the first letter of caption that used lacks; word starts only when wordStart.
qsizetype freeLetter(const QString& caption, const QString& used, bool wordStart)
{
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption[i];
        const bool startsWord = i == 0 || !caption[i - 1].isLetterOrNumber();
        if (c.isLetter() && (startsWord || !wordStart) && !used.contains(c.toLower())) {
            return i;
        }
    }
    return -1;
}

} // namespace

QString withMnemonic(const QString& caption, QString& used)
{
    const QKeySequence existing = QKeySequence::mnemonic(caption);
    if (!existing.isEmpty()) {
        // key() drops the Alt modifier, so "&File" adds "f"; a caption's own mnemonic is kept even
        // if already used.
        used += QKeySequence(existing[0].key()).toString().toLower();
        return caption;
    }
    // Word starts come first: with used "f", "Find file" has none free and becomes "F&ind file".
    qsizetype at = freeLetter(caption, used, true);
    if (at < 0) {
        at = freeLetter(caption, used, false);
    }
    if (at < 0) {
        return caption;
    }
    used += caption[at].toLower();
    QString out = caption;
    out.insert(at, QLatin1Char('&'));
    return out;
}

} // namespace kiv::gui
