// What regsvr32 is started with, where it is found, and the copy into the system folder.
#include "support/bytenames.h"
#include "support/faultyfilesystem.h"
#include "support/testfiles.h"
#include "tools/controlregistration.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pw;
using namespace pw::testing;

// Each case checks that the path becomes a single Z:-drive argument with backslashes and ".."
// resolved. Spaces, quotes, dashes and semicolons stay inside that argument. Unregistering puts
// "/u" in its own argument before the path.
TEST(Regsvr32Arguments, PathsStayOneArgumentAndNeverPassForASwitch) {
    struct Case {
        const char* path;
        bool unregister;
        QStringList expected;
    } cases[] = {
        {"/opt/a b/\"quoted\" -x.dll", false, {"Z:\\opt\\a b\\\"quoted\" -x.dll"}},
        {"/opt/a b/\"quoted\" -x.dll", true, {"/u", "Z:\\opt\\a b\\\"quoted\" -x.dll"}},
        {"/s.ocx", false, {"Z:\\s.ocx"}},
        {"/opt/x/../y/;rm -rf.cpl", false, {"Z:\\opt\\y\\;rm -rf.cpl"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tools::regsvr32Arguments(QString::fromUtf8(c.path), c.unregister), c.expected) << c.path;
    // A relative name with a leading dash becomes an absolute path.
    const QStringList relative = tools::regsvr32Arguments(QStringLiteral("-u.dll"), false);
    // Asserting the size first keeps first() from being called on an empty list.
    ASSERT_EQ(relative.size(), 1);
    EXPECT_TRUE(relative.first().startsWith(QStringLiteral("Z:\\"))) << relative.first().toStdString();
}

// Extensions match regardless of case. "e.dll.bak" counts as .bak and a bare "dll" has no
// extension. The matches are joined to the folder in their input order.
TEST(ControlFiles, OnlyDllOcxAndCplInTheirOrder) {
    EXPECT_EQ(
        tools::controlFilesIn(QStringLiteral("/w"), {"a.DLL", "b.txt", "c.ocx", "d.cpl", "e.dll.bak", "dll"}),
        (QStringList{"/w/a.DLL", "/w/c.ocx", "/w/d.cpl"}));
}

TEST(Regsvr32Search, FoundOnThePathAndTheLayersSystemFolderOnlyWithIt) {
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString prefix = dir.filePath(QStringLiteral("prefix"));
    QDir().mkpath(bin);
    QDir().mkpath(prefix + QStringLiteral("/drive_c/windows/system32"));
    tools::RegistrationEnvironment environment{
        dir.filePath(QStringLiteral("none")) + QStringLiteral(":") + bin, prefix};
    // Before regsvr32 exists, the system folder is not reported, even though it exists under the
    // prefix.
    EXPECT_TRUE(tools::findRegsvr32(environment).isEmpty());
    EXPECT_TRUE(tools::compatibilitySystemFolder(environment).isEmpty());

    writeBytes(bin + QStringLiteral("/regsvr32"), "#!/bin/sh\n");
    EXPECT_TRUE(tools::findRegsvr32(environment).isEmpty()); // not executable
    QFile::setPermissions(bin + QStringLiteral("/regsvr32"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(tools::findRegsvr32(environment), bin + QStringLiteral("/regsvr32"));
    EXPECT_EQ(tools::compatibilitySystemFolder(environment),
              prefix + QStringLiteral("/drive_c/windows/system32"));
    // With regsvr32 found but the prefix pointing nowhere, the system folder is empty again.
    environment.compatibilityPrefix = dir.filePath(QStringLiteral("no-prefix"));
    EXPECT_TRUE(tools::compatibilitySystemFolder(environment).isEmpty());
}

TEST(CopyIntoSystemFolder, SameFileIsLeftAloneAndAFailedCopyKeepsItsEntry) {
    QTemporaryDir dir;
    const QString system = dir.filePath(QStringLiteral("system32"));
    QDir().mkpath(system);
    writeBytes(dir.filePath(QStringLiteral("a.dll")), "new a");
    writeBytes(dir.filePath(QStringLiteral("b.ocx")), "b");
    writeBytes(system + QStringLiteral("/a.dll"), "old a");
    writeBytes(system + QStringLiteral("/c.dll"), "c in place");

    FaultyFileSystem fileSystem;
    // The second copy call fails with EACCES. a.dll makes the first call and b.ocx the second,
    // while c.dll, already in the system folder, makes none.
    fileSystem.failNth(FaultyFileSystem::Call::Copy, 2, EACCES);
    QStringList entries{dir.filePath(QStringLiteral("a.dll")), dir.filePath(QStringLiteral("b.ocx")),
                        system + QStringLiteral("/c.dll")};
    QList<bool> copied;
    const QList<tools::CopyFailure> failures =
        tools::copyIntoSystemFolder(entries, system, fileSystem, &copied);

    // Copied entries are rewritten to their system-folder path, while the failed one keeps its
    // source path.
    EXPECT_EQ(entries, (QStringList{system + QStringLiteral("/a.dll"), dir.filePath(QStringLiteral("b.ocx")),
                                    system + QStringLiteral("/c.dll")}));
    // c.dll counts as copied though no copy was made, since it already sits in the system folder.
    EXPECT_EQ(copied, (QList<bool>{true, false, true}));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.first().path, dir.filePath(QStringLiteral("b.ocx")));
    EXPECT_FALSE(failures.first().reason.isEmpty());
    // The existing a.dll is overwritten with the new content, while c.dll keeps its own.
    EXPECT_EQ(readBytes(system + QStringLiteral("/a.dll")), QByteArray("new a"));
    EXPECT_EQ(readBytes(system + QStringLiteral("/c.dll")), QByteArray("c in place"));
    EXPECT_FALSE(QFile::exists(system + QStringLiteral("/b.ocx")));
}

// Controls named in GBK or Latin-1 bytes are copied under their own bytes, and one that is
// already in the system folder is recognised as itself and left whole.
TEST(CopyIntoSystemFolder, NamesInRawBytes) {
    ByteTempDir dir;
    const QByteArray system = bytePath(dir.path(), "system32");
    // POSIX mkdir takes the raw bytes, so the folder name never passes through a QString.
    ASSERT_EQ(::mkdir(system.constData(), 0755), 0);
    const QByteArray gbk = QByteArray::fromHex("d6d0cec4") + ".dll";
    const QByteArray latin1 = QByteArray::fromHex("e9") + ".ocx";
    ASSERT_TRUE(writeByteFile(bytePath(dir.path(), gbk), "new gbk"));
    ASSERT_TRUE(writeByteFile(system + '/' + latin1, "latin1 in place"));
    // nameFromBytes carries the raw names into the QStrings that the copy takes.
    QStringList entries{common::nameFromBytes(bytePath(dir.path(), gbk)),
                        common::nameFromBytes(system + '/' + latin1)};
    FaultyFileSystem fileSystem;
    QList<bool> copied;
    EXPECT_TRUE(
        tools::copyIntoSystemFolder(entries, common::nameFromBytes(system), fileSystem, &copied).isEmpty());
    EXPECT_EQ(copied, (QList<bool>{true, true}));
    EXPECT_EQ(entries, (QStringList{common::nameFromBytes(system + '/' + gbk),
                                    common::nameFromBytes(system + '/' + latin1)}));
    // Reading back by bytes shows that each file sits under its exact byte name.
    EXPECT_EQ(readByteFile(system + '/' + gbk), QByteArray("new gbk"));
    EXPECT_EQ(readByteFile(system + '/' + latin1), QByteArray("latin1 in place"));
}
