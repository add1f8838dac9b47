#pragma once

#include <QString>
#include <QtPlugin>

#include <functional>

class QUrl;
class QWidget;

namespace pw::webview {

// A web view made by the web module. The view is a widget owned by its parent; deleting the
// widget deletes the view.
class WebView {
public:
    virtual ~WebView() = default;
    virtual QWidget* widget() = 0;
    // A view of local pages lets this page load and nothing else.
    virtual void load(const QUrl& url) = 0;
    virtual void stop() = 0;
    // Shows a page made by the program at that address (an explanation in place of a page
    // that could not be loaded).
    virtual void showHtml(const QString& html, const QUrl& address) = 0;

    // An online view calls it when a page cannot be loaded, in place of the engine's own error
    // page: the address, the kind of error (QWebEngineLoadingInfo::ErrorDomain), its code (a
    // network error code or an HTTP status) and the engine's own text of it.
    std::function<void(const QUrl& address, int domain, int code, const QString& engineText)> onLoadFailed;
};

// What the web module offers. Its views signal loadFinished(bool) like a browser view does.
class WebViewFactory {
public:
    virtual ~WebViewFactory() = default;
    // A view for previewing a local page: no network, no other local file, no windows,
    // no plugins, nothing kept on disk.
    virtual WebView* createLocalPageView(QWidget* parent) = 0;
    // A view of an online page that keeps nothing on disk; a page asking to close its
    // window closes the view's window.
    virtual WebView* createOnlineView(QWidget* parent) = 0;
};

} // namespace pw::webview

#define PW_WEBVIEW_FACTORY_IID "org.pathwick.WebViewFactory/1"
Q_DECLARE_INTERFACE(pw::webview::WebViewFactory, PW_WEBVIEW_FACTORY_IID)
