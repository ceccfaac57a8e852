#pragma once

// HtmlView: the one HTML viewer of the application (forms, reports, previews).
//
// It shows an HTML text held in memory and nothing else: the page is served from memory through the
// "wynkiv-html" scheme (no size limit), and every other request the page makes (network, file, other
// schemes) is refused by the shared profile's request interceptor. The profile is off the record.
// Page JavaScript is off by default, so stored forms cannot run scripts; the view's own scripts
// (reading form values) run in an isolated world and work all the same. Navigation away from the
// page (links, form submission, redirects) is refused; a clicked link is reported by linkClicked().
//
// Every page operation of the web engine is asynchronous. Each one comes as a call taking a callback
// and as a blocking helper that waits in a nested event loop (user input held back) with a timeout.

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEngineView>
#include <functional>

class QWebEngineProfile;

namespace kiv::gui {

// One value of a form as submission produces it: the control's name and its value.
struct FormEntry
{
    QString name;
    QString value;
    bool operator==(const FormEntry&) const = default;
};
using FormEntries = QList<FormEntry>;

class HtmlView : public QWebEngineView
{
    Q_OBJECT

  public:
    static constexpr int kDefaultTimeoutMs = 30000;

    explicit HtmlView(QWidget* parent = nullptr);
    ~HtmlView() override;

    // Registers the view's URL scheme with the web engine. Call it in main() before the application
    // object exists; the first HtmlView calls it too, which is early enough when no other web engine
    // object was made before. Safe to call more than once.
    static void registerUrlScheme();
    // The off-the-record profile every HtmlView uses (made on first use, owned by the application).
    static QWebEngineProfile* sharedProfile();
    // URLs of the requests the interceptor refused since start (newest last); for checks and tests.
    static QList<QUrl> refusedRequests();

    // Shows html. The page loads asynchronously; loaded() follows.
    void loadHtml(const QString& html);
    // Shows html and waits until it is shown. False when the page failed or took longer than timeoutMs.
    bool loadHtmlAndWait(const QString& html, int timeoutMs = kDefaultTimeoutMs);
    // Shows an empty page and forgets the text.
    void clear();
    // The HTML text shown (as given to loadHtml), empty after clear().
    const QString& html() const { return m_html; }
    // True while a page is loading.
    bool isLoading() const { return m_loading; }

    // Allows or forbids the page's own JavaScript (forbidden by default). The view's own scripts run
    // either way.
    void setPageScriptsEnabled(bool enabled);

    // Read-only: keys and clicks no longer reach the page (scrolling still works), so a form shown
    // for reading cannot be typed into; the control that had the focus loses it. Off by default.
    void setInputBlocked(bool blocked);
    bool isInputBlocked() const { return m_inputBlocked; }
    // Pages that set no font or colours of their own show in the application's font and palette
    // (the view does this when made; call again after the palette changes).
    void applyApplicationLook();

    // Reads the values of the page's first form in control order, as form submission collects them:
    // named, enabled controls only; text inputs and text areas with their text, line breaks as CR LF;
    // hidden inputs; the chosen options of selection lists; check boxes and radio buttons only when
    // ticked, with their value ("on" without one). A page without a form gives an empty list. Waits
    // for a page still loading. done receives false (and no entries) when the page could not answer.
    void readFormData(std::function<void(bool ok, const FormEntries& entries)> done);
    // Blocking form of readFormData. Throws kiv::Error "The form values could not be read" when the
    // page does not answer within timeoutMs, so a caller never mistakes a failure for an empty form.
    FormEntries formData(int timeoutMs = kDefaultTimeoutMs);
    // formData without the entries of hidden inputs: the values a person sees and fills in (a search
    // by the form's values). Throws as formData does.
    FormEntries visibleFormData(int timeoutMs = kDefaultTimeoutMs);

    // Searches text forward from the current match, ignoring case, going on from the top when the end
    // is reached; a match is selected and scrolled into view. done receives whether it was found.
    void findText(const QString& text, std::function<void(bool found)> done);
    // Blocking form of findText; false when not found or on timeout.
    bool findTextAndWait(const QString& text, int timeoutMs = kDefaultTimeoutMs);
    // Copies the selection to the clipboard.
    void copySelection();
    // The page's text without markup (blocking); empty on timeout.
    QString plainText(int timeoutMs = kDefaultTimeoutMs);

    // Runs a script of the program (not the page's) in an isolated world over the page's document and
    // hands its result to done (an invalid QVariant when it failed). Waits for a page still loading.
    void runScript(const QString& script, std::function<void(const QVariant&)> done);
    // Blocking form of runScript; an invalid QVariant on timeout.
    QVariant runScriptAndWait(const QString& script, int timeoutMs = kDefaultTimeoutMs);

  signals:
    // A page given to loadHtml or clear finished loading; ok is false when it failed.
    void loaded(bool ok);
    // The user clicked a link; the view stays on its page.
    void linkClicked(const QUrl& url);

  protected:
    // A small menu of our own (Copy, Select all): the engine's menu offers navigation and saving.
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The engine draws and takes input in a child widget: each one is watched for blocked input.
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Page;
    void startLoad(const QString& html);
    void onLoadFinished(bool ok);
    void whenLoaded(std::function<void()> action);
    void readEntries(bool skipHidden, std::function<void(bool ok, const FormEntries& entries)> done);
    FormEntries waitForEntries(bool skipHidden, int timeoutMs);

    QString m_html;
    QUrl m_pageUrl;
    int m_serial = 0;
    int m_id = 0;
    bool m_loading = false;
    bool m_inputBlocked = false;
    QList<std::function<void()>> m_afterLoad;
};

} // namespace kiv::gui
