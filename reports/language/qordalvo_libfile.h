#pragma once
// The report library's file routines and the value histories of the parameter dialogs. Names and
// texts are DStr; file names become UTF-8 on their way to the disk. Paths are joined with "/".
// None of these routines shows a message: each returns its result or lets the platform's error
// pass, as said per routine.

#include <string_view>

#include "platform/rtl/registry.h"
#include "reports/language/dalvostr.h"

namespace qor {

class TStringList;

// ---- files and folders

// Dir and Sub joined with "/" between them and a "/" after a non-empty Sub; Dir unchanged when
// Sub is empty.
void JoinPath(std::string_view dir, std::string_view sub, DStr& result);
DStr JoinPath(std::string_view dir, std::string_view sub);
// The folder for temporary files, with a trailing "/".
void TempFolderPath(DStr& result);
// Reserves a new empty file Folder + Prefix + hex digits + Ext in JoinPath(Dir, Sub), making the
// folder first. EFCreateError when the folder or the file cannot be made.
void MakeTempFile(std::string_view dir, std::string_view sub, std::string_view prefix, DStr& result,
                  std::string_view ext);
// "%NAME%" replaced by the environment variable's value when it is set and not empty; the value
// itself is not scanned again.
void ExpandEnvVars(DStr& s);
// Position of the first blank outside double quotation marks, else length + 1.
int FirstBlankOutsideQuotes(std::string_view s);
// Mode 0 and 1 read, 2 write, 3 both; other modes and missing files false.
bool FileAccessible(std::string_view fileName, int mode);
// The whole file, byte for byte; false (s untouched) when it cannot be opened. A read error after
// the open raises EInOutError.
bool ReadFileToStr(DStr& s, std::string_view fileName);
// Replaces the file with the bytes of s; true, or the platform's error.
bool WriteStrToFile(std::string_view fileName, std::string_view s);
// Deletes the files matching fileMask and, recursively, the folders matching dirMask; with
// removeSelf the folder itself. False when anything stayed. An empty name and "/" are refused, and
// symbolic links are deleted as entries, never walked into.
bool DeleteTree(std::string_view dir, std::string_view fileMask, std::string_view dirMask, bool removeSelf);

// ---- value histories in the settings store

DStr TextBefore(std::string_view s, std::string_view sep);
// Puts value at the head of the history Prefix1, Prefix2, ... under key, or with del removes its
// entry. Errors of the store propagate.
void AddToRegHistory(THKey root, std::string_view key, std::string_view prefix, int readCount,
                     bool caseSensitive, std::string_view value, std::string_view separator, bool del);
// A new list (the caller frees it) of the non-empty values Prefix1..PrefixCount; empty when the
// key cannot be opened.
TStringList* LoadRegHistory(THKey root, std::string_view key, std::string_view prefix, int count);
// The key with its values and sub-keys; false when it could not be deleted.
bool DeleteRegKey(THKey root, std::string_view key);

}  // namespace qor
