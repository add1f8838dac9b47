// The permission editor's mapping onto POSIX access lists, and round trips on a real folder.
#include "core/platform/filesystem.h"
#include "support/bytenames.h"
#include "support/testfiles.h"
#include "tools/folderpermissions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace pw;
using namespace pw::tools;

namespace {
// Builders for the five entry kinds. Base entries always carry id 0.
AclEntry owner(unsigned perms) {
    return {AclTag::Owner, 0, perms};
}
AclEntry owningGroup(unsigned perms) {
    return {AclTag::OwningGroup, 0, perms};
}
AclEntry others(unsigned perms) {
    return {AclTag::Others, 0, perms};
}
AclEntry user(unsigned id, unsigned perms) {
    return {AclTag::User, id, perms};
}
AclEntry group(unsigned id, unsigned perms) {
    return {AclTag::Group, id, perms};
}
} // namespace

TEST(FolderPermissions, RightsMapOntoPermissionBits) {
    // Every permission set from 0 to 7 survives the trip to an access mask and back.
    for (unsigned perms = 0; perms < 8; ++perms)
        EXPECT_EQ(permsFor(accessMaskFor(perms)), perms);
    struct Case {
        quint32 mask;
        unsigned perms;
    } cases[] = {{0x10000, 2}, {0x40, 2}, {0x20000, 4}, {0x8, 4}, {0x20, 1}, {0x40000 | 0x80000, 0}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(permsFor(c.mask), c.perms) << std::hex << c.mask;
    // All read-type rights are ticked for r, none of the write-type ones.
    const quint32 read = accessMaskFor(4);
    for (quint32 right : {0x1u, 0x80u, 0x8u, 0x20000u})
        EXPECT_EQ(read & right, right);
    EXPECT_EQ(read & (0x2u | 0x4u | 0x100u | 0x10u | 0x10000u | 0x40u | 0x20u), 0u);
}

TEST(FolderPermissions, DefaultEntriesThatRepeatTheAccessListShowOnce) {
    FolderAcls acls;
    // Owner, user 1 and the owning group repeat with the same perms. User 2 exists only in the
    // defaults, and others differs, 0 against 4.
    acls.access = {owner(7), user(1, 5), owningGroup(5), others(0)};
    acls.defaults = {owner(7), user(1, 5), user(2, 6), owningGroup(5), others(4)};
    const QList<PermissionEntry> entries = entriesFromAcls(acls);
    QList<quint8> flags;
    for (const PermissionEntry& entry : entries)
        flags << entry.flags;
    // owner, user 1, owning group repeat unchanged; user 2 and others(r) are default-only.
    EXPECT_EQ(flags, (QList<quint8>{3, 3, 3, 0, 11, 11}));
    // User 2 sits at index 4, after the four access entries.
    EXPECT_EQ(entries.at(4).id, 2u);
    // Writing them back gives the same lists.
    const FolderAcls back = aclsFromEntries(entries, acls);
    // Merging repeated entries loses nothing: writing them back reproduces both lists.
    EXPECT_EQ(back.access, acls.access);
    EXPECT_EQ(back.defaults, (QList<AclEntry>{owner(7), user(1, 5), user(2, 6), owningGroup(5), others(4)}));
}

TEST(FolderPermissions, ListsToWriteAddUpAndNeverLoseTheBaseEntries) {
    FolderAcls current;
    current.access = {owner(7), owningGroup(5), others(1)};
    const QList<PermissionEntry> entries{
        {AclTag::User, 9, accessMaskFor(4), 0},    // this folder only
        {AclTag::User, 9, accessMaskFor(1), 2},    // and again, also inherited
        {AclTag::Group, 4, accessMaskFor(2), 10},  // subfolders only
        {AclTag::Owner, 0, accessMaskFor(6), 11},  // owner for new items only
        {AclTag::Others, 0, 0x40000 | 0x80000, 0}, // rights without a bit
    };
    const FolderAcls acls = aclsFromEntries(entries, current);
    // User 9 gets 4 from its folder-only entry and 1 from its flag-2 entry, so 4 | 1 = 5. The
    // owner entry, flagged 11, reaches only the defaults, so the access owner stays 7 from
    // current. Others maps to 0 and replaces current others(1).
    EXPECT_EQ(acls.access, (QList<AclEntry>{owner(7), user(9, 5), owningGroup(5), others(0)}));
    // No entry gives a default owning group or others, so they are filled from the access list as
    // 5 and 0. Lists are ordered owner, users, owning group, groups, others.
    EXPECT_EQ(acls.defaults, (QList<AclEntry>{owner(6), user(9, 1), owningGroup(5), group(4, 2), others(0)}));
    // No default entries: no default list.
    EXPECT_TRUE(aclsFromEntries({{AclTag::User, 9, accessMaskFor(7), 0}}, current).defaults.isEmpty());
}

TEST(FolderPermissions, AccountNamesAndLookUps) {
    // The expected names depend on the host: uid 1 must be daemon, gid 100 must be users, and
    // 54321 must have no account.
    EXPECT_EQ(accountName(AclTag::Owner, 0), QStringLiteral("<所有者>"));
    EXPECT_EQ(accountName(AclTag::User, 1), QStringLiteral("daemon"));
    EXPECT_EQ(accountName(AclTag::Group, 100), QStringLiteral("组\\users"));
    EXPECT_TRUE(accountName(AclTag::User, 54321).isEmpty());
    struct Case {
        const char* typed;
        bool found;
        AclTag tag;
        unsigned id;
    } cases[] = {
        {"<其他用户>", true, AclTag::Others, 0},       {"daemon", true, AclTag::User, 1},
        {"组\\daemon", true, AclTag::Group, 1},        {"users", true, AclTag::Group, 100},
        {"no-such-account", false, AclTag::Others, 0}, {"", false, AclTag::Others, 0},
    };
    for (const Case& c : cases) {
        const std::optional<Account> account = lookUpAccount(QString::fromUtf8(c.typed));
        ASSERT_EQ(account.has_value(), c.found) << c.typed;
        if (account) {
            EXPECT_EQ(account->tag, c.tag) << c.typed;
            EXPECT_EQ(account->id, c.id) << c.typed;
        }
    }
    // errorLine writes the number in hex, so 95 becomes 5F, followed by a tab and the system's
    // text.
    EXPECT_EQ(errorLine(95), QStringLiteral("错误：5F,\t") + platform::systemErrorText(95));
}

TEST(FolderPermissions, RoundTripOnARealFolderKeepsUnnamedIdsAndSpecialBits) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // 03750 gives rwx to the owner, r-x to the group and nothing to others, plus setgid and sticky
    // bits that the writes must keep.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 03750), 0);
    PosixAclStore store;
    FolderAcls acls;
    int error = 0;
    ASSERT_TRUE(store.read(folder, acls, error)) << error;
    EXPECT_EQ(acls.access, (QList<AclEntry>{owner(7), owningGroup(5), others(0)}));
    EXPECT_TRUE(acls.defaults.isEmpty());

    QList<PermissionEntry> entries = entriesFromAcls(acls);
    // Flag 3 puts an entry in both lists, 0 in the access list only and 11 in the defaults only.
    entries.append({AclTag::User, 1, accessMaskFor(6), 3});
    entries.append({AclTag::User, 54321, accessMaskFor(4), 0});
    entries.append({AclTag::Group, 100, accessMaskFor(1), 11});
    const FolderAcls wanted = aclsFromEntries(entries, acls);
    ASSERT_TRUE(store.writeAccess(folder, wanted.access, error)) << error;
    ASSERT_TRUE(store.writeDefaults(folder, wanted.defaults, error)) << error;

    FolderAcls reread;
    ASSERT_TRUE(store.read(folder, reread, error));
    EXPECT_EQ(reread.access, wanted.access);
    EXPECT_EQ(reread.defaults, wanted.defaults);
    // The mask was recomputed: the group bits of the mode show the union of the named
    // entries and the owning group, so the saved rights take effect.
    struct stat facts {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &facts), 0);
    // The group bits become 7, the union of owning group 5, user 1 (6) and user 54321 (4). Group
    // 100 is in the defaults only. The 03000 bits are kept.
    EXPECT_EQ(facts.st_mode & 07777, 03770u);

    // Everything back to no named entries removes the default list again.
    ASSERT_TRUE(store.writeAccess(folder, {owner(7), owningGroup(5), others(0)}, error));
    ASSERT_TRUE(store.writeDefaults(folder, {}, error));
    ASSERT_TRUE(store.read(folder, reread, error));
    EXPECT_TRUE(reread.defaults.isEmpty());
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &facts), 0);
    // With only base entries left, the group bits fall back to the owning group's 5.
    EXPECT_EQ(facts.st_mode & 07777, 03750u);
}

