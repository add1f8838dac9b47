#pragma once

#include <QUrl>

namespace pw::tools {

// The online service's search address for an extension. The value is percent-encoded, so
// "c++", "a&b" or "x#y" reach the service as typed and cannot add keys or a fragment.
QUrl extensionQueryUrl(const QString& extension);

} // namespace pw::tools
