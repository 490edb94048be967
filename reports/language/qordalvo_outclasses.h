#pragma once
// The list of built reports (every output file a run produced) and the input parameters a script
// declares for the shell that hosts it.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/classes/collections.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_types.h"

namespace qor {

class TStringList;

enum TRepExistType : std::uint8_t { retExist, retTryDel, retDel };

class TReport : public TCollectionItem {
  QOR_CLASS(TReport, TCollectionItem)
  explicit TReport(TCollection* Collection);
  ~TReport() override;
  void Assign(TPersistent* Source) override;
  // Deletes every file, then the companion folder; false when something remained.
  bool DeleteFiles();

  // File names, the folder and the title leave the report engine: UTF-8.
  TStringList* Files;  // the report file first, then its further files
  std::string Folder;
  std::string Title;
  bool Opened = false;
  bool Shown = true;
  TRepType OutputType = rtNone;
  TRepExistType State = retExist;
};

class TReports : public TCollection {
  QOR_CLASS(TReports, TCollection)
  TReports() : TCollection(TReport::StaticClass()) {}
  void Assign(TPersistent* Source) override;

  // nullptr for an index outside the list.
  TReport* GetItem(int index) const {
    return index >= 0 && index < Count() ? static_cast<TReport*>(Items(index)) : nullptr;
  }
  TReport* AddItem(std::string_view file, std::string_view folder, std::string_view title, bool shown,
                   TRepType outputType);
  void SetLastDir(std::string_view folder);
  void AddFileToLast(std::string_view file);
  TReport* Last() const { return Count() ? GetItem(Count() - 1) : nullptr; }
  bool DeleteAll();
  // The n-th (from 0) report whose shown flag is set, nullptr when none.
  TReport* OpenableAt(int n) const;
  // The current shown report's index (made current when it was not shown), -1 when none is shown.
  int CurrentOpenable();
  // The first file and output type of the current shown report; empty and rtNone when none.
  void CurrentFile(std::string& file, TRepType& outputType);

  int CurrentIndex = 0;  // -1: none
};

// The number of the report being built: count + 1 (1 without a list).
int NextReportNum(const TReports* reports);
// Makes the list when missing, then appends the report.
TReport* AddReport(TReports*& reports, std::string_view file, std::string_view folder,
                   std::string_view title, bool shown, TRepType outputType);
inline TReport* LastReport(const TReports* reports) { return reports ? reports->Last() : nullptr; }

class TInputParam : public TCollectionItem {
  QOR_CLASS(TInputParam, TCollectionItem)
  explicit TInputParam(TCollection* Collection) : TCollectionItem(Collection) {}
  // The value of the item with that code in Value ("code=value|...", "^" escaping), or def.
  DStr SubValue(DView code, DView def) const;

  DStr Name;
  DStr Value;
};

class TInputParams : public TCollection {
  QOR_CLASS(TInputParams, TCollection)
  TInputParams() : TCollection(TInputParam::StaticClass()) {}
  TInputParam* GetItem(int index) const { return static_cast<TInputParam*>(Items(index)); }
  TInputParam* AddParam(DView name, DView value);
};

void InitDalvoOutClassesUnit();

}  // namespace qor
