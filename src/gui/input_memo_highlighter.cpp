/*
 * Colours markup one line at a time by laying character formats over each other, where a later
 * format replaces an earlier one. Tags, attributes, values and entities come first and comments
 * last, so markup inside a comment looks like comment. The block state carries an open comment
 * from one line to the next.
 */
#include "gui/input_memo_highlighter.h"

#include <tuple>

namespace kiv::gui {

namespace {

// Qt reports -1 as the state before the first line, which counts as not in a comment.
enum BlockState { Normal = 0, InComment = 1 };

} // namespace

MarkupHighlighter::MarkupHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
{
    m_tag.setForeground(QColor(0x00, 0x00, 0x80));
    m_tag.setFontWeight(QFont::Bold);
    m_attribute.setForeground(QColor(0x80, 0x00, 0x00));
    m_value.setForeground(QColor(0x00, 0x66, 0x00));
    m_comment.setForeground(QColor(0x80, 0x80, 0x80));
    m_comment.setFontItalic(true);
    m_entity.setForeground(QColor(0x80, 0x00, 0x80));
}

void MarkupHighlighter::highlightBlock(const QString& text)
{
    highlightTags(text);
    highlightComments(text);
}

void MarkupHighlighter::highlightTags(const QString& text)
{
    static const QRegularExpression tag(R"(</?[!?]?[A-Za-z_][\w:.-]*|/?>|\?>)");
    static const QRegularExpression attribute(R"(\s([A-Za-z_][\w:.-]*)\s*=)");
    static const QRegularExpression value(R"("[^"]*"|'[^']*')");
    static const QRegularExpression entity(R"(&#?\w+;)");
    // Values come before entities, so in "x&amp;y" the whole quoted text gets the value colour and
    // &amp; is then recoloured. Group 1 leaves out the space and the equals sign around an
    // attribute name.
    for (const auto& [re, format, group] : {std::tuple{&attribute, &m_attribute, 1}, std::tuple{&tag, &m_tag, 0},
                                            std::tuple{&value, &m_value, 0}, std::tuple{&entity, &m_entity, 0}}) {
        for (auto it = re->globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(m.capturedStart(group), m.capturedLength(group), *format);
        }
    }
}

// In a<!--b-->c<!--d the first comment starts at 1 and its end mark at 6, giving length 8. The
// search goes on at 9, finds the second at 10 and, with no end mark, colours the remaining 5
// characters and leaves the state at InComment.
void MarkupHighlighter::highlightComments(const QString& text)
{
    setCurrentBlockState(Normal);
    qsizetype start = previousBlockState() == InComment ? 0 : text.indexOf("<!--");
    while (start >= 0) {
        const qsizetype end = text.indexOf("-->", start);
        qsizetype length;
        if (end < 0) {
            setCurrentBlockState(InComment);
            length = text.size() - start;
        } else {
            length = end - start + 3;
        }
        setFormat(start, length, m_comment);
        start = end < 0 ? -1 : text.indexOf("<!--", start + length);
    }
}

} // namespace kiv::gui
