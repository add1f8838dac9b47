/*
 * Puts the Chinese texts of the system's error numbers into messages and log lines.
 * systemErrorText looks a number up in one table. The two message functions each build, on first
 * use, a list of the texts a message may hold for every table entry, sorted longest first.
 * replaceTexts then rewrites each occurrence in place. It keeps a list of the ranges it has
 * already written, so a shorter text is never found inside a replacement or inside a longer text
 * already replaced.
 */
#include "systemerrors.h"

#include <QList>
#include <QStringList>

#include <algorithm>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <utility>

namespace pw::common {

namespace {

struct ErrorText {
    int number;
    const char* chinese;
};

// The errors a file manager meets; every other value keeps the system's text.
constexpr ErrorText kTable[] = {
    {EPERM, "不允许的操作"},
    {ENOENT, "没有那个文件或目录"},
    {EINTR, "操作被中断"},
    {EIO, "输入/输出错误"},
    {ENXIO, "没有那个设备或地址"},
    {E2BIG, "参数列表过长"},
    {ENOEXEC, "可执行文件格式错误"},
    {EBADF, "错误的文件描述符"},
    {EAGAIN, "资源暂时不可用"},
    {ENOMEM, "内存不足"},
    {EACCES, "权限不够"},
    {EFAULT, "错误的地址"},
    {EBUSY, "设备或资源忙"},
    {EEXIST, "文件已存在"},
    {EXDEV, "不能跨设备链接"},
    {ENODEV, "没有那个设备"},
    {ENOTDIR, "不是目录"},
    {EISDIR, "是一个目录"},
    {EINVAL, "无效的参数"},
    {ENFILE, "系统中打开的文件过多"},
    {EMFILE, "打开的文件过多"},
    {ENOTTY, "设备不支持此操作"},
    {ETXTBSY, "文本文件忙"},
    {EFBIG, "文件过大"},
    {ENOSPC, "设备上没有空间"},
    {ESPIPE, "非法的定位操作"},
    {EROFS, "只读文件系统"},
    {EMLINK, "链接过多"},
    {EPIPE, "管道已断开"},
    {ERANGE, "数值结果超出范围"},
    {EDEADLK, "已避免资源死锁"},
    {ENAMETOOLONG, "文件名过长"},
    {ENOLCK, "没有可用的锁"},
    {ENOSYS, "功能未实现"},
    {ENOTEMPTY, "目录非空"},
    {ELOOP, "符号链接的层数过多"},
    {ENODATA, "没有可用的数据"},
    {EOVERFLOW, "数值对于所定义的数据类型过大"},
    {EILSEQ, "无效或不完整的多字节字符"},
    {ENOTSUP, "不支持的操作"},
    {ENOTCONN, "传输端点尚未连接"},
    {ETIMEDOUT, "连接超时"},
    {ECONNREFUSED, "连接被拒绝"},
    {EHOSTUNREACH, "没有到主机的路由"},
    {ESTALE, "过期的文件句柄"},
    {EDQUOT, "超出磁盘配额"},
    {ENOMEDIUM, "找不到介质"},
    {EMEDIUMTYPE, "错误的介质类型"},
    {ECANCELED, "操作已取消"},
    {EUCLEAN, "文件系统结构需要清理"},
};

// The text in the C locale, whatever the program's own locale; the C locale object is made once
// and reused. If it cannot be made, the locale's own strerror text stands in.
QString englishText(int errorNumber) {
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c ? QString::fromUtf8(::strerror_l(errorNumber, c)) : systemErrorTextAsGiven(errorNumber);
}

// One text to search for in a message and the text that takes its place.
struct Candidate {
    QString found;
    QString replacement;
};

// What a message may hold for each entry — the English text, the locale's own, the Chinese —
// and what it becomes. Longest first, so a text that holds another ("No such device or
// address", "No such device") is replaced whole.
QList<Candidate> makeCandidates(bool keepEnglish) {
    QList<Candidate> list;
    for (const ErrorText& entry : kTable) {
        const QString english = englishText(entry.number);
        const QString chinese = QString::fromUtf8(entry.chinese);
        const QString replacement =
            keepEnglish ? chinese + QStringLiteral(" (") + english + QLatin1Char(')') : chinese;
        // Both the C locale's text and the running locale's own, since a message may carry either.
        // A log line may already hold the Chinese, so it is searched for too and gets the English
        // added. Under an English locale the first two are equal and removeDuplicates leaves one.
        QStringList texts = {english, systemErrorTextAsGiven(entry.number)};
        if (keepEnglish)
            texts << chinese;
        texts.removeDuplicates();
        for (const QString& text : texts) {
            // A text equal to its replacement would change nothing. This happens for the Chinese
            // when keepEnglish is false and the locale's strerror already gives the table's
            // Chinese.
            if (!text.isEmpty() && text != replacement)
                list.append({text, replacement});
        }
    }
    // std::sort is not stable, so texts of equal length come out in any order. This only matters
    // if two of them can overlap.
    std::sort(list.begin(), list.end(),
              [](const Candidate& a, const Candidate& b) { return a.found.size() > b.found.size(); });
    return list;
}

// Replaces each text in place, never inside a replacement already made.
QString replaceTexts(const QString& text, const QList<Candidate>& candidates) {
    QString out = text;
    QList<std::pair<qsizetype, qsizetype>> done; // replaced ranges of out
    const auto overlaps = [&done](qsizetype at, qsizetype length) {
        for (const auto& [start, size] : done)
            if (at < start + size && start < at + length)
                return true;
        return false;
    };
    for (const Candidate& candidate : candidates) {
        qsizetype at = 0;
        while ((at = out.indexOf(candidate.found, at)) >= 0) {
            if (overlaps(at, candidate.found.size())) {
                // Skips the whole match, not one character, so the next search starts after it.
                at += candidate.found.size();
                continue;
            }
            out.replace(at, candidate.found.size(), candidate.replacement);
            // Ranges that lie after the edit move by the change in length. A 17-character text
            // replaced by a 4-character one gives -13, so a range at 30 moves to 17. No range can
            // start inside the match, since overlapping matches were skipped.
            const qsizetype grown = candidate.replacement.size() - candidate.found.size();
            for (auto& range : done)
                if (range.first > at)
                    range.first += grown;
            done.append({at, candidate.replacement.size()});
            // Searching resumes after the inserted text so it cannot match itself, even when the
            // replacement contains the text found.
            at += candidate.replacement.size();
        }
    }
    return out;
}

} // namespace

QString systemErrorTextAsGiven(int errorNumber) {
    // strerror gives the text in the locale's encoding, hence fromLocal8Bit rather than UTF-8.
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

QString systemErrorText(int errorNumber) {
    for (const ErrorText& entry : kTable) {
        if (entry.number == errorNumber)
            return QString::fromUtf8(entry.chinese);
    }
    return systemErrorTextAsGiven(errorNumber);
}

QString withChineseSystemErrors(const QString& message) {
    // Built once on the first call and kept. Later calls reuse the texts of the locale that was in
    // effect at that moment.
    static const QList<Candidate> candidates = makeCandidates(false);
    return replaceTexts(message, candidates);
}

QString withBothSystemErrors(const QString& line) {
    static const QList<Candidate> candidates = makeCandidates(true);
    return replaceTexts(line, candidates);
}

} // namespace pw::common
