// POSIX: the record locks (fcntl, lockf) that programs take on a file, beside
// the flock of the sharing rules. Another process's record lock is a hold on
// the file as its flock would be (a database open in another program holds
// its file so); ours is taken over the whole file as an open file description
// lock where the system has them, so that a program that asks for record
// locks sees it, and it goes with the description, as the flock does.
#pragma once

#include <fcntl.h>

#include <cerrno>

namespace norvane::posix {

// Whether a record lock held through another open description of the file
// (another process's, above all) would meet a lock of `type` (F_RDLCK or
// F_WRLCK) over the whole file; false where the file system keeps no record
// locks. Without open file description locks only other processes' are seen.
inline bool OthersHoldRecordLock(int handle, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;  // from 0 to the end, however far the file grows
#ifdef F_OFD_GETLK
    if (::fcntl(handle, F_OFD_GETLK, &lock) == 0) return lock.l_type != F_UNLCK;
    lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
#endif
    return ::fcntl(handle, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Takes a record lock of `type` over the whole file through the description
// (which must be open for writing for F_WRLCK); false when another process
// holds one that it meets. Without open file description locks nothing is
// taken (a process's own record locks go with any of its descriptors of the
// file that is closed), and the file is only looked at.
inline bool TakeRecordLock(int handle, short type) {
#ifdef F_OFD_SETLK
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    if (::fcntl(handle, F_OFD_SETLK, &lock) == 0) return true;
    if (errno == EAGAIN || errno == EACCES) return false;
#endif
    return !OthersHoldRecordLock(handle, type);
}

}  // namespace norvane::posix
