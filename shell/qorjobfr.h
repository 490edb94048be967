#pragma once
// The job frame: a report script kept with an object of the application, in a memo the user edits,
// saves and runs. The run's messages go to the status line; the closing text follows the last
// of them and names the report files the run wrote. A script is stored code: only an
// administrator edits and saves it (the server holds the same rule); everyone with the right to
// run the job reads and runs it, told first who last changed it and when.

#include <string>

#include "shell/qorgbfr.h"

namespace qor {

class TDataSet;
class TDataSource;
class TQORDBMemo;

class TJobFrame : public TGroupBoxFrame {
  QOR_CLASS(TJobFrame, TGroupBoxFrame)
  using TGroupBoxFrame::TGroupBoxFrame;
  void AfterConstruction() override;

  TQORDBMemo* JobDBMemo = nullptr;
  TAction* RunOneJobAction = nullptr;
  TAction* PostJobAction = nullptr;
  TAction* CanceJobAction = nullptr;
  TDataSource* JobTextDS = nullptr;

  // The dataset the memo shows: the frame's own list of the object's text, or on Oracle the
  // object dataset itself.
  TDataSet* JobText() const;
  // The opened object's dataset ("ObjDM.ObjDS" when the frame was made); nil without one.
  TDataSet* ObjectDataSet() const;

  // "Последнее изменение сценария: <who>, <dd.mm.yyyy hh:nn>." from the text's row (its fields
  // CHANGEDBY and CHANGEDAT); empty when the row names nobody.
  std::string LastChangeText() const;
  // An edited script asks "Сохранить изменения?" before the frame is left: Yes saves it (a save
  // that fails keeps the frame), No drops the edits, Cancel keeps the frame.
  bool CanLeave() override;

  void RunOneJobActionExecute(TObject* Sender);
  void PostJobActionExecute(TObject* Sender);
  void CanceJobActionExecute(TObject* Sender);
  // Every run-log message of the job becomes the frame's status text.
  void OnDalvoMessage(const std::string& Mes);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TDataSource* FObjDS = nullptr;
  // What the frame last wrote to the status line: the root's status text reads back as a blank.
  std::string FStatus;
  void ShowStatus(const std::string& Text);
};

void InitQorJobFrUnit();

}  // namespace qor
