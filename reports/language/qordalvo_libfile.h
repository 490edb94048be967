#pragma once
// The report library's file routines and the value histories of the parameter dialogs. File
// names, paths, environment values, settings keys and history values are UTF-8 (they come from
// outside the report engine or go there) and never pass through DStr; file contents are bytes.
// Paths are joined with "/". None of these routines shows a message: each returns its result or
// lets the platform's error pass, as said per routine.

#include <string>
#include <string_view>

#include "platform/rtl/settingsstore.h"

namespace qor {

class TStringList;

// ---- files and folders

// Dir and Sub joined with "/" between them and a "/" after a non-empty Sub; Dir unchanged when
// Sub is empty.
void JoinPath(std::string_view dir, std::string_view sub, std::string& result);
std::string JoinPath(std::string_view dir, std::string_view sub);
// The folder for temporary files, with a trailing "/".
void TempFolderPath(std::string& result);
// Reserves a new empty file Folder + Prefix + hex digits + Ext in JoinPath(Dir, Sub), making the
// folder first. A folder made for Sub is the user's own: made 0700, and refused unless it is a
// real folder (no link) owned by this user; the file is made owner-only without following a
// link. EFCreateError when the folder or the file cannot be made.
void MakeTempFile(std::string_view dir, std::string_view sub, std::string_view prefix, std::string& result,
                  std::string_view ext);
// "%NAME%" replaced by the environment variable's value when it is set and not empty; the value
// itself is not scanned again.
void ExpandEnvVars(std::string& s);
// Position of the first blank outside double quotation marks, else length + 1.
int FirstBlankOutsideQuotes(std::string_view s);
// Mode 0 and 1 read, 2 write, 3 both; other modes and missing files false.
bool FileAccessible(std::string_view fileName, int mode);
// The whole regular file, byte for byte; false (s untouched) when it cannot be opened or is no
// regular file (a pipe or a device is never read). A read error after the open raises
// EInOutError. Text for the layout is decoded with DecodeToDStr.
bool ReadFileToStr(std::string& s, std::string_view fileName);
// Replaces the file with the bytes of s; true, or the platform's error.
bool WriteStrToFile(std::string_view fileName, std::string_view s);
// Appends the bytes of s to an existing file: opened without following a link and without
// blocking, and refused unless it is a regular file of this user. EFOpenError when it cannot be
// opened or is refused, EInOutError when the write fails.
void AppendStrToFile(std::string_view fileName, std::string_view s);
// Replaces the file with the bytes of s through the one atomic writer. Whatever is at the name
// must be a regular file of this user: a link (never followed), a folder or another user's file
// is refused with EFCreateError. A new file is made 0600; an existing one keeps its mode.
void WriteOwnStrToFile(std::string_view fileName, std::string_view s);
// Deletes the files matching fileMask and, recursively, the folders matching dirMask; with
// removeSelf the folder itself. False when anything stayed. The folder is resolved first and the
// root and the user's home are refused, whatever their spelling; a link is deleted as an entry and
// never walked into, also when a folder is swapped for one during the walk.
bool DeleteTree(std::string_view dir, std::string_view fileMask, std::string_view dirMask, bool removeSelf);

// ---- value histories in the current user's settings store

std::string DTextBefore(std::string_view s, std::string_view sep);
// Puts value at the head of the history Prefix1, Prefix2, ... under key, or with del removes its
// entry. Without caseSensitive, key parts are compared through the shared case folding. Errors of
// the store propagate.
void AddToRegHistory(std::string_view key, std::string_view prefix, int readCount, bool caseSensitive,
                     std::string_view value, std::string_view separator, bool del);
// A new list (the caller frees it) of the non-empty values Prefix1..PrefixCount; empty when the
// key cannot be opened.
TStringList* LoadRegHistory(std::string_view key, std::string_view prefix, int count);
// The key with its values and sub-keys; false when it could not be deleted.
bool DeleteRegKey(std::string_view key);

}  // namespace qor
