/*
 * Checks that the shell layer passes names made of non-UTF-8 bytes to the outside world byte for
 * byte. A URL handler registered for the file scheme catches the address that openDocument hands
 * to QDesktopServices. A detached sh writes its working folder and first argument into a report
 * file. The three byte-name kinds run as one parameterized suite, and a separate test checks that
 * startDetached reports a missing program or folder through its error string.
 */
#include "common/ui/qtshell.h"
#include "support/bytenames.h"
#include "support/qtwait.h"

#include <QDesktopServices>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace pw;
using pw::common::nameFromBytes;

namespace {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // setUrlHandler calls this slot by its name "open", so the name must stay as it is.
    void open(const QUrl& url) { urls << url; }
};

struct ByteNameCase {
    const char* label;
    QByteArray name;
};

const ByteNameCase ByteNames[] = {
    {"gbk", pw::testing::gbkName()},
    {"latin1", pw::testing::latin1Name()},
    {"invalidUtf8", pw::testing::invalidUtf8Name()},
};

// Lets GoogleTest print a case by its label rather than dumping the raw name bytes.
void PrintTo(const ByteNameCase& c, std::ostream* out) {
    *out << c.label;
}

class ShellByteNames : public ::testing::TestWithParam<ByteNameCase> {};

// The default program gets an address whose percent-encoded bytes are the name on disk.
TEST_P(ShellByteNames, DocumentAddressCarriesTheExactBytes) {
    pw::testing::ByteTempDir dir;
    const QByteArray path = pw::testing::bytePath(dir.path(), GetParam().name);
    ASSERT_TRUE(pw::testing::writeByteFile(path, "x"));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    common::QtShell shell;
    EXPECT_TRUE(shell.openDocument(nameFromBytes(path)));
    // The handler is removed before any ASSERT can return early, so a failure here cannot leave
    // later tests with their file addresses captured.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1);
    const QUrl url = catcher.urls.front();
    EXPECT_EQ(url.scheme(), QStringLiteral("file"));
    EXPECT_EQ(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()), path);
}

// A program started on such a file gets the name's bytes as its argument and runs in a
// folder with such a name.
TEST_P(ShellByteNames, ProgramGetsTheExactBytes) {
    pw::testing::ByteTempDir dir;
    const QByteArray folder = pw::testing::bytePath(dir.path(), GetParam().name + "_dir");
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    // The file sits inside a folder whose name carries the same bytes, so both the argument and
    // the working folder are tested.
    const QByteArray file = folder + '/' + GetParam().name;
    ASSERT_TRUE(pw::testing::writeByteFile(file, "x"));
    const QByteArray report = pw::testing::bytePath(dir.path(), "report");
    // $1 is the file and $2 the report, with "sh" as $0. pwd -P prints the physical folder.
    // Writing to .part and then renaming makes the report appear complete in one step, so the poll
    // below never reads half a file.
    const QString script =
        QStringLiteral("printf '%s\\n%s' \"$(pwd -P)\" \"$1\" > \"$2.part\" && mv \"$2.part\" \"$2\"");
    QString error;
    ASSERT_TRUE(common::startDetached(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), script, QStringLiteral("sh"), nameFromBytes(file), nameFromBytes(report)},
        nameFromBytes(folder), &error))
        << error.toStdString();
    PW_TRY_EXPECT(pw::testing::byteFileExists(report));
    EXPECT_EQ(pw::testing::readByteFile(report), folder + '\n' + file);
}

// The parameter's label becomes the test name, giving readable names instead of indices.
INSTANTIATE_TEST_SUITE_P(Names, ShellByteNames, ::testing::ValuesIn(ByteNames),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ShellStart, MissingProgramOrFolderIsReported) {
    pw::testing::ByteTempDir dir;
    QString error;
    EXPECT_FALSE(common::startDetached(dir.filePath(QStringLiteral("none")), {}, QString(), &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    // The program exists here, so only the missing working folder can cause the failure.
    EXPECT_FALSE(common::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("true")},
                                       dir.filePath(QStringLiteral("gone")), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace

#include "qtshell_test.moc"
