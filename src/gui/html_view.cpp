/*
 * Shows HTML strings in a web engine view and keeps its main frame on the page it was given.
 * startLoad() puts the HTML under a fresh URL into a store shared by the views, the scheme handler
 * serves it from there, and the page accepts only that URL. When the load ends, onLoadFinished()
 * runs the actions queued meanwhile and then emits loaded. Scripts, form reading, text search and
 * plain text go through that queue, and the waiting methods wrap the callback ones with a time
 * limit.
 */
#include "gui/html_view.h"

#include "gui/wait.h"
#include "util/error.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace kiv::gui {

namespace {

const QByteArray kScheme = "wynkiv-html";
// The world our own scripts run in: it shares the page's document but none of its script state,
// and it runs while the page's JavaScript is switched off.
constexpr quint32 kScriptWorld = QWebEngineScript::ApplicationWorld;

// Pages held in memory, by URL (without fragment). One entry per view: its current page.
class PageStore
{
  public:
    void put(const QUrl& url, const QByteArray& html)
    {
        QMutexLocker lock(&m_mutex);
        m_pages.insert(key(url), html);
    }
    void remove(const QUrl& url)
    {
        QMutexLocker lock(&m_mutex);
        m_pages.remove(key(url));
    }
    bool get(const QUrl& url, QByteArray& html) const
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_pages.constFind(key(url));
        if (it == m_pages.constEnd()) {
            return false;
        }
        // The copy shares the stored bytes and keeps them alive, so a reply under way is not
        // harmed when the view removes or replaces its page.
        html = *it;
        return true;
    }

  private:
    // Query and fragment are both dropped, so wynkiv-html:view1/page2.html?a=1#top finds the entry
    // of wynkiv-html:view1/page2.html.
    static QString key(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery).toString(); }
    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_pages;
};

PageStore& pageStore()
{
    static PageStore store;
    return store;
}

// Requests refused by the interceptor, for all views together since they share one profile. Hold
// the mutex for every use of urls.
struct RefusedLog
{
    QMutex mutex;
    QList<QUrl> urls;
};

RefusedLog& refusedLog()
{
    static RefusedLog log;
    return log;
}

// Serves the pages of the store; anything else under the scheme is not found.
class SchemeHandler : public QWebEngineUrlSchemeHandler
{
  public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        QByteArray html;
        if (job->requestMethod() != "GET" || !pageStore().get(job->requestUrl(), html)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The reply is read from the buffer after this method returns, so the buffer belongs to
        // the job and is deleted with it.
        auto* buffer = new QBuffer(job);
        buffer->setData(html);
        buffer->open(QIODevice::ReadOnly);
        job->reply("text/html;charset=utf-8", buffer);
    }
};

// Lets through only the pages of our own scheme and inline data; refuses network, file and every
// other request the page makes.
class RequestInterceptor : public QWebEngineUrlRequestInterceptor
{
  public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QString scheme = info.requestUrl().scheme();
        if (scheme == QLatin1String(kScheme) || scheme == QLatin1String("data")) {
            return;
        }
        info.block(true);
        auto& log = refusedLog();
        QMutexLocker lock(&log.mutex);
        log.urls.append(info.requestUrl());
        // Keeps the latest 1000 entries: the 1001st pushes out the oldest, so a page that keeps
        // asking cannot grow the list without end.
        if (log.urls.size() > 1000) {
            log.urls.removeFirst();
        }
    }
};

} // namespace

// The page: stays on the page it was given. Clicked links are reported, everything else that would
// leave the page (form submission, redirects, refreshes) is refused.
class HtmlView::Page : public QWebEnginePage
{
  public:
    Page(QWebEngineProfile* profile, HtmlView* view) : QWebEnginePage(profile, view), m_view(view) {}

