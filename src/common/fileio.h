#pragma once

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

namespace pw::common {

// Opens the file at `path` (its exact bytes) with `flags` only when it is a regular file. The
// open never waits: a FIFO or a device planted under a file's name would block the open or
// the first read for ever. Returns the descriptor (blocking again, close-on-exec), or -1 with
// errno set: EISDIR for a folder, EINVAL for anything else that is not a regular file. facts,
// when given, receives the file's status. Touches no Qt, so a forked child may call it.
int openRegularFileBytes(const char* path, int flags, struct stat* facts = nullptr);

// read(2) that goes on after a signal: the bytes read, 0 at the end, -1 with errno set.
ssize_t readSome(int fd, void* data, size_t size);
// Writes all the bytes, going on after signals and short writes: 0 once all are written,
// else the errno of the failure (EIO for a write that wrote nothing).
int writeAll(int fd, const void* data, size_t size);

// The same at a position, leaving the file offset alone. readAt reads until size bytes or the
// end of the file: the count read (short only at the end), -1 with errno set.
ssize_t readAt(int fd, void* data, size_t size, off_t offset);
int writeAt(int fd, const void* data, size_t size, off_t offset);

} // namespace pw::common