// A folder named in GBK, Latin-1 or other non-UTF-8 bytes has its lists read and written.
TEST(FolderPermissions, FoldersNamedInRawBytes) {
    for (const QByteArray& name :
         {pw::testing::gbkName(), pw::testing::latin1Name(), pw::testing::invalidUtf8Name()}) {
        SCOPED_TRACE(name.toHex().constData());
        pw::testing::ByteTempDir dir;
        const QByteArray path = pw::testing::bytePath(dir.path(), name);
        ASSERT_EQ(::mkdir(path.constData(), 0750), 0);
        const QString folder = common::nameFromBytes(path);
        PosixAclStore store;
        FolderAcls acls;
        int error = 0;
        ASSERT_TRUE(store.read(folder, acls, error)) << error;
        EXPECT_EQ(acls.access, (QList<AclEntry>{owner(7), owningGroup(5), others(0)}));
        QList<PermissionEntry> entries = entriesFromAcls(acls);
        entries.append({AclTag::User, 54321, accessMaskFor(6), 0});
        const FolderAcls wanted = aclsFromEntries(entries, acls);
        ASSERT_TRUE(store.writeAccess(folder, wanted.access, error)) << error;
        ASSERT_TRUE(store.writeDefaults(folder, wanted.defaults, error)) << error;
        FolderAcls reread;
        ASSERT_TRUE(store.read(folder, reread, error)) << error;
        EXPECT_EQ(reread.access, wanted.access);
        struct stat facts {};
        ASSERT_EQ(::stat(path.constData(), &facts), 0);
        // 0750 plus user 54321 with rw gives group bits 5 | 6 = 7, hence 0770.
        EXPECT_EQ(facts.st_mode & 07777, 0770u);
        // Only the original byte name exists, so nothing was written under a re-encoded name.
        EXPECT_EQ(pw::testing::byteEntries(dir.path()), QList<QByteArray>{name});
    }
}

TEST(FolderPermissions, ReadingFailsWithTheSystemsReason) {
    PosixAclStore store;
    FolderAcls acls;
    int error = 0;
    EXPECT_FALSE(store.read(QStringLiteral("/proc"), acls, error)); // no ACLs there
    // Either constant is accepted for a file system without ACL support.
    EXPECT_TRUE(error == EOPNOTSUPP || error == ENOTSUP) << error;
    EXPECT_FALSE(store.read(QStringLiteral("/no/such/folder"), acls, error));
    EXPECT_EQ(error, ENOENT);
}
