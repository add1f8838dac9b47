/*
 * Checks the table from errno values to Chinese text, and the two rewrites of a message. One
 * rewrite replaces the system's English reason with Chinese for dialog boxes. The other puts the
 * Chinese first and keeps the English in parentheses for logs. english() gives the strerror text
 * for the current locale, which is the text the rewrites look for.
 */
#include "common/systemerrors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace pw::common;

namespace {

QString english(int number) {
    return QString::fromLocal8Bit(std::strerror(number));
}

TEST(SystemErrors, OneTableGivesTheChineseTextOfAnErrnoValue) {
    const struct {
        int number;
        const char* chinese;
    } cases[] = {
        {EEXIST, "文件已存在"}, {EISDIR, "是一个目录"},     {ENOENT, "没有那个文件或目录"},
        {EACCES, "权限不够"},   {ENOSPC, "设备上没有空间"}, {EXDEV, "不能跨设备链接"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(systemErrorText(c.number), QString::fromUtf8(c.chinese)) << c.number;
    // EHWPOISON has no entry in the table, so the result equals strerror's own text.
    EXPECT_EQ(systemErrorText(EHWPOISON), english(EHWPOISON))
        << "a value the table lacks keeps the system's text";
}

TEST(SystemErrors, BoxesReadChineseAndLogsKeepTheEnglishAfterIt) {
    const QString message = QStringLiteral("无法移动 a.txt\n") + english(EEXIST);
    EXPECT_EQ(withChineseSystemErrors(message), QStringLiteral("无法移动 a.txt\n文件已存在"));
    const QString both = QStringLiteral("文件已存在 (") + english(EEXIST) + QLatin1Char(')');
    EXPECT_EQ(withBothSystemErrors(QStringLiteral("失败 移动 a.txt: ") + english(EEXIST)),
              QStringLiteral("失败 移动 a.txt: ") + both);
    // A reason already in Chinese gives the same result as the English input above.
    EXPECT_EQ(withBothSystemErrors(QStringLiteral("失败 移动 a.txt: 文件已存在")),
              QStringLiteral("失败 移动 a.txt: ") + both)
        << "a reason already in Chinese gets its English too";
    // "No such device or address" holds "No such device": the longer is replaced whole.
    EXPECT_EQ(withChineseSystemErrors(english(ENXIO)), systemErrorText(ENXIO));
    // Both reasons in one string must each be replaced, with ENXIO's longer text matched as a
    // whole even though it contains ENODEV's text.
    EXPECT_EQ(withChineseSystemErrors(english(ENODEV) + QLatin1Char(' ') + english(ENXIO)),
              systemErrorText(ENODEV) + QLatin1Char(' ') + systemErrorText(ENXIO));
    // Text that holds no system reason passes through unchanged.
    EXPECT_EQ(withChineseSystemErrors(QStringLiteral("完成 复制")), QStringLiteral("完成 复制"));
}

} // namespace
