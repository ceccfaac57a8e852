#pragma once

// The memo dialog: shows every HTML report (rendered on "Preview", as text on "Source") so that the
// user can find, copy, print and save it, and edits long texts of the configuration (HTML forms,
// style sheets) that it hands back on OK. Callers go through showInputMemo().

#include <QDialog>
#include <QString>

class QAction;
class QPlainTextEdit;
class QTabWidget;
class QToolBar;

namespace kiv::gui {

class HtmlView;

class InputMemoDialog : public QDialog
{
    Q_OBJECT

  public:
    // The dialog's filter of the save dialog and its default suffix.
    static constexpr const char* kSaveFilter = "HTML (*.htm);;XML (*.xml);;XSD (*.xsd);;XSLT (*.xsl);;All files (*)";
    static constexpr const char* kSaveTitle = "Save file";
    static constexpr const char* kOverwriteQuestion = "Overwrite existing file?";

    explicit InputMemoDialog(QWidget* parent = nullptr);

    // Fills the dialog: caption of the window ("Input Memo" when empty), caption of the "Source" tab
    // (kept when empty), the page shown first ("Preview" when preview is set, which also renders
    // text), the file extension (page tabs hidden when empty, "Preview" hidden for ".xsd") and text.
    void setUp(const QString& caption, const QString& sourceCaption, bool preview, const QString& extension,
               const QString& text);

    // The text handed back on OK: the editor's whole text at that moment.
    const QString& resultText() const { return m_result; }
    // The editor's current text.
    QString sourceText() const;
    bool previewActive() const;
    // Shows the "Preview" page (rendering the current source when it is not empty) or "Source".
    void showPreviewPage(bool preview);

    // The text the save command writes: the editor's text, or the preview's document source when
    // the editor is empty.
    QString textToSave() const;
    // Save: asks for a file, asks "Overwrite existing file?" for an existing one (No stops), writes
    // the text whole. A write failure throws kiv::Error (shown by the caller; the dialog stays).
    void save();
    // Find: opens the find dialog on the page shown.
    void find();
    // Copy: the page's selection to the clipboard.
    void copy();
    // Print: the print preview of the rendered page on "Preview", of the editor's text on "Source".
    void print();

    // OK: the editor's whole text becomes the result text and the dialog ends with OK.
    void accept() override;

    HtmlView* htmlView() const { return m_view; }
    QPlainTextEdit* editor() const { return m_editor; }

  private:
    QToolBar* buildToolBar();
    void pageChanging(int index);

    QTabWidget* m_pages;
    QPlainTextEdit* m_editor;
    HtmlView* m_view;
    QWidget* m_sourcePage;
    QWidget* m_previewPage;
    QString m_extension;
    QString m_result;
};

// Shows the memo dialog modally over parent with caption, sourceCaption, the first page, extension
// and text. Returns true on OK and then puts the edited text into text; on Cancel returns false and
// leaves text as it was.
bool showInputMemo(QWidget* parent, const QString& caption, const QString& sourceCaption, bool preview,
                   const QString& extension, QString& text);

} // namespace kiv::gui
