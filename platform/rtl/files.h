#pragma once
// File names, the file system and the process: the classic routines over POSIX. File names are
// UTF-8. Both '/' and '\' separate folders when a name is taken apart, because names stored by
// Windows clients reach us too; names we build use '/'.

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/datetime.h"

namespace qor {

constexpr char PathDelim = '/';
constexpr char PathSep = ':';

bool IsPathDelimiter(std::string_view s, std::size_t index0);  // '/' or '\' at the 0-based index

// "dir/name.ext" -> "name.ext"; "dir/" for the path; "dir" for the folder ("/" stays "/").
std::string ExtractFileName(std::string_view fileName);
std::string ExtractFilePath(std::string_view fileName);
std::string ExtractFileDir(std::string_view fileName);
// ".ext" with the dot, empty when the name has none.
std::string ExtractFileExt(std::string_view fileName);
// The name with its extension replaced, or added when it has none; an empty one removes it.
std::string ChangeFileExt(std::string_view fileName, std::string_view extension);
std::string IncludeTrailingPathDelimiter(std::string_view path);
// Removes one trailing delimiter; the root "/" is kept.
std::string ExcludeTrailingPathDelimiter(std::string_view path);
// An absolute name: relative names start at the current folder, a leading "~" is the home folder,
// "." and ".." are resolved by text (links are not followed).
std::string ExpandFileName(std::string_view fileName);

std::string GetCurrentDir();
bool SetCurrentDir(std::string_view dir);
// A regular file (or a link to one); folders are not files.
bool FileExists(std::string_view fileName);
bool DirectoryExists(std::string_view dir);
// Creates the folder and every missing parent (each with Mode, less the process's umask); false
// when the name is empty or a step fails.
bool ForceDirectories(std::string_view dir, unsigned Mode = 0777);
bool CreateDir(std::string_view dir);
bool RemoveDir(std::string_view dir);
bool DeleteFile(std::string_view fileName);
bool RenameFile(std::string_view oldName, std::string_view newName);
// The last modification time in local time; false (and -1 from the second form) when the file is
// missing.
bool FileAge(std::string_view fileName, TDateTime& age);
TDateTime FileAge(std::string_view fileName);
// The full name of the file in dir whose name equals name without regard to letter case (an exact
// match first, then the first matching name in byte order), empty when there is none: settings files named on Windows ("QOR.INI") may arrive
// as "qor.ini".
std::string FindFileNoCase(std::string_view dir, std::string_view name);
// Size in bytes, -1 when missing.
long long FileSize(std::string_view fileName);
// The whole content; EFOpenError when the file cannot be read.
std::string ReadFileText(std::string_view fileName);
// How WriteFileText treats what it finds at the name.
struct TWriteFileOptions {
  // A link at the name: true rewrites the file it points at (a settings file kept elsewhere);
  // false replaces the link itself, for names in folders other users can write to.
  bool FollowLink = true;
  // An existing file at the name must be a regular file of this user (EFCreateError otherwise).
  bool OwnFileOnly = false;
  // The mode of a new file, before the umask; an existing file keeps its own.
  unsigned CreateMode = 0666;
};
// Writes the content into a temporary file of its own beside the target (created exclusively
// under a random name, never through a link), flushes it to disk and renames it over the target,
// so a failure never leaves half a file; EFCreateError or EWriteError on failure.
void WriteFileText(std::string_view fileName, std::string_view content, const TWriteFileOptions& options = {});

// Opens a file kept where other users can create names too (the shared temporary folder): links
// are not followed, a named pipe does not block the open, and the open descriptor must be a
// regular file owned by this user. flags are open(2)'s (O_CLOEXEC is added); new files get mode.
// -1 with errno set on failure (EPERM: not a regular file of this user).
int OpenOwnFile(std::string_view fileName, int flags, unsigned mode = 0600);
// ReadFileText through OpenOwnFile; EFOpenError names the refusal.
std::string ReadOwnFileText(std::string_view fileName);

// TEMP, TMP or TMPDIR from the environment, else "/tmp/"; always with a trailing "/".
std::string GetTempDir();
// A folder of this user's own for the fixed names the program keeps (the day's log, the report
// folder), so that no other local user can block, redirect or read them: $XDG_RUNTIME_DIR when it
// is a folder of this user closed to others, else "qor-<uid>" in GetTempDir(), made 0700 and
// checked on its descriptor; when another user, a link or a file took that name first, a folder
// of an unforeseeable name beside it. With a trailing "/"; empty when no folder can be made.
std::string UserTempDir();
int GetProcessID();
// The value of an environment variable, empty when it is not set.
std::string GetEnvironmentVariable(std::string_view name);

// Each main hands its arguments over first. Until then they are read from /proc/self/cmdline.
void SetCommandLine(int argc, char** argv);
// Arguments after the program name.
int ParamCount();
// ParamStr(0) is the program's full path (/proc/self/exe); empty outside 0..ParamCount().
std::string ParamStr(int index);
// The arguments after the program name joined by single blanks, as written (no quoting added).
std::string CmdLineArgs();
// The program's folder with a trailing "/".
std::string ProgramDir();

}  // namespace qor
