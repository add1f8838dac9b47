/*
 * Reads and writes the POSIX access and default ACLs of a folder through libacl, and translates
 * them to and from a list of permission entries that use access-mask bits and inheritance flags.
 * The usual path is: PosixAclStore::read fills FolderAcls, entriesFromAcls builds the editable
 * entries, aclsFromEntries turns the edited entries back into ACLs, and writeAccess and
 * writeDefaults store them. The rwx bits 4, 2 and 1 map onto three groups of mask bits, so a round
 * trip through accessMaskFor and permsFor keeps them. Account names are resolved through the
 * system user and group database, with fixed texts for the three base tags.
 */
#include "tools/folderpermissions.h"

#include "common/filenames.h"
#include "core/platform/filesystem.h"

#include <QFile>

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <pwd.h>

namespace pw::tools {

namespace {

// The three groups share no bit. Mask bits outside them, such as 0x40000 and 0x80000, are ignored
// by permsFor.
constexpr quint32 kReadRights = 0x1 | 0x80 | 0x8 | 0x20000;
constexpr quint32 kWriteRights = 0x2 | 0x4 | 0x100 | 0x10 | 0x10000 | 0x40;
constexpr quint32 kTraverseRight = 0x20;

// out is cleared only once the ACL has been read, so on failure it keeps its old contents. Entries
// whose tag or qualifier cannot be read are skipped. If the permset cannot be read, the entry is
// kept with the default perms.
bool readList(const QByteArray& path, acl_type_t type, QList<AclEntry>& out, int& errorNumber) {
    acl_t acl = acl_get_file(path.constData(), type);
    if (!acl) {
        errorNumber = errno;
        return false;
    }
    out.clear();
    acl_entry_t entry;
    for (int more = acl_get_entry(acl, ACL_FIRST_ENTRY, &entry); more == 1;
         more = acl_get_entry(acl, ACL_NEXT_ENTRY, &entry)) {
        acl_tag_t tag;
        if (acl_get_tag_type(entry, &tag) != 0)
            continue;
        AclEntry item;
        switch (tag) {
        case ACL_USER_OBJ:
            item.tag = AclTag::Owner;
            break;
        case ACL_GROUP_OBJ:
            item.tag = AclTag::OwningGroup;
            break;
        case ACL_OTHER:
            item.tag = AclTag::Others;
            break;
        case ACL_USER:
            item.tag = AclTag::User;
            break;
        case ACL_GROUP:
            item.tag = AclTag::Group;
            break;
        default:
            continue; // the mask: recomputed on saving
        }
        if (item.tag == AclTag::User || item.tag == AclTag::Group) {
            void* qualifier = acl_get_qualifier(entry);
            if (!qualifier)
                continue;
            // The qualifier from libacl is a copy and must be released with acl_free.
            item.id =
                item.tag == AclTag::User ? *static_cast<uid_t*>(qualifier) : *static_cast<gid_t*>(qualifier);
            acl_free(qualifier);
        }
        acl_permset_t permset;
        if (acl_get_permset(entry, &permset) == 0) {
            item.perms = (acl_get_perm(permset, ACL_READ) == 1 ? 4u : 0u) |
                         (acl_get_perm(permset, ACL_WRITE) == 1 ? 2u : 0u) |
                         (acl_get_perm(permset, ACL_EXECUTE) == 1 ? 1u : 0u);
        }
        out.append(item);
    }
    acl_free(acl);
    return true;
}

// Space for one extra entry is reserved for the mask that acl_calc_mask may add. Base entries are
// written with no qualifier. Any failure leaves the file's ACL unchanged, because acl_set_file is
// reached only when every earlier step succeeded.
bool writeList(const QByteArray& path, acl_type_t type, const QList<AclEntry>& entries, int& errorNumber) {
    acl_t acl = acl_init(int(entries.size()) + 1);
    if (!acl) {
        errorNumber = errno;
        return false;
    }
    bool named = false;
    bool ok = true;
    for (const AclEntry& item : entries) {
        acl_entry_t entry;
        if (acl_create_entry(&acl, &entry) != 0) {
            ok = false;
            break;
        }
        acl_tag_t tag = ACL_OTHER;
        switch (item.tag) {
        case AclTag::Owner:
            tag = ACL_USER_OBJ;
            break;
        case AclTag::OwningGroup:
            tag = ACL_GROUP_OBJ;
            break;
        case AclTag::Others:
            tag = ACL_OTHER;
            break;
        case AclTag::User:
            tag = ACL_USER;
            break;
        case AclTag::Group:
            tag = ACL_GROUP;
            break;
        }
        acl_set_tag_type(entry, tag);
        if (item.tag == AclTag::User || item.tag == AclTag::Group) {
            named = true;
            const id_t id = item.id;
            acl_set_qualifier(entry, &id);
        }
        acl_permset_t permset;
        acl_get_permset(entry, &permset);
        acl_clear_perms(permset);
        if (item.perms & 4)
            acl_add_perm(permset, ACL_READ);
        if (item.perms & 2)
            acl_add_perm(permset, ACL_WRITE);
        if (item.perms & 1)
            acl_add_perm(permset, ACL_EXECUTE);
        acl_set_permset(entry, permset);
    }
    // Named entries need a mask; computing it from them, as setfacl does, lets every
    // saved right take effect.
    if (ok && named && acl_calc_mask(&acl) != 0)
        ok = false;
    // acl_valid may not set errno, so EINVAL is set here to report an invalid list.
    if (ok && acl_valid(acl) != 0) {
        errno = EINVAL;
        ok = false;
    }
    if (ok && acl_set_file(path.constData(), type, acl) != 0)
        ok = false;
    if (!ok)
        errorNumber = errno ? errno : EINVAL;
    acl_free(acl);
    return ok;
}

// Order used for sorting: owner, named users, owning group, named groups, others.
int tagOrder(AclTag tag) {
    switch (tag) {
    case AclTag::Owner:
        return 0;
    case AclTag::User:
        return 1;
    case AclTag::OwningGroup:
        return 2;
    case AclTag::Group:
        return 3;
    case AclTag::Others:
        return 4;
    }
    return 5;
}

// Merges duplicates by combining rights: two entries for user 1000 with perms 4 and 1 become one
// entry with perms 5.
void addUp(QList<AclEntry>& list, const AclEntry& item) {
    for (AclEntry& existing : list) {
        if (existing.tag == item.tag && existing.id == item.id) {
            existing.perms |= item.perms;
            return;
        }
    }
    list.append(item);
}

bool isBase(AclTag tag) {
    return tag == AclTag::Owner || tag == AclTag::OwningGroup || tag == AclTag::Others;
}

// A valid ACL needs all three base entries. A missing one is copied from from, or added with no
// rights if from lacks it too.
void completeBase(QList<AclEntry>& list, const QList<AclEntry>& from) {
    for (AclTag tag : {AclTag::Owner, AclTag::OwningGroup, AclTag::Others}) {
        const bool present =
            std::any_of(list.cbegin(), list.cend(), [tag](const AclEntry& e) { return e.tag == tag; });
        if (present)
            continue;
        const auto source =
            std::find_if(from.cbegin(), from.cend(), [tag](const AclEntry& e) { return e.tag == tag; });
        list.append(source != from.cend() ? *source : AclEntry{tag, 0, 0});
    }
}

// The sort is stable and orders by tag, then by id. Base entries all have id 0, so they keep their
// relative order.
void sortCanonically(QList<AclEntry>& list) {
    std::stable_sort(list.begin(), list.end(), [](const AclEntry& a, const AclEntry& b) {
        if (tagOrder(a.tag) != tagOrder(b.tag))
            return tagOrder(a.tag) < tagOrder(b.tag);
        return a.id < b.id;
    });
}

} // namespace

bool PosixAclStore::read(const QString& folder, FolderAcls& acls, int& errorNumber) {
    const QByteArray path = common::bytesFromName(folder);
    struct stat facts {};
    if (::stat(path.constData(), &facts) != 0) {
        errorNumber = errno;
        return false;
    }
    if (!S_ISDIR(facts.st_mode)) {
        errorNumber = ENOTDIR;
        return false;
    }
    // libacl answers a file system without ACLs with the mode bits; ask the file system.
    if (::getxattr(path.constData(), "system.posix_acl_access", nullptr, 0) < 0 && errno != ENODATA) {
        errorNumber = errno;
        return false;
    }
    // The default list is read only after the access list succeeds. On a later failure,
    // acls.access is already replaced.
    return readList(path, ACL_TYPE_ACCESS, acls.access, errorNumber) &&
           readList(path, ACL_TYPE_DEFAULT, acls.defaults, errorNumber);
}

bool PosixAclStore::writeAccess(const QString& folder, const QList<AclEntry>& entries, int& errorNumber) {
    return writeList(common::bytesFromName(folder), ACL_TYPE_ACCESS, entries, errorNumber);
}

bool PosixAclStore::writeDefaults(const QString& folder, const QList<AclEntry>& entries, int& errorNumber) {
    const QByteArray path = common::bytesFromName(folder);
    // An empty list removes the default ACL entirely instead of writing an empty one, which
    // acl_valid would reject.
    if (entries.isEmpty()) {
        if (acl_delete_def_file(path.constData()) != 0) {
            errorNumber = errno;
            return false;
        }
        return true;
    }
    return writeList(path, ACL_TYPE_DEFAULT, entries, errorNumber);
}

// Built once, on the first call, and then shared by every caller.
const QList<RightRow>& rightRows() {
    static const QList<RightRow> rows{
        {"遍历文件夹", 0x20},         {"列出文件夹", 0x1},    {"创建文件", 0x2},     {"创建文件夹", 0x4},
        {"删除子文件夹和文件", 0x40}, {"删除", 0x10000},      {"读取属性", 0x80},    {"读取扩展属性", 0x8},
        {"写入属性", 0x100},          {"写入扩展属性", 0x10}, {"读取权限", 0x20000}, {"更改权限", 0x40000},
        {"取得所有权", 0x80000},
    };
    return rows;
}

const QList<InheritRow>& inheritRows() {
    static const QList<InheritRow> rows{
        {"其它", 0},
        {"该文件夹", 0},
        {"该文件夹和子文件夹", 2},
        {"该文件夹和文件", 1},
        {"该文件夹，子文件夹和文件", 3},
        {"子文件夹", 10},
        {"该文件夹的文件", 9},
        {"子文件夹及文件", 11},
        {"（此权限项目由父文件夹继承而来）", 16},
    };
    return rows;
}

// Each rwx bit turns into its whole group of mask bits: perms 5 gives kReadRights |
// kTraverseRight.
quint32 accessMaskFor(unsigned perms) {
    return ((perms & 4) ? kReadRights : 0) | ((perms & 2) ? kWriteRights : 0) |
           ((perms & 1) ? kTraverseRight : 0);
}

// Any single bit of a group is enough to set that rwx bit, so a mask edited down to one right
// still keeps the whole permission.
unsigned permsFor(quint32 accessMask) {
    return ((accessMask & kReadRights) ? 4u : 0u) | ((accessMask & kWriteRights) ? 2u : 0u) |
           ((accessMask & kTraverseRight) ? 1u : 0u);
}

// Access entries get flags 0. A default entry that matches an access entry's tag, id and mask, and
// is not already paired, changes that entry's flags to 3 so it stands for both lists. Any other
// default entry is appended with flags 11, which aclsFromEntries places only in the default list.
QList<PermissionEntry> entriesFromAcls(const FolderAcls& acls) {
    QList<PermissionEntry> entries;
    for (const AclEntry& item : acls.access)
        entries.append({item.tag, item.id, accessMaskFor(item.perms), 0});
    for (const AclEntry& item : acls.defaults) {
        auto same = std::find_if(entries.begin(), entries.end(), [&](const PermissionEntry& e) {
            return e.flags == 0 && e.tag == item.tag && e.id == item.id &&
                   e.accessMask == accessMaskFor(item.perms);
        });
        if (same != entries.end())
            same->flags = 3;
        else
            entries.append({item.tag, item.id, accessMaskFor(item.perms), 11});
    }
    return entries;
}

FolderAcls aclsFromEntries(const QList<PermissionEntry>& entries, const FolderAcls& current) {
    FolderAcls acls;
    for (const PermissionEntry& entry : entries) {
        // The id is forced to 0 for base tags, so leftover ids cannot split them into duplicates
        // in addUp or sorting.
        const AclEntry item{entry.tag, isBase(entry.tag) ? 0u : entry.id, permsFor(entry.accessMask)};
        // Bit 8 keeps an entry out of the access list, and bits 1 or 2 put it in the default list.
        // For example, flags 9 gives a default-only entry, flags 2 gives both, and flags 0 or 16
        // give an access-only entry.
        if ((entry.flags & 8) == 0)
            addUp(acls.access, item);
        if (entry.flags & 3)
            addUp(acls.defaults, item);
    }
    // Missing access base entries come from the folder's current ACL. Missing default base entries
    // come from the new access list, and only if some default entry exists, so an empty default
    // list stays empty and writeDefaults deletes it.
    completeBase(acls.access, current.access);
    if (!acls.defaults.isEmpty())
        completeBase(acls.defaults, acls.access);
    sortCanonically(acls.access);
    sortCanonically(acls.defaults);
    return acls;
}

// Gives an empty string for an id with no name. Group names carry a prefix that lookUpAccount
// recognizes.
QString accountName(AclTag tag, unsigned id) {
    switch (tag) {
    case AclTag::Owner:
        return QStringLiteral("<所有者>");
    case AclTag::OwningGroup:
        return QStringLiteral("<所属组>");
    case AclTag::Others:
        return QStringLiteral("<其他用户>");
    case AclTag::User:
        if (const passwd* user = ::getpwuid(id))
            return QString::fromLocal8Bit(user->pw_name);
        return {};
    case AclTag::Group:
        if (const group* found = ::getgrgid(id))
            return QStringLiteral("组\\") + QString::fromLocal8Bit(found->gr_name);
        return {};
    }
    return {};
}

// The inverse of accountName. A name with the group prefix is looked up only as a group. A plain
// name is tried as a user first and then as a group, so a user and a group with the same name
// resolve to the user.
std::optional<Account> lookUpAccount(const QString& typed) {
    const QString name = typed.trimmed();
    if (name == QStringLiteral("<所有者>"))
        return Account{AclTag::Owner, 0};
    if (name == QStringLiteral("<所属组>"))
        return Account{AclTag::OwningGroup, 0};
    if (name == QStringLiteral("<其他用户>"))
        return Account{AclTag::Others, 0};
    if (name.isEmpty())
        return std::nullopt;
    const QString groupPrefix = QStringLiteral("组\\");
    if (name.startsWith(groupPrefix)) {
        if (const group* found = ::getgrnam(name.mid(groupPrefix.size()).toLocal8Bit().constData()))
            return Account{AclTag::Group, unsigned(found->gr_gid)};
        return std::nullopt;
    }
    if (const passwd* user = ::getpwnam(name.toLocal8Bit().constData()))
        return Account{AclTag::User, unsigned(user->pw_uid)};
    if (const group* found = ::getgrnam(name.toLocal8Bit().constData()))
        return Account{AclTag::Group, unsigned(found->gr_gid)};
    return std::nullopt;
}

// Shows the error number in uppercase hex (13 becomes "D"), followed by the system's text for it.
QString errorLine(int errorNumber) {
    return QStringLiteral("错误：") + QString::number(errorNumber, 16).toUpper() + QStringLiteral(",\t") +
           platform::systemErrorText(errorNumber);
}

} // namespace pw::tools
