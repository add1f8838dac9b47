#pragma once

#include <QMimeType>
#include <QString>

namespace pw::common {

// A file type's description in Simplified Chinese, as the shared MIME database's zh_CN
// comment has it ("纯文本文档", "文件夹"), whatever the locale the program runs in; the
// database's own comment where it has no Chinese one. Safe to call from any thread.
QString chineseTypeName(const QMimeType& type);

} // namespace pw::common
