#pragma once
// Datasets, links and event handlers the dataset tests drive.

#include <functional>
#include <string>
#include <vector>

#include "platform/db/db.h"
#include "platform/db/memds.h"
#include "platform/db/params.h"
#include "tests/testing/handlers.h"

namespace qor::test {

// An in-memory dataset that writes every step it takes into a journal.
class TJournalDataSet : public TMemDataSet {
  QOR_CLASS(TJournalDataSet, TMemDataSet)
  explicit TJournalDataSet(TComponent* AOwner) : TMemDataSet(AOwner) {}
  std::vector<std::string> Journal;
  // When set, the row's own write fails with it, as a server's refusal of the row would.
  std::function<void()> RefuseWrite;

 protected:
#define QOR_LOG_STEP(Step) \
  void Step() override {   \
    Journal.push_back(#Step); \
    TMemDataSet::Step();   \
  }
  QOR_LOG_STEP(DoBeforeOpen)
  QOR_LOG_STEP(DoAfterOpen)
  QOR_LOG_STEP(DoBeforeClose)
  QOR_LOG_STEP(DoAfterClose)
  QOR_LOG_STEP(DoBeforeInsert)
  QOR_LOG_STEP(DoAfterInsert)
  QOR_LOG_STEP(DoBeforeEdit)
  QOR_LOG_STEP(DoAfterEdit)
  QOR_LOG_STEP(DoBeforePost)
  QOR_LOG_STEP(DoAfterPost)
  QOR_LOG_STEP(DoBeforeCancel)
  QOR_LOG_STEP(DoAfterCancel)
  QOR_LOG_STEP(DoBeforeDelete)
  QOR_LOG_STEP(DoAfterDelete)
  QOR_LOG_STEP(DoBeforeScroll)
  QOR_LOG_STEP(DoAfterScroll)
  QOR_LOG_STEP(DoOnNewRecord)
  QOR_LOG_STEP(InternalOpen)
  QOR_LOG_STEP(InternalClose)
  QOR_LOG_STEP(InternalDelete)
#undef QOR_LOG_STEP
  void InternalPost() override {
    Journal.push_back("InternalPost");
    if (RefuseWrite) RefuseWrite();
    TMemDataSet::InternalPost();
  }
};

// A data link that writes what it hears into a journal.
class TJournalLink : public TDataLink {
  QOR_CLASS(TJournalLink, TDataLink)
  std::vector<std::string> Journal;

 protected:
  void ActiveChanged() override { Journal.push_back(Active() ? "Active" : "Inactive"); }
  void DataSetChanged() override { Journal.push_back("DataSetChanged"); }
  void DataSetScrolled(int Distance) override { Journal.push_back("Scrolled " + std::to_string(Distance)); }
  void RecordChanged(TField* Field) override {
    Journal.push_back("RecordChanged " + (Field ? Field->FieldName() : std::string("nil")));
  }
  void EditingChanged() override { Journal.push_back(Editing() ? "Editing" : "NotEditing"); }
  void LayoutChanged() override { Journal.push_back("LayoutChanged"); }
};

// A dataset of ID (integer), NAME (text of 30), AMOUNT (float) and DAY (date) with n records:
// ID i, NAME "Имя i", AMOUNT i * 1.5, DAY 01.01.2024 + i.
TMemDataSet* MakePeople(TComponent* owner, int n, TMemDataSet* ds = nullptr);

}  // namespace qor::test
