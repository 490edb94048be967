#pragma once
// TStrings, the abstract list of lines each with an object, and TStringList, its list in memory
// with sorting, duplicates handling, letter-case choice and owned objects.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/persistent.h"

namespace qor {

class TStream;

enum TDuplicates : std::uint8_t { dupIgnore, dupAccept, dupError };
enum TTextLineBreakStyle : std::uint8_t { tlbsLF, tlbsCRLF };

class TStrings : public TPersistent {
  QOR_CLASS(TStrings, TPersistent)
  // ---- the primitives a descendant provides
  virtual int GetCount() const = 0;
  virtual std::string Get(int index) const = 0;
  // A line's object is kept as a slot (object.h): the pointer and the tag of what was stored, so a
  // list of any kind tells the object it stored from one that took its address since. Nil in the
  // base, which keeps no objects; a kind that keeps them stores the slots it is given.
  virtual TObjectSlot GetSlot(int index) const;
  virtual void Put(int index, const std::string& s);
  virtual void PutSlot(int index, const TObjectSlot& slot);  // ignored in the base
  virtual void Insert(int index, const std::string& s) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;

  int Count() const { return GetCount(); }
  std::string Strings(int index) const { return Get(index); }
  // The pointer stored, as native code stored it (it may be gone).
  TObject* GetObject(int index) const { return static_cast<TObject*>(GetSlot(index).Ptr); }
  TObject* Objects(int index) const { return GetObject(index); }
  // Stores obj with its tag.
  void PutObject(int index, TObject* obj) { PutSlot(index, TObjectSlot::Of(obj)); }
  // The object the slot stored while it lives; nil once it is gone, also when another object has
  // taken its address since. What scripts and copies read.
  TObject* HeldObject(int index) const { return GetSlot(index).Held(); }
  virtual int Add(const std::string& s);
  // Virtual so that a list with its own rule for duplicates (the first line wins) keeps it when
  // reached through TStrings (AddStrings, Assign, any caller holding the base).
  virtual int AddObject(const std::string& s, TObject* obj);
  void InsertObject(int index, const std::string& s, TObject* obj);
  void Append(const std::string& s) { Add(s); }
  void AddStrings(const TStrings* other);
  virtual void Exchange(int a, int b);
  virtual void Move(int curIndex, int newIndex);
  virtual int IndexOf(std::string_view s) const;
  int IndexOfName(std::string_view name) const;
  // By identity (TObjectSlot::Named), as TList::IndexOf.
  int IndexOfObject(const TObject* obj) const;
  // Lines compared as the list compares them (the base ignores letter case).
  virtual int CompareStrings(std::string_view a, std::string_view b) const;

  // ---- texts
  // Every line followed by LineBreak. Reading splits at CR LF, LF or CR.
  virtual std::string GetText() const;
  virtual void SetText(std::string_view text);
  std::string Text() const { return GetText(); }
  const std::string& LineBreak() const noexcept { return FLineBreak; }
  void SetLineBreak(std::string lb) { FLineBreak = std::move(lb); }
  void SetTextLineBreakStyle(TTextLineBreakStyle s) { FLineBreak = s == tlbsCRLF ? "\r\n" : "\n"; }
  // Items separated by Delimiter, quoted with QuoteChar when they hold blanks, delimiters or quotes.
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view text);
  std::string CommaText() const;
  void SetCommaText(std::string_view text);
  char Delimiter() const noexcept { return FDelimiter; }
  void SetDelimiter(char c) noexcept { FDelimiter = c; }
  char QuoteChar() const noexcept { return FQuoteChar; }
  void SetQuoteChar(char c) noexcept { FQuoteChar = c; }
  bool StrictDelimiter() const noexcept { return FStrictDelimiter; }
  void SetStrictDelimiter(bool v) noexcept { FStrictDelimiter = v; }

  // ---- name=value lines
  char NameValueSeparator() const noexcept { return FNameValueSeparator; }
  void SetNameValueSeparator(char c) noexcept { FNameValueSeparator = c; }
  std::string Names(int index) const;            // "" for a line without separator
  std::string ValueFromIndex(int index) const;
  std::string Values(std::string_view name) const;  // "" when absent
  // An empty value deletes the line.
  void SetValue(std::string_view name, const std::string& value);

  // ---- updates, copies, files
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const noexcept { return FUpdateCount; }
  void Assign(TPersistent* Source) override;
  bool Equals(const TStrings* other) const;
  // UTF-8 text; a byte-order mark is skipped when reading.
  virtual void LoadFromStream(TStream* stream);
  virtual void SaveToStream(TStream* stream) const;
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

 protected:
  // The lines are stored as the list value "Strings" = ('line' ...).
  void DefineProperties(TFiler* Filer) override;
  virtual void SetUpdateState(bool) {}
  [[noreturn]] void IndexError(int index) const;

 private:
  std::string FLineBreak = "\r\n";
  char FDelimiter = ',';
  char FQuoteChar = '"';
  char FNameValueSeparator = '=';
  bool FStrictDelimiter = false;
  int FUpdateCount = 0;
};

class TStringList;
using TStringListSortCompare = std::function<int(TStringList* list, int a, int b)>;

class TStringList : public TStrings {
  QOR_CLASS(TStringList, TStrings)
  TStringList() = default;
  explicit TStringList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}
  ~TStringList() override;
  // Clears (freeing owned objects) while the list is still whole.
  void BeforeDestruction() override;

  int GetCount() const override { return int(FList.size()); }
  std::string Get(int index) const override;
  TObjectSlot GetSlot(int index) const override;
  void Put(int index, const std::string& s) override;
  void PutSlot(int index, const TObjectSlot& slot) override;
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override;
  int Add(const std::string& s) override;
  void Exchange(int a, int b) override;
  int IndexOf(std::string_view s) const override;
  int CompareStrings(std::string_view a, std::string_view b) const override;

  // Binary search of a sorted list: true when found; index is where it is or would go.
  virtual bool Find(std::string_view s, int& index) const;
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& compare);
  bool Sorted() const noexcept { return FSorted; }
  void SetSorted(bool v);
  bool CaseSensitive() const noexcept { return FCaseSensitive; }
  void SetCaseSensitive(bool v);
  TDuplicates Duplicates() const noexcept { return FDuplicates; }
  void SetDuplicates(TDuplicates d) noexcept { FDuplicates = d; }
  bool OwnsObjects() const noexcept { return FOwnsObjects; }
  void SetOwnsObjects(bool v) noexcept { FOwnsObjects = v; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  void SetUpdateState(bool updating) override;
  virtual void Changed();
  virtual void Changing();
  void InsertItem(int index, const std::string& s, TObject* obj);

 private:
  struct TItem {
    std::string S;
    TObjectSlot O;
  };
  std::vector<TItem> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
  TDuplicates FDuplicates = dupIgnore;
};

}  // namespace qor