  protected:
    // Returning false cancels the navigation and leaves the shown page as it is. Reload and back
    // or forward are refused as well, since neither type counts as the view's own load.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame) {
            // Frames inside the page: their requests pass through the interceptor like any other.
            return true;
        }
        // m_pageUrl has no fragment, so the comparison needs the target without one. A query is
        // kept: a target of the page's URL plus ?a=1 counts as a different page.
        const QUrl target = url.adjusted(QUrl::RemoveFragment);
        const bool ownLoad = type == NavigationTypeTyped || type == NavigationTypeOther;
        if (ownLoad && target == m_view->m_pageUrl) {
            return true;
        }
        if (type == NavigationTypeLinkClicked) {
            // A link within the page (an anchor) moves inside it; any other link is reported.
            if (target == m_view->m_pageUrl) {
                return true;
            }
            // The receiver gets the URL as clicked, with its fragment; the view itself does not
            // follow it.
            emit m_view->linkClicked(url);
        }
        return false;
    }

    // Console messages of pages are dropped instead of going to the program's log output.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

  private:
    HtmlView* m_view;
};

// Qt expects custom schemes to be registered before the application object is made, so call this
// early in the program. The call in sharedProfile() does nothing once that has happened.
void HtmlView::registerUrlScheme()
{
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    if (QWebEngineUrlScheme::schemeByName(kScheme).name().isEmpty()) {
        QWebEngineUrlScheme scheme(kScheme);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

QWebEngineProfile* HtmlView::sharedProfile()
{
    // The application object owns the profile; the guarded pointer turns null when it is deleted,
    // so no dangling profile is handed out.
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        registerUrlScheme();
        // No storage name: the profile is off the record (nothing is written to disk).
        profile = new QWebEngineProfile(qApp);
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile->setSpellCheckEnabled(false);
        // Setting an interceptor or installing a handler does not pass ownership to the profile;
        // the parent argument does.
        profile->setUrlRequestInterceptor(new RequestInterceptor(profile));
        profile->installUrlSchemeHandler(kScheme, new SchemeHandler(profile));
        auto* s = profile->settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        s->setAttribute(QWebEngineSettings::XSSAuditingEnabled, true);
    }
    return profile;
}

QList<QUrl> HtmlView::refusedRequests()
{
    auto& log = refusedLog();
    QMutexLocker lock(&log.mutex);
    return log.urls;
}

HtmlView::HtmlView(QWidget* parent) : QWebEngineView(parent)
{
    // The id keeps the URLs of different views apart in the shared store. It is not locked, which
    // is enough because widgets are made on the GUI thread only.
    static int lastId = 0;
    m_id = ++lastId;
    auto* page = new Page(sharedProfile(), this);
    // Set on the page's own settings, which override the profile's, so setPageScriptsEnabled()
    // changes this view and no other.
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    setPage(page);
    applyApplicationLook();
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        // Only the end of our latest load counts; a load that was overtaken reports too.
        if (info.url().adjusted(QUrl::RemoveFragment) != m_pageUrl) {
            return;
        }
        // A started load is no result yet. Failed and stopped loads both end it with false.
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
            onLoadFinished(true);
        } else if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus) {
            onLoadFinished(false);
        }
    });
    // Starts an empty page once the connection above exists, so that its end is noticed. Until
    // then m_loading is true and scripts asked for are queued.
    clear();
}

HtmlView::~HtmlView()
{
    // The store outlives the views, so an entry left behind would stay in memory until the program
    // ends.
    if (!m_pageUrl.isEmpty()) {
        pageStore().remove(m_pageUrl);
    }
}

// Concerns the page's own scripts only; runScript() works in its separate world either way.
void HtmlView::setPageScriptsEnabled(bool enabled)
{
    page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, enabled);
}

