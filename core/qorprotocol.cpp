/*
 * Counts object creations and destructions per class in a file of fixed-size records and turns
 * such a file into a text report. ProtocolStart picks the file name and makes the empty file;
 * after that every count reads the whole file, finds or inserts the class's record and writes
 * everything back, so nothing but the name is held in memory. The records must stay sorted by
 * name, because the search depends on it. The report takes a file name of its own and does not
 * need the order.
 */
#include "core/qorprotocol.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/qormessages.h"
#include "platform/classes/classbuilder.h"
#include "platform/rtl/files.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/dialogs.h"

namespace qor {

std::string ProtocolFileName = "D:\\PROT.PRT";

namespace {

constexpr std::size_t kRecordSize = 68;
constexpr std::size_t kNameField = 60;
// One byte of the field holds the length, so 59 are left for characters.
constexpr std::size_t kMaxName = kNameField - 1;

struct TRec {
  std::string Name;
  std::int32_t Created = 0;
  std::int32_t Destroyed = 0;
};

std::int32_t GetInt(const char* p) {
  std::uint32_t v = 0;
  // Lowest byte first in the file, whatever the machine's own order: 2C 01 00 00 reads as 300. The
  // cast to unsigned char keeps bytes above 7F from spreading their sign bit.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return std::int32_t(v);
}

void PutInt(char* p, std::int32_t value) {
  // Unsigned, so that shifting a negative count is plain bit movement; GetInt reverses it.
  auto v = std::uint32_t(value);
  for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}

// The protocol file often lives in the shared temporary folder: never through a link, only a
// regular file of this user, created owner-only.
bool ProtocolFileExists(const std::string& fileName) {
  struct stat st;
  // lstat looks at the link itself, so even a link to nowhere counts as existing.
  return ::lstat(fileName.c_str(), &st) == 0;
}

void WriteProtocolFile(const std::string& fileName, std::string_view data) {
  WriteFileText(fileName, data, {.FollowLink = false, .OwnFileOnly = true, .CreateMode = 0600});
}

// Whole records only: a cut tail is no record.
std::vector<TRec> ReadRecords(const std::string& fileName, bool own) {
  // The program's own counting file goes through the stricter reader; a report may be made from
  // another file.
  std::string data = own ? ReadOwnFileText(fileName) : ReadFileText(fileName);
  std::vector<TRec> recs;
  // A file of 150 bytes yields the records at 0 and 68, and the remaining 14 bytes are ignored.
  for (std::size_t off = 0; off + kRecordSize <= data.size(); off += kRecordSize) {
    const char* p = data.data() + off;
    // A damaged length byte can say up to 255; without the limit the name would run into the
    // counters and beyond the record.
    std::size_t len = std::min<std::size_t>(static_cast<unsigned char>(p[0]), kMaxName);
    recs.push_back({std::string(p + 1, len), GetInt(p + kNameField), GetInt(p + kNameField + 4)});
  }
  return recs;
}

void WriteRecords(const std::string& fileName, const std::vector<TRec>& recs) {
  // Zero-filled, so the bytes behind a short name are defined.
  std::string data(recs.size() * kRecordSize, '\0');
  for (std::size_t i = 0; i < recs.size(); ++i) {
    char* p = data.data() + i * kRecordSize;
    std::size_t len = std::min(recs[i].Name.size(), kMaxName);
    p[0] = char(len);
    std::memcpy(p + 1, recs[i].Name.data(), len);
    PutInt(p + kNameField, recs[i].Created);
    PutInt(p + kNameField + 4, recs[i].Destroyed);
  }
  WriteProtocolFile(fileName, data);
}

std::string KeyOf(const TObject* Obj) {
  std::string name = Obj ? Obj->ClassName() : std::string();
  // Cut just as the file cuts it. Otherwise a longer class name would never match its stored
  // record and each count would insert another one. Classes that share their first 59 characters
  // share a record.
  if (name.size() > kMaxName) name.resize(kMaxName);
  return name;
}

// Finds the class's record (binary search) or inserts one at its sorted place; true when new.
bool Count(const TObject* Obj, bool creation, std::string& name) {
  name = KeyOf(Obj);
  std::vector<TRec> recs =
      ProtocolFileExists(ProtocolFileName) ? ReadRecords(ProtocolFileName, true) : std::vector<TRec>{};
  auto it = std::lower_bound(recs.begin(), recs.end(), name, [](const TRec& r, const std::string& n) { return r.Name < n; });
  bool added = it == recs.end() || it->Name != name;
  // Inserting may move the vector's storage, so the iterator has to be taken from the result.
  // Inserting at the lower bound keeps the order.
  if (added) it = recs.insert(it, TRec{name, 0, 0});
  (creation ? it->Created : it->Destroyed) += 1;
  WriteRecords(ProtocolFileName, recs);
  return added;
}

std::string Pad6(std::int32_t v) {
  std::string s = std::to_string(v);
  s.resize(6, ' ');
  return s;
}

}  // namespace

void ProtocolStart(bool Reset, TDirType DirType, const std::string& FileName) {
  if (!FileName.empty()) ProtocolFileName = FileName;
  // Taken after a given FileName has replaced the old one, since the folder kinds below keep only
  // this part.
  std::string name = ExtractFileName(ProtocolFileName);
  switch (DirType) {
    case dtTemp:
      ProtocolFileName = IncludeTrailingPathDelimiter(GetTempDir()) + name;
      break;
    case dtExe:
      // No delimiter is added here, so this relies on ProgramDir() ending in one.
      ProtocolFileName = ProgramDir() + name;
      break;
    case dtWork:
      ProtocolFileName = IncludeTrailingPathDelimiter(GetCurrentDir()) + name;
      break;
    case dtDefault:
      break;
  }
  if (Reset || !ProtocolFileExists(ProtocolFileName)) WriteProtocolFile(ProtocolFileName, "");
}

void ProtocolCreate(const TObject* Obj) {
  std::string name;
  Count(Obj, true, name);
}

void ProtocolDestroy(const TObject* Obj) {
  std::string name;
  // A new record means no creation was counted before; the destruction is already in the file when
  // the message appears.
  if (Count(Obj, false, name)) ShowMessage("Уничтожение объекта без его Create. Тип: " + name);
}

void ProtocolReport(const std::string& ProtocolFile, const std::string& TextFileName) {
  auto* items = New<TProtRecItems>();
  // Reading or writing may throw; the list is a raw pointer, so it is freed on that path too
  // before the exception goes on.
  try {
    for (const TRec& r : ReadRecords(ProtocolFile, false)) {
      auto* item = static_cast<TProtRecItem*>(items->Add());
      item->Name = r.Name;
      item->Created = r.Created;
      item->Destroyed = r.Destroyed;
    }
    int differ = 0;
    for (int i = 0; i < items->Count(); ++i) differ += items->Items(i)->Created != items->Items(i)->Destroyed;
    std::string head = "Всего классов: " + std::to_string(items->Count()) +
                       ". Из них не совпададает Create/Destroy: " + std::to_string(differ);
    std::string text = head + "\n" + std::string(Length(head), '-') + "\n";
    // With any mismatch the rows get a "|" column: 5 created and 3 destroyed starts with "*|", a
    // balanced class with " |".
    const char* sep = differ ? "|" : " ";
    for (int i = 0; i < items->Count(); ++i) {
      TProtRecItem* r = items->Items(i);
      text += r->Created != r->Destroyed ? "*" : " ";
      text += sep;
      text += Pad6(r->Created) + " " + Pad6(r->Destroyed) + " " + r->Name + "\n";
    }
    WriteFileText(TextFileName, text);
  } catch (...) {
    items->Free();
    throw;
  }
  items->Free();
}

void InitQorProtocolUnit() {
  static bool classesDefined = false;
  if (classesDefined) return;
  classesDefined = true;
  DefineClass<TProtRecItem>();
  DefineClass<TProtRecItems>();
}

}  // namespace qor
