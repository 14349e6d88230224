// The operating-system services the module needs, behind one small interface.
// Only the files under platform/ include system headers; everything above
// them builds unchanged on every target.
//
// Paths are given in the module's own form: backslash-separated, as written in
// sample maps. On POSIX systems a backslash is a directory separator and a
// leading double backslash stands for the filesystem root.
#pragma once

#include <cstddef>
#include <cstdint>

// --- module -------------------------------------------------------------------

// Recorded when the library is attached (DllMain on Windows); null before.
void* platformModuleHandle();
void platformSetModuleHandle(void* handle);

// Full path of the module file in backslash form, zero-terminated, into a
// buffer of `capacity` bytes. False when the path cannot be had or does not
// fit (nothing useful is left in the buffer then).
bool platformModulePath(char* path, size_t capacity);

// Tests place the module elsewhere: while set (not null), platformModulePath
// answers this path (in backslash form) instead of the real one.
void platformSetTestModulePath(const char* path);

// The user's own kit folder, in the module's path form without a trailing
// separator: ${XDG_DATA_HOME:-$HOME/.local/share}/tamo-drums/kits on POSIX
// systems (with the leading double backslash of a root path), and
// %APPDATA%\Tamo Drums\Kits on Windows. It is searched after the module's
// own folder, so kits a user imports need no write access to the module's.
// False when the environment names no such folder or the path does not fit;
// the folder itself need not exist.
bool platformUserKitFolder(char* path, size_t capacity);

// --- time ---------------------------------------------------------------------

// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t platformTickCount();

// Tests drive the clock: while set, platformTickCount answers `ticks`.
void platformSetTestClock(uint32_t ticks);
void platformClearTestClock();

// --- files --------------------------------------------------------------------

// An open file, or kPlatformNoFile.
using PlatformFile = intptr_t;
constexpr PlatformFile kPlatformNoFile = -1;

// Opens an existing file for reading, letting other readers share it. Never
// creates a file. Writes the system's error code to *error on failure when
// error is not null.
PlatformFile platformOpenRead(const char* path, int32_t* error);

// origin 0: from the start, 1: from the current position, 2: from the end.
// Answers the new position, or -1 with *error set.
int64_t platformSeek(PlatformFile file, int64_t offset, int origin, int32_t* error);

// Answers the number of bytes read (0 at the end), or -1 with *error set.
int64_t platformRead(PlatformFile file, void* buffer, size_t count, int32_t* error);

// Answers the file's length in bytes, or -1 with *error set.
int64_t platformFileSize(PlatformFile file, int32_t* error);

void platformClose(PlatformFile file);

// Rewrites a module path into the system's own form, bounded by capacity.
// False when it does not fit.
bool platformNativePath(const char* path, char* native, size_t capacity);

// The module path of an existing file with every link and "." or ".." part
// resolved (on POSIX systems with the leading double backslash of a root
// path), bounded by capacity. A map reached through a link then finds its
// sample folder beside the real file. False when the file cannot be found or
// the answer does not fit.
bool platformResolvePath(const char* path, char* resolved, size_t capacity);

// --- memory -------------------------------------------------------------------

// Memory just allocated that is about to be filled. Where the system can, the
// whole pages inside it are made present in one call, instead of one fault
// per page as the filling first touches each, and the whole huge pages
// inside a large one are taken as huge pages. Changes nothing the caller can
// see; where the system cannot, nothing happens.
void platformPrepareFill(void* memory, size_t bytes);

// --- diagnostics ----------------------------------------------------------------

// Writes the text to the standard error stream as it is.
void platformWriteError(const char* text);
