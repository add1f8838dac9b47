/*
 * Builds the address of the online extension lookup and the local page shown when it cannot be
 * loaded. reasonOf turns the web engine's error domain and code into a Chinese sentence.
 * unreachablePage escapes that sentence and places it, beside the escaped address, in a small
 * self-contained HTML page.
 */
#include "tools/extensionlookup.h"

namespace pw::tools {

namespace {
constexpr char kServiceBase[] = "https://pathwick.org/fileext/";

// The web engine's kinds of error (QWebEngineLoadingInfo::ErrorDomain).
enum Domain { Internal = 1, Connection, Certificate, Http, Ftp, Dns, HttpStatus };

QString reasonOf(int domain, int code) {
    // An HTTP status is checked first, because its code is a status number and not a network error
    // code.
    if (domain == HttpStatus)
        return QStringLiteral("服务器回答了错误 %1,暂时无法提供这个页面。").arg(code);
    // The certificate domain gets the certificate message, and so does any code from -299 to -200
    // in any domain.
    if (domain == Certificate || (code <= -200 && code > -300))
        return QStringLiteral("服务器的安全证书无效,为安全起见没有打开这个页面。");
    switch (code) {
    case -106: // INTERNET_DISCONNECTED
        return QStringLiteral("这台电脑没有连接到网络。");
    case -105: // NAME_NOT_RESOLVED
    case -137: // NAME_RESOLUTION_FAILED
        return QStringLiteral("找不到服务器的地址:可能没有连接到网络,或者域名服务器没有回答。");
    case -102: // CONNECTION_REFUSED
        return QStringLiteral("服务器拒绝了连接。");
    case -7:   // TIMED_OUT
    case -118: // CONNECTION_TIMED_OUT
        return QStringLiteral("连接服务器超时。");
    case -109: // ADDRESS_UNREACHABLE
    case -21:  // NETWORK_CHANGED
        return QStringLiteral("无法到达服务器:网络不通或网络刚刚改变。");
    case -101: // CONNECTION_RESET
    case -100: // CONNECTION_CLOSED
        return QStringLiteral("与服务器的连接被中断。");
    case -130: // PROXY_CONNECTION_FAILED
        return QStringLiteral("无法连接到代理服务器。");
    // Codes not listed above still show their number; for example, -3 gives 网络错误 -3.
    default:
        return QStringLiteral("无法打开这个页面(网络错误 %1)。").arg(code);
    }
}

} // namespace

QUrl extensionQueryUrl(const QString& extension) {
    const QByteArray query =
        QByteArrayLiteral("action=search&from=pathwick&extension=") + QUrl::toPercentEncoding(extension);
    // StrictMode parsing yields an invalid QUrl, not a repaired one, if the bytes are not a valid
    // encoded address.
    return QUrl::fromEncoded(QByteArray(kServiceBase) + '?' + query, QUrl::StrictMode);
}

QString unreachablePage(const QUrl& address, int domain, int code) {
    // The address is fully encoded and then HTML-escaped, so any angle bracket or ampersand in it
    // cannot become markup.
    const QString shown = address.toString(QUrl::FullyEncoded).toHtmlEscaped();
    // Canvas and CanvasText together with color-scheme let the page follow the light or dark
    // scheme.
    return QStringLiteral("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                          "<title>无法打开扩展名信息</title>"
                          "<style>body{font-family:sans-serif;margin:2em;color:CanvasText;background:Canvas}"
                          ":root{color-scheme:light dark}code{word-break:break-all}</style></head><body>"
                          "<h2>无法打开扩展名信息</h2><p>%1</p>"
                          "<p>请检查网络连接后再按“查询”,或稍后在浏览器中打开这个地址:</p>"
                          "<p><code>%2</code></p></body></html>")
        .arg(reasonOf(domain, code).toHtmlEscaped(), shown);
}

} // namespace pw::tools
