#!/bin/sh
# The seams between the parts of the program, read from the sources: commands and windows
# outside the browser and the app reach the main window through the host they are handed, the
# browser depends on no subsystem that hangs on its menus, the hosts need no virtual base, and
# the file system is reached through a FileSystem or the platform layer, never through free
# wrappers on a global one or the system's own calls.
src=${1:?usage: seams_test.sh SRC_FOLDER}
cd "$src" || exit 2
failed=0

report() {
    if [ -n "$2" ]; then
        printf '%s\n%s\n\n' "$1" "$2"
        failed=1
    fi
}

report "These include the main window's class instead of taking a host:" \
    "$(grep -rl --include='*.cpp' --include='*.h' 'browser/ui/mainwindow\.h' . | grep -v '^\./browser/\|^\./app/')"

report "The browser reaches up into the viewer here:" \
    "$(grep -rn --include='*.cpp' --include='*.h' '#include "viewer/' browser)"

report "These hold their hosts together with virtual bases:" \
    "$(grep -rnE --include='*.h' 'virtual public|public virtual' .)"

report "These call the file system through free wrappers on the global one:" \
    "$(grep -rnE --include='*.cpp' --include='*.h' 'platform::(fileExists|folderExists|fileFacts|folderSize|folderTally|drives|driveOf|specialFolder|parentFolderName|renameNoReplace|copyFile|copyFolder|removeFile|removeFolder|makeFolder|attributes|isReadOnlyFile|setAttributes|setFileTimes)\(' .)"

# Path calls of the system. The platform layer and common hold them; the archive engine and
# the undo journal work on open folders and files (openat, O_NOFOLLOW) that a path-based
# FileSystem cannot express, and the ACL store is the platform side of the permissions window.
report "These call the system's file calls outside the platform layer:" \
    "$(grep -rnE --include='*.cpp' '(^|[^A-Za-z0-9_:])::(stat|lstat|symlink|mkdir|rmdir|rename|renameat2|unlink|link|readlink|chmod|access|utimensat|remove)\(' . |
        grep -v '^\./core/platform/\|^\./common/\|^\./fileops/archive/\|^\./history/\|^\./tools/folderpermissions\.cpp:')"

exit $failed
