#pragma once
// The few file-system calls the store makes, behind one seam so tests can make any of them fail: the
// Nth open, write, fsync or rename, once or from then on, with the error a real disk would give (a full
// disk is ENOSPC on write, a read-only folder EROFS or EACCES on open). Without a planned fault every
// call goes straight to the system.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace eng::fileio {

enum class Op { Open, Write, Fsync, Rename };

// Fail the nth call of op from now (1 = the next one) with errno err; forever: that call and every
// later one. Several plans may be active at once, one per op.
void InjectFault(Op op, int nth, int err, bool forever = false);
// Drops every plan (counts of injected faults are kept until ResetCounts).
void ClearFaults();
// Calls failed on purpose so far, and calls made so far, over all ops.
long faultsInjected();
long callsMade();
void ResetCounts();

int Open(const char* path, int flags, mode_t mode = 0);
// Writes everything (retrying short writes and EINTR); false with errno set when it cannot.
bool WriteAll(int fd, const void* data, size_t size);
int Fsync(int fd);
int Rename(const char* from, const char* to);
// Rename that never replaces an existing target (fails with EEXIST instead); counts as a rename.
int RenameNoReplace(const char* from, const char* to);

// Writes a whole file through a temporary one beside it (path + ".tmp", opened without following links),
// flushed and renamed over path: a full disk or any failing call leaves no partial file, and an old
// file under path stays whole. Something under path that is not a regular file (a device, a FIFO) is
// refused. False with *why naming the step and the system's reason.
bool WriteFileReplacing(const std::string& path, const void* data, size_t size, std::string* why);

}  // namespace eng::fileio
