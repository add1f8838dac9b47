#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pw::tools {

// Who an access list entry speaks for. The owner, the owning group and the other users are
// always there; named users and groups come and go.
enum class AclTag { Owner, OwningGroup, Others, User, Group };

// One entry of a POSIX access list: rwx bits 4, 2, 1.
struct AclEntry {
    AclTag tag = AclTag::Others;
    unsigned id = 0; // user or group id of a named entry
    unsigned perms = 0;
    bool operator==(const AclEntry&) const = default;
};

// A folder's access list and default list, mask left out: it is recomputed on saving.
struct FolderAcls {
    QList<AclEntry> access;
    QList<AclEntry> defaults;
};

// Where access lists are read and written; tests put a failing one in the way.
class AclStore {
public:
    virtual ~AclStore() = default;
    // errorNumber receives the errno of a failure.
    virtual bool read(const QString& folder, FolderAcls& acls, int& errorNumber) = 0;
    virtual bool writeAccess(const QString& folder, const QList<AclEntry>& entries, int& errorNumber) = 0;
    // An empty list removes the default list.
    virtual bool writeDefaults(const QString& folder, const QList<AclEntry>& entries, int& errorNumber) = 0;
};

// The folder's lists through libacl. A file system without ACL support fails the read with
// its reason instead of pretending the mode bits were a list.
class PosixAclStore : public AclStore {
public:
    bool read(const QString& folder, FolderAcls& acls, int& errorNumber) override;
    bool writeAccess(const QString& folder, const QList<AclEntry>& entries, int& errorNumber) override;
    bool writeDefaults(const QString& folder, const QList<AclEntry>& entries, int& errorNumber) override;
};

// The rights and inheritance rows of the editor, with their Windows values.
struct RightRow {
    const char* text;
    quint32 mask;
};
const QList<RightRow>& rightRows();
struct InheritRow {
    const char* text;
    quint8 flags;
};
const QList<InheritRow>& inheritRows();

// The editor's entry: an account, the Windows access mask and the inheritance flags.
// Flags 0 edit the access list only, inherit-only flags (8) the default list only, the
// object/container-inherit flags without 8 both.
struct PermissionEntry {
    AclTag tag = AclTag::Others;
    unsigned id = 0;
    quint32 accessMask = 0;
    quint8 flags = 0;
};

quint32 accessMaskFor(unsigned perms);
// A permission bit is granted when any right that maps to it is ticked.
unsigned permsFor(quint32 accessMask);

// The editor's entries for a folder's lists: access entries in their order (those that the
// default list repeats unchanged become "this folder, subfolders and files"), then the
// default entries of their own as inherit-only.
QList<PermissionEntry> entriesFromAcls(const FolderAcls& acls);
// The lists to write. Entries for the same account in one list add up. A list that lacks
// the owner, owning group or others takes them from the folder's current access list, so no
// edit can leave the folder without them; bits the editor cannot show stay as they were.
FolderAcls aclsFromEntries(const QList<PermissionEntry>& entries, const FolderAcls& current);

// The name the editor shows: "<所有者>", "<所属组>", "<其他用户>", a user's bare name,
// "组\name" for a group; empty when the id has no name on this system.
QString accountName(AclTag tag, unsigned id);
// The account for a typed name in any of those forms (a bare name that is no user but a
// group is that group).
struct Account {
    AclTag tag;
    unsigned id;
};
std::optional<Account> lookUpAccount(const QString& typed);

// "错误：", the code in upper-case hexadecimal, ",", a tab and the system's text.
QString errorLine(int errorNumber);

} // namespace pw::tools
