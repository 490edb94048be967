/*
 * Implements a list of lines with attached objects: the abstract TStrings builds editing,
 * searching, text forms and streaming on a few virtual primitives, and TStringList stores the
 * lines in a vector. Loading, assigning and parsing clear the list and then go through Add, so a
 * descendant's rules for order and duplicates still apply. Bulk edits are bracketed by BeginUpdate
 * and EndUpdate; they share a nesting count, and failure paths must also leave it balanced or
 * OnChange stays silent. In a sorted TStringList, Find, IndexOf and Add rely on FList being
 * ordered by CompareStrings, so positional inserts are refused and a changed comparison sorts
 * again.
 */
#include "platform/classes/strings.h"

#include "platform/classes/filer.h"

#include <algorithm>

#include "platform/classes/streams.h"
#include "platform/rtl/ustrings.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
// TStrings

void TStrings::IndexError(int index) const {
  throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

TObjectSlot TStrings::GetSlot(int) const { return {}; }

// Copies and moves below carry the slot's object only while it is the one stored: a gone one
// becomes nil, never a dangling pointer or whatever took its address.
void TStrings::Put(int index, const std::string& s) {
  // The object must be read before Delete, which removes the line together with its slot.
  // InsertObject then stores it again beside the new text.
  TObject* obj = HeldObject(index);
  BeginUpdate();
  try {
    Delete(index);
    InsertObject(index, s, obj);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::PutSlot(int, const TObjectSlot&) {}

int TStrings::Add(const std::string& s) {
  int i = GetCount();
  Insert(i, s);
  return i;
}

int TStrings::AddObject(const std::string& s, TObject* obj) {
  // Uses the index Add returns, not the old count: a sorted list may place the line in the middle,
  // or return the index of an existing equal line, whose object is then replaced.
  int i = Add(s);
  PutObject(i, obj);
  return i;
}

void TStrings::InsertObject(int index, const std::string& s, TObject* obj) {
  Insert(index, s);
  PutObject(index, obj);
}

void TStrings::AddStrings(const TStrings* other) {
  if (!other) return;
  BeginUpdate();
  try {
    for (int i = 0; i < other->GetCount(); ++i) AddObject(other->Get(i), other->HeldObject(i));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Exchange(int a, int b) {
  BeginUpdate();
  try {
    // Both lines and both objects are read before the first write, because Put(a) overwrites what
    // b needs. Put keeps the object already at the index, so PutObject has to follow it.
    std::string sa = Get(a), sb = Get(b);
    TObject* oa = HeldObject(a);
    TObject* ob = HeldObject(b);
    Put(a, sb);
    PutObject(a, ob);
    Put(b, sa);
    PutObject(b, oa);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  BeginUpdate();
  try {
    std::string s = Get(curIndex);
    TObject* o = HeldObject(curIndex);
    Delete(curIndex);
    // newIndex counts positions after the removal. Moving index 0 to 2 in A, B, C leaves B, C and
    // then inserts at 2, giving B, C, A.
    InsertObject(newIndex, s, o);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

int TStrings::CompareStrings(std::string_view a, std::string_view b) const { return CompareText(a, b); }

int TStrings::IndexOf(std::string_view s) const {
  for (int i = 0; i < GetCount(); ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

int TStrings::IndexOfName(std::string_view name) const {
  for (int i = 0; i < GetCount(); ++i) {
    std::string line = Get(i);
    std::size_t p = line.find(FNameValueSeparator);
    // The name ends at the first separator, so with '=' the line "a=b=c" has the name "a" and the
    // value "b=c". Lines without a separator are passed over, and letter case follows the list's
    // own CompareStrings.
    if (p != std::string::npos && CompareStrings(std::string_view(line).substr(0, p), name) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(const TObject* obj) const {
  const TObjectSlot named = TObjectSlot::Named(obj);
  for (int i = 0; i < GetCount(); ++i)
    if (named.Names(GetSlot(i))) return i;
  return -1;
}

std::string TStrings::GetText() const {
  std::string r;
  for (int i = 0; i < GetCount(); ++i) {
    r += Get(i);
    // The last line gets a break too. SetText treats a break as the end of a line, so this adds no
    // empty line when the text is read back.
    r += FLineBreak;
  }
  return r;
}

void TStrings::SetText(std::string_view text) {
  BeginUpdate();
  try {
    Clear();
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t j = i;
      while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
      // A line is added for each break, and for a final piece without one. "a\n\nb" gives "a", ""
      // and "b", while "a\n" gives just "a" because the loop ends once i reaches the size.
      Add(std::string(text.substr(i, j - i)));
      if (j < text.size() && text[j] == '\r') ++j;
      if (j < text.size() && text[j] == '\n') ++j;
      i = j;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TStrings::DelimitedText() const {
  int n = GetCount();
  // A single empty line would otherwise produce an empty text, which SetDelimitedText reads as no
  // lines. Two empty lines need no such care: with ',' they give ",", which reads back as two.
  if (n == 1 && Get(0).empty()) return std::string(2, FQuoteChar);
  std::string r;
  for (int i = 0; i < n; ++i) {
    std::string s = Get(i);
    bool quote = false;
    // Read as unsigned so that UTF-8 bytes from 0x80 up are not negative and do not pass for
    // blanks in the comparison with ' '.
    for (unsigned char c : s)
      if ((!FStrictDelimiter && c <= ' ') || c == static_cast<unsigned char>(FQuoteChar) ||
          c == static_cast<unsigned char>(FDelimiter)) {
        quote = true;
        break;
      }
    if (quote) {
      std::string q(1, FQuoteChar);
      for (char c : s) {
        q += c;
        // A quote inside the item is doubled, so that the reader can tell it from the closing one:
        // a"b becomes "a""b".
        if (c == FQuoteChar) q += c;
      }
      q += FQuoteChar;
      s = std::move(q);
    }
    if (i) r += FDelimiter;
    r += s;
  }
  return r;
}

void TStrings::SetDelimitedText(std::string_view text) {
  auto blank = [this](std::size_t i, std::string_view t) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    return !FStrictDelimiter && c >= 1 && c <= ' ';
  };
  BeginUpdate();
  try {
    Clear();
    std::size_t p = 0, n = text.size();
    while (p < n && blank(p, text)) ++p;
    while (p < n) {
      std::string s;
      if (text[p] == FQuoteChar) {
        ++p;
        while (p < n) {
          if (text[p] == FQuoteChar) {
            // Two quotes in a row stand for one quote character in the item, and a single one
            // closes it. An item whose closing quote is absent runs to the end of the text.
            if (p + 1 < n && text[p + 1] == FQuoteChar) {
              s += FQuoteChar;
              p += 2;
              continue;
            }
            ++p;
            break;
          }
          s += text[p++];
        }
      } else {
        std::size_t start = p;
        while (p < n && text[p] != FDelimiter &&
               (FStrictDelimiter || static_cast<unsigned char>(text[p]) > ' '))
          ++p;
        s = std::string(text.substr(start, p - start));
      }
      Add(s);
      while (p < n && blank(p, text)) ++p;
      if (p < n && text[p] == FDelimiter) {
        // A delimiter at the very end announces one more, empty item. For "a," the loop would stop
        // after "a", so the second item is added here.
        if (p + 1 == n) Add(std::string());
        ++p;
        while (p < n && blank(p, text)) ++p;
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TStrings::CommaText() const {
  TStrings* self = const_cast<TStrings*>(this);
  char d = FDelimiter, q = FQuoteChar;
  bool strict = FStrictDelimiter;
  self->FDelimiter = ',';
  self->FQuoteChar = '"';
  self->FStrictDelimiter = false;
  std::string r = DelimitedText();
  self->FDelimiter = d;
  self->FQuoteChar = q;
  self->FStrictDelimiter = strict;
  return r;
}

void TStrings::SetCommaText(std::string_view text) {
  char d = FDelimiter, q = FQuoteChar;
  bool strict = FStrictDelimiter;
  FDelimiter = ',';
  FQuoteChar = '"';
  FStrictDelimiter = false;
  try {
    // The list's own delimiter, quote and strict settings are replaced just for this call. They
    // are put back on both paths, since parsing can throw, for instance when Add refuses a
    // duplicate.
    SetDelimitedText(text);
  } catch (...) {
    FDelimiter = d;
    FQuoteChar = q;
    FStrictDelimiter = strict;
    throw;
  }
  FDelimiter = d;
  FQuoteChar = q;
  FStrictDelimiter = strict;
}

std::string TStrings::Names(int index) const {
  std::string line = Get(index);
  std::size_t p = line.find(FNameValueSeparator);
  return p == std::string::npos ? std::string() : line.substr(0, p);
}

std::string TStrings::ValueFromIndex(int index) const {
  std::string line = Get(index);
  std::size_t p = line.find(FNameValueSeparator);
  return p == std::string::npos ? std::string() : line.substr(p + 1);
}

std::string TStrings::Values(std::string_view name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStrings::SetValue(std::string_view name, const std::string& value) {
  int i = IndexOfName(name);
  std::string line = std::string(name) + FNameValueSeparator + value;
  if (!value.empty()) {
    if (i < 0) Add(line);
    else Put(i, line);
  } else if (i >= 0) {
    Delete(i);
  }
}

void TStrings::BeginUpdate() {
  if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  // The count drops before SetUpdateState runs, so Changed sees zero and can call OnChange once
  // for the whole batch. A call without a matching BeginUpdate does nothing.
  if (FUpdateCount > 0 && --FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::Assign(TPersistent* Source) {
  auto* src = Cast<TStrings>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  // Assigning a list to itself must stop here, as Clear below would empty the source before it is
  // copied.
  if (src == this) return;
  BeginUpdate();
  try {
    Clear();
    FLineBreak = src->FLineBreak;
    FDelimiter = src->FDelimiter;
    FQuoteChar = src->FQuoteChar;
    FNameValueSeparator = src->FNameValueSeparator;
    FStrictDelimiter = src->FStrictDelimiter;
    // AddStrings goes through this list's AddObject, so its own sorting and duplicates rule decide
    // what is kept. Those two settings are not copied from the source.
    AddStrings(src);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

bool TStrings::Equals(const TStrings* other) const {
  if (!other || other->GetCount() != GetCount()) return false;
  // Lines are compared exactly, including letter case, whatever CompareStrings does. Attached
  // objects play no part.
  for (int i = 0; i < GetCount(); ++i)
    if (Get(i) != other->Get(i)) return false;
  return true;
}

void TStrings::LoadFromStream(TStream* stream) {
  if (!stream) throw EStreamError("LoadFromStream: nil stream");
  // Reads from the current position to the end, not from the start of the stream. The view below
  // must not outlive data, which holds the bytes.
  std::string data = stream->ReadString(stream->Size() - stream->Position());
  std::string_view text = data;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  SetText(text);
}

void TStrings::SaveToStream(TStream* stream) const {
  if (!stream) throw EStreamError("SaveToStream: nil stream");
  stream->WriteString(GetText());
}

void TStrings::LoadFromFile(const std::string& fileName) {
  TAutoFree<TFileStream> f(New<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite));
  LoadFromStream(f.get());
}

void TStrings::SaveToFile(const std::string& fileName) const {
  TAutoFree<TFileStream> f(New<TFileStream>(fileName, fmCreate));
  SaveToStream(f.get());
}

// ---------------------------------------------------------------------------------------------
// TStringList

TStringList::~TStringList() {
  // Freed without Free: owned objects still go.
  if (FOwnsObjects)
    for (auto& item : FList)
      if (TObject* o = std::exchange(item.O, {}).Held()) {
        try {
          o->Free();
        } catch (...) {
          delete o;
        }
      }
}

void TStringList::BeforeDestruction() {
  TStrings::BeforeDestruction();
  // The events are dropped first, so that Clear does not call handlers with a list that is being
  // destroyed.
  OnChange = TNotifyEvent();
  OnChanging = TNotifyEvent();
  Clear();
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange.Assigned()) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging.Assigned()) OnChanging(this);
}

void TStringList::SetUpdateState(bool updating) {
  if (updating) Changing();
  else Changed();
}

std::string TStringList::Get(int index) const {
  if (index < 0 || index >= GetCount()) IndexError(index);
  return FList[std::size_t(index)].S;
}

TObjectSlot TStringList::GetSlot(int index) const {
  if (index < 0 || index >= GetCount()) IndexError(index);
  return FList[std::size_t(index)].O;
}

void TStringList::Put(int index, const std::string& s) {
  // New text could belong at another position and would break the order Find depends on. Otherwise
  // the text is changed in place, which leaves the slot untouched.
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  if (index < 0 || index >= GetCount()) IndexError(index);
  Changing();
  FList[std::size_t(index)].S = s;
  Changed();
}

// Allowed on a sorted list too, since objects do not affect the order. The object that was in the
// slot is not freed here, even when FOwnsObjects is set.
void TStringList::PutSlot(int index, const TObjectSlot& slot) {
  if (index < 0 || index >= GetCount()) IndexError(index);
  Changing();
  FList[std::size_t(index)].O = slot;
  Changed();
}

// Checks neither the range nor FSorted: the caller must pass an index from 0 to the count. Add
// needs this path, because Insert refuses a sorted list.
void TStringList::InsertItem(int index, const std::string& s, TObject* obj) {
  Changing();
  FList.insert(FList.begin() + index, TItem{s, TObjectSlot::Of(obj)});
  Changed();
}

void TStringList::Insert(int index, const std::string& s) {
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  if (index < 0 || index > GetCount()) IndexError(index);
  InsertItem(index, s, nullptr);
}

int TStringList::Add(const std::string& s) {
  int index = GetCount();
  if (FSorted) {
    // Find leaves the insertion position in index even when it returns false: adding "b" to "a",
    // "c" yields 1. Duplicates are looked for only in a sorted list; an unsorted one appends
    // whatever FDuplicates says.
    if (Find(s, index)) {
      if (FDuplicates == dupIgnore) return index;
      if (FDuplicates == dupError) throw EStringListError("String list does not allow duplicates");
    }
  }
  InsertItem(index, s, nullptr);
  return index;
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= GetCount()) IndexError(index);
  Changing();
  // An owned object freed while the list held it (by a script, by native code) is not freed again.
  TObject* obj = FList[std::size_t(index)].O.Held();
  // The line leaves the list before its object is freed, so code run by the object's destruction
  // no longer finds it here.
  FList.erase(FList.begin() + index);
  if (FOwnsObjects && obj) obj->Free();
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  Changing();
  std::vector<TItem> old;
  // The items move to a local vector first, so the list is already empty while owned objects are
  // being freed.
  old.swap(FList);
  if (FOwnsObjects)
    for (auto& item : old)
      if (TObject* obj = item.O.Held()) obj->Free();
  Changed();
}

void TStringList::Exchange(int a, int b) {
  if (a < 0 || a >= GetCount()) IndexError(a);
  if (b < 0 || b >= GetCount()) IndexError(b);
  Changing();
  std::swap(FList[std::size_t(a)], FList[std::size_t(b)]);
  Changed();
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  return FCaseSensitive ? CompareStr(a, b) : CompareText(a, b);
}

int TStringList::IndexOf(std::string_view s) const {
  if (!FSorted) return TStrings::IndexOf(s);
  int index;
  return Find(s, index) ? index : -1;
}

// Requires the list to be ordered by CompareStrings. With dupAccept the search goes on to the left
// after a match and ends at the first equal line: for "b" in "a", "b", "b", "c" it returns 1. In
// the other modes it stops at the match it hits.
bool TStringList::Find(std::string_view s, int& index) const {
  int lo = 0, hi = GetCount() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = CompareStrings(FList[std::size_t(mid)].S, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (FDuplicates != dupAccept) lo = mid;  // the first equal one
      }
    }
  }
  index = lo;
  return found;
}

void TStringList::Sort() {
  CustomSort([](TStringList* l, int a, int b) {
    return l->CompareStrings(l->FList[std::size_t(a)].S, l->FList[std::size_t(b)].S);
  });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
  if (GetCount() < 2) return;
  Changing();
  // Sort positions, then rebuild: the comparison reads the list by index.
  std::vector<int> order(FList.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  // Only positions are sorted here, so the indexes given to compare stay valid throughout. C, A, B
  // gives the order 1, 2, 0, and lines that compare equal keep their relative order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(this, a, b) < 0; });
  std::vector<TItem> sorted;
  sorted.reserve(FList.size());
  for (int i : order) sorted.push_back(std::move(FList[std::size_t(i)]));
  FList.swap(sorted);
  Changed();
}

void TStringList::SetSorted(bool v) {
  if (FSorted == v) return;
  // Sorting comes before the flag is set, so FSorted is not true over lines still out of order.
  // Switching it off leaves the lines as they are.
  if (v) Sort();
  FSorted = v;
}

void TStringList::SetCaseSensitive(bool v) {
  if (FCaseSensitive == v) return;
  FCaseSensitive = v;
  // The order depends on the comparison that has just changed, so binary searches would miss lines
  // without a new sort. Lines that become equal are kept.
  if (FSorted) Sort();
}

void TStrings::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  Filer->DefineProperty(
      "Strings",
      [this](TReader* r) {
        r->ReadListBegin();
        BeginUpdate();
        try {
          // The stored lines replace the present ones and go through Add, so a sorted list places
          // them by its own order.
          Clear();
          while (!r->EndOfList()) Add(r->ReadString());
        } catch (...) {
          EndUpdate();
          throw;
        }
        EndUpdate();
        r->ReadListEnd();
      },
      [this](TWriter* w) {
        w->WriteListBegin();
        // Just the texts are written; the attached objects are not stored.
        for (int i = 0; i < Count(); ++i) w->WriteString(Get(i));
        w->WriteListEnd();
      },
      Count() > 0);
}

}  // namespace qor
