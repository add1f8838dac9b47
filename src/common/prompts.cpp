#include "prompts.h"

#include "filenames.h"

#include <sys/stat.h>

namespace pw::common {

MessageAnswer firstAnswer(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
        return MessageAnswer::Yes;
    case MessageButtons::AbortRetryIgnore:
        return MessageAnswer::Abort;
    case MessageButtons::RetryCancel:
        return MessageAnswer::Retry;
    case MessageButtons::Ok:
    case MessageButtons::OkCancel:
        break;
    }
    return MessageAnswer::Ok;
}

QStringList dialogNameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '));
        result.append(parts.at(i) + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    if (parts.size() % 2 == 1 && !parts.last().isEmpty())
        result.append(parts.last());
    return result;
}

QString chooseExistingFolder(UserPrompts& prompts, const QString& title) {
    const QString shownTitle = title.isEmpty() ? QStringLiteral("请选择要打开的文件夹") : title;
    while (true) {
        const QString path = prompts.chooseFolder(shownTitle);
        if (path.isEmpty())
            return QString();
        struct stat st {};
        if (::stat(bytesFromName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            return path;
        prompts.message(QStringLiteral("错误"), QStringLiteral("无效目录!"), MessageIcon::Critical);
    }
}

} // namespace pw::common
