#include "tools/extensionlookup.h"

namespace pw::tools {

namespace {
constexpr char kServiceBase[] = "https://pathwick.org/fileext/";
}

QUrl extensionQueryUrl(const QString& extension) {
    const QByteArray query =
        QByteArrayLiteral("action=search&from=pathwick&extension=") + QUrl::toPercentEncoding(extension);
    return QUrl::fromEncoded(QByteArray(kServiceBase) + '?' + query, QUrl::StrictMode);
}

} // namespace pw::tools
