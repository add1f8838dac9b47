#pragma once

#include <QUrl>

namespace pw::tools {

// The online service's search address for an extension. The value is percent-encoded, so
// "c++", "a&b" or "x#y" reach the service as typed and cannot add keys or a fragment.
QUrl extensionQueryUrl(const QString& extension);

// The page shown in place of the service's page when it cannot be reached: why, in Chinese,
// and the address to try later. domain and code as the web engine gives them
// (QWebEngineLoadingInfo::ErrorDomain; a network error code or an HTTP status).
QString unreachablePage(const QUrl& address, int domain, int code);

} // namespace pw::tools
