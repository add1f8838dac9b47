// The web module: browser views for the preview and the extension lookup, loaded by the
// program the first time it shows a page.
#include "webview/webview.h"

#include <QMutex>
#include <QObject>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace pw::webview {

namespace {

// Lets a previewed page load itself and nothing else: no network, no other local file.
class LocalPageGuard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void allow(const QUrl& url) {
        QMutexLocker lock(&m_mutex);
        m_allowed = url;
    }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        QMutexLocker lock(&m_mutex);
        const QUrl url = info.requestUrl().adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery);
        const QString scheme = url.scheme();
        const bool inline_ = scheme == QLatin1String("data") || scheme == QLatin1String("blob");
        if (!inline_ && url != m_allowed)
            info.block(true);
    }

private:
    QMutex m_mutex;
    QUrl m_allowed;
};

// A view with a profile of its own, kept in memory only.
class ModuleView : public QWebEngineView, public WebView {
public:
    explicit ModuleView(QWidget* parent) : QWebEngineView(parent), m_profile(new QWebEngineProfile) {}

    QWidget* widget() override { return this; }
    void load(const QUrl& url) override { setUrl(url); }
    void stop() override { QWebEngineView::stop(); }
    void showHtml(const QString& html, const QUrl& address) override { setHtml(html, address); }

protected:
    // Once the profile is set up.
    void attachPage() {
        auto* page = new QWebEnginePage(m_profile, this);
        // The page must go before the profile it was made with; the view deletes the page
        // as its child, after its own destructor has run.
        QObject::connect(page, &QObject::destroyed, m_profile, [profile = m_profile] { delete profile; });
        setPage(page);
    }

    QWebEngineProfile* m_profile;
};

class LocalPageView : public ModuleView {
public:
    explicit LocalPageView(QWidget* parent) : ModuleView(parent), m_guard(new LocalPageGuard(m_profile)) {
        m_profile->setUrlRequestInterceptor(m_guard);
        QWebEngineSettings* settings = m_profile->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        attachPage();
    }

    void load(const QUrl& url) override {
        m_guard->allow(url);
        setUrl(url);
    }

private:
    LocalPageGuard* m_guard;
};

class OnlineView : public ModuleView {
public:
    explicit OnlineView(QWidget* parent) : ModuleView(parent) {
        // A page that cannot be loaded is explained by the program, in Chinese.
        m_profile->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        attachPage();
        QObject::connect(page(), &QWebEnginePage::windowCloseRequested, this, [this] { window()->close(); });
        QObject::connect(
            page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
                if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && onLoadFailed)
                    onLoadFailed(info.url(), int(info.errorDomain()), info.errorCode(), info.errorString());
            });
    }
};

class WebViewModule : public QObject, public WebViewFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PW_WEBVIEW_FACTORY_IID)
    Q_INTERFACES(pw::webview::WebViewFactory)
public:
    WebView* createLocalPageView(QWidget* parent) override { return new LocalPageView(parent); }
    WebView* createOnlineView(QWidget* parent) override { return new OnlineView(parent); }
};

} // namespace

} // namespace pw::webview

#include "webviewmodule.moc"