// The order matters: the URL must be set and the page stored before load(), because the navigation
// check compares with m_pageUrl and the handler reads the store. Actions still queued from an
// overtaken load are kept and run after this one.
void HtmlView::startLoad(const QString& html)
{
    if (!m_pageUrl.isEmpty()) {
        pageStore().remove(m_pageUrl);
    }
    m_html = html;
    // A new serial for each load lets the end of an overtaken load be told from that of the
    // latest. With id 2 and a serial raised to 5 the URL is wynkiv-html:view2/page5.html.
    m_pageUrl =
        QUrl(QStringLiteral("%1:view%2/page%3.html").arg(QString::fromLatin1(kScheme)).arg(m_id).arg(++m_serial));
    pageStore().put(m_pageUrl, html.toUtf8());
    m_loading = true;
    page()->load(m_pageUrl);
}

void HtmlView::loadHtml(const QString& html)
{
    startLoad(html);
}

void HtmlView::clear()
{
    startLoad(QString());
}

void HtmlView::onLoadFinished(bool ok)
{
    // A load that reports its end more than once is handled the first time only.
    if (!m_loading) {
        return;
    }
    // Cleared before the actions run, so that one calling whenLoaded() runs its follow-up at once
    // instead of queuing it.
    m_loading = false;
    // The list is taken out first because an action may start a new load and queue more, which
    // would change the list during the loop. Actions run after a failed load too and are not told
    // of the failure.
    auto pending = std::move(m_afterLoad);
    m_afterLoad.clear();
    for (auto& action : pending) {
        action();
    }
    emit loaded(ok);
}

bool HtmlView::loadHtmlAndWait(const QString& html, int timeoutMs)
{
    PendingResult<bool> result;
    auto deliver = result.receiver();
    // The handle exists only after connect() returns, yet the slot needs it to disconnect itself;
    // the shared pointer lets both reach it.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &HtmlView::loaded, this, [deliver, connection](bool ok) {
        QObject::disconnect(*connection);
        deliver(ok);
    });
    // Loading starts after the connection is made, so the signal cannot be missed.
    loadHtml(html);
    auto ok = result.wait(timeoutMs);
    // After a timeout the slot is still connected and is removed here; after a result this has no
    // effect. A timeout returns false like a failed load, but does not stop the load.
    QObject::disconnect(*connection);
    return ok.value_or(false);
}

// Runs action before returning when no load is under way; otherwise actions wait and run in the
// order they were given.
void HtmlView::whenLoaded(std::function<void()> action)
{
    if (m_loading) {
        m_afterLoad.append(std::move(action));
    } else {
        action();
    }
}

void HtmlView::runScript(const QString& script, std::function<void(const QVariant&)> done)
{
    // The view may be deleted before the action runs. The script is then skipped and done is not
    // called.
    QPointer<HtmlView> self(this);
    whenLoaded([self, script, done = std::move(done)]() {
        if (!self) {
            return;
        }
        self->page()->runJavaScript(script, kScriptWorld, done);
    });
}

QVariant HtmlView::runScriptAndWait(const QString& script, int timeoutMs)
{
    PendingResult<QVariant> result;
    auto deliver = result.receiver();
    runScript(script, [deliver](const QVariant& v) { deliver(v); });
    // A timeout gives an invalid QVariant, the same as a script without a result.
    return result.wait(timeoutMs).value_or(QVariant());
}

namespace {

// Collects the first form's entries in control order with FormData (the browser's own submission
// rules); files give their names; line breaks become CR LF as submission writes them. %1 is true
// to leave out the names of hidden inputs.
const char* const kReadFormScript = R"JS(
(function (skipHidden) {
    var form = document.forms[0];
    if (!form) { return []; }
    var hidden = {};
    if (skipHidden) {
        Array.prototype.forEach.call(form.elements, function (e) {
            if (e.type === 'hidden' && e.name) { hidden[e.name] = true; }
        });
    }
    var out = [];
    new FormData(form).forEach(function (value, name) {
        if (hidden[name]) { return; }
        if (typeof value !== 'string') { value = value && value.name ? value.name : ''; }
        out.push([String(name).replace(/\r\n|\r|\n/g, '\r\n'), value.replace(/\r\n|\r|\n/g, '\r\n')]);
    });
    return out;
})(%1)
)JS";

