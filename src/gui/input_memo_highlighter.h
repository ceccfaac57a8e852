#pragma once

// Syntax colours for HTML and XML source in the memo dialog's editor: tags and their names,
// attribute names, quoted values, comments, and entity references. Comments may span lines.

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace kiv::gui {

class MarkupHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

  public:
    // Highlights document (owned by its editor); the highlighter is owned by the document.
    explicit MarkupHighlighter(QTextDocument* document);

  protected:
    void highlightBlock(const QString& text) override;

  private:
    void highlightTags(const QString& text);
    void highlightComments(const QString& text);

    QTextCharFormat m_tag;
    QTextCharFormat m_attribute;
    QTextCharFormat m_value;
    QTextCharFormat m_comment;
    QTextCharFormat m_entity;
};

} // namespace kiv::gui