// text as a JavaScript string literal.
QString jsString(const QString& text)
{
    // QJsonDocument takes an array or object at the top, so the text is wrapped in an array and
    // the brackets are cut off again: a"b becomes ["a\"b"] and then "a\"b".
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

} // namespace

void HtmlView::readFormData(std::function<void(bool ok, const FormEntries& entries)> done)
{
    readEntries(false, std::move(done));
}

void HtmlView::readEntries(bool skipHidden, std::function<void(bool ok, const FormEntries& entries)> done)
{
    // arg() treats a percent sign followed by a digit as a place marker, so keep others out of the
    // script.
    const QString script = QString::fromLatin1(kReadFormScript).arg(skipHidden ? "true" : "false");
    runScript(script, [done = std::move(done)](const QVariant& result) {
        FormEntries entries;
        // The script returns a list even for a page without a form, which therefore counts as
        // read, with no entries. Anything else means that the script failed.
        if (result.typeId() != QMetaType::QVariantList) {
            done(false, entries);
            return;
        }
        for (const QVariant& row : result.toList()) {
            const QVariantList pair = row.toList();
            if (pair.size() == 2) {
                entries.append({pair[0].toString(), pair[1].toString()});
            }
        }
        done(true, entries);
    });
}

FormEntries HtmlView::formData(int timeoutMs)
{
    return waitForEntries(false, timeoutMs);
}

FormEntries HtmlView::visibleFormData(int timeoutMs)
{
    return waitForEntries(true, timeoutMs);
}

FormEntries HtmlView::waitForEntries(bool skipHidden, int timeoutMs)
{
    PendingResult<std::pair<bool, FormEntries>> result;
    auto deliver = result.receiver();
    readEntries(skipHidden, [deliver](bool ok, const FormEntries& entries) { deliver({ok, entries}); });
    auto answer = result.wait(timeoutMs);
    // No answer in time and a failed script end in the same error, so callers never mistake them
    // for an empty form.
    if (!answer || !answer->first) {
        throw Error("The form values could not be read");
    }
    return answer->second;
}

void HtmlView::findText(const QString& text, std::function<void(bool found)> done)
{
    // window.find searches on from the selection, ignoring case, and wraps to the top (the second pass
    // from the beginning); the match becomes the selection, scrolled into view, so Copy takes it.
    const QString script =
        QStringLiteral("window.find(%1, false, false, true, false, true, false)").arg(jsString(text));
    runScript(script, [done = std::move(done)](const QVariant& result) {
        if (done) {
            done(result.toBool());
        }
    });
}

bool HtmlView::findTextAndWait(const QString& text, int timeoutMs)
{
    PendingResult<bool> result;
    findText(text, result.receiver());
    return result.wait(timeoutMs).value_or(false);
}

void HtmlView::copySelection()
{
    triggerPageAction(QWebEnginePage::Copy);
}

// Replaces the web engine's own menu. exec() returns once the menu is closed, so the menu can live
// on the stack.
void HtmlView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copy = menu.addAction("Copy", this, &HtmlView::copySelection);
    copy->setEnabled(hasSelection());
    menu.addAction("Select all", this, [this] { triggerPageAction(QWebEnginePage::SelectAll); });
    menu.exec(event->globalPos());
}

// Waits for a load under way first. A timeout gives an empty string, just as an empty page does.
QString HtmlView::plainText(int timeoutMs)
{
    PendingResult<QString> result;
    auto deliver = result.receiver();
    QPointer<HtmlView> self(this);
    whenLoaded([self, deliver]() {
        if (self) {
            self->page()->toPlainText([deliver](const QString& text) { deliver(text); });
        }
    });
    return result.wait(timeoutMs).value_or(QString());
}

} // namespace kiv::gui
