#pragma once
// Steps: non-visual components that stored forms nest inside each other and that the application
// runs with a list of typed arguments. A run decides whether the step accepts (its own test, a
// guarding action, script events), runs the nested steps whose selector matches the running
// result, then does the step's own work. 0 goes on, a negative value unwinds, a positive one stops.
// The typed records carry the arguments; TYA is their list.

#include <cstdint>
#include <span>
#include <string>

#include "core/qorclasses.h"
#include "core/qorco.h"
#include "platform/classes/component.h"
#include "platform/rtl/tvarrec.h"
#include "platform/rtl/variant.h"

namespace qor {

class TAction;
class TField;
class TY;
class TYA;

// function (Sender: TY; Args: TYA; Res: LongInt): LongInt of object
struct TYNotifyEvent : TEvent<std::int32_t(TY*, TYA*, std::int32_t)> {
  using TEvent::TEvent;
};
// procedure (Sender: TObject; var Accept: Boolean) of object
struct TAcceptEvent : TEvent<void(TObject*, bool&)> {
  using TEvent::TEvent;
};

// ---------------------------------------------------------------------------------------------
// Typed records.

class TYR : public TCoPersistent {
  QOR_CLASS(TYR, TCoPersistent)
  TYR() = default;
  // The record that holds the value (a reference answers the one it points to).
  virtual TYR* Resolve() { return this; }
  virtual double GetAsFloat();
  virtual Variant GetAsVariant();
  virtual void AssignToField(TField* Field);
  virtual bool IsEqual(TObject* Obj);
  virtual bool IsEqualField(TField* Field);
  // A field is put into edit mode and receives AssignToField.
  void AssignTo(TPersistent* Dest) override;
};

class tyrBoolean : public TYR {
  QOR_CLASS(tyrBoolean, TYR)
  explicit tyrBoolean(bool AValue = false) : Value(AValue) {}
  void AssignToField(TField* Field) override;
  bool IsEqualField(TField* Field) override;
  bool GetValue() const { return Value; }
  bool Value;
};

class tyrChar : public TYR {
  QOR_CLASS(tyrChar, TYR)
  explicit tyrChar(char AValue = 0) : Value(AValue) {}
  char GetValue() const { return Value; }
  char Value;
};

class tyrClass : public TYR {
  QOR_CLASS(tyrClass, TYR)
  explicit tyrClass(TClass AValue = nullptr) : Value(AValue) {}
  TClass Value;
};

class tyrDateTime : public TYR {
  QOR_CLASS(tyrDateTime, TYR)
  explicit tyrDateTime(double AValue = 0) : Value(AValue) {}
  double GetAsFloat() override { return Value; }
  Variant GetAsVariant() override { return Variant::FromDateTime(Value); }
  void AssignToField(TField* Field) override;
  bool IsEqualField(TField* Field) override;
  double GetValue() const { return Value; }
  void SetValue(double V) { Value = V; }
  double Value;
};

class tyrFloat : public TYR {
  QOR_CLASS(tyrFloat, TYR)
  explicit tyrFloat(double AValue = 0) : Value(AValue) {}
  double GetAsFloat() override { return Value; }
  Variant GetAsVariant() override { return Variant(Value); }
  void AssignToField(TField* Field) override;
  bool IsEqualField(TField* Field) override;
  double GetValue() const { return Value; }
  void SetValue(double V) { Value = V; }
  double Value;
};

class tyrInteger : public TYR {
  QOR_CLASS(tyrInteger, TYR)
  explicit tyrInteger(std::int32_t AValue = 0) : Value(AValue) {}
  double GetAsFloat() override { return Value; }
  Variant GetAsVariant() override { return Variant(Value); }
  void AssignToField(TField* Field) override;
  bool IsEqualField(TField* Field) override;
  std::int32_t GetValue() const { return Value; }
  std::int32_t Value;
};

class tyrInt64 : public TYR {
  QOR_CLASS(tyrInt64, TYR)
  explicit tyrInt64(std::int64_t AValue = 0) : Value(AValue) {}
  double GetAsFloat() override { return double(Value); }
  Variant GetAsVariant() override { return Variant(Value); }
  void AssignToField(TField* Field) override;
  bool IsEqualField(TField* Field) override;
  std::int64_t GetValue() const { return Value; }
  std::int64_t Value;
};

// Forgets its object when the object is freed.
class tyrObject : public TYR {
  QOR_CLASS(tyrObject, TYR)
  explicit tyrObject(TObject* AValue = nullptr) : FValue(AValue) {}
  TObject* Value() const { return static_cast<TObject*>(FValue.Get()); }
  double GetAsFloat() override;
  Variant GetAsVariant() override;
  void AssignToField(TField* Field) override;

 private:
  TWeakRef FValue;
};

class tyrPointer : public TYR {
  QOR_CLASS(tyrPointer, TYR)
  explicit tyrPointer(const void* AValue = nullptr) : Value(AValue) {}
  const void* Value;
};

// Points at a record held elsewhere (never owned, never freed through the reference).
class tyrRef : public TYR {
  QOR_CLASS(tyrRef, TYR)
  explicit tyrRef(TYR* AValue = nullptr) : Value(AValue) {}
  TYR* Resolve() override { return Value ? Value->Resolve() : this; }
  TYR* Value;
};

class tyrString : public TYR {
  QOR_CLASS(tyrString, TYR)
  explicit tyrString(std::string AValue = {}) : Value(std::move(AValue)) {}
  double GetAsFloat() override;
  Variant GetAsVariant() override { return Variant(Value); }
  void AssignToField(TField* Field) override;
  bool IsEqualField(TField* Field) override;
  const std::string& GetValue() const { return Value; }
  void SetValue(const std::string& V) { Value = V; }
  std::string Value;
};

class tyrVariant : public TYR {
  QOR_CLASS(tyrVariant, TYR)
  explicit tyrVariant(const Variant& AValue = Variant()) : Value(AValue) {}
  double GetAsFloat() override { return Value.AsDouble(); }
  Variant GetAsVariant() override { return Value; }
  void AssignToField(TField* Field) override;
  bool IsEqualField(TField* Field) override;
  Variant GetValue() const { return Value; }
  Variant Value;
};

// ---------------------------------------------------------------------------------------------
// The argument list: owns its records.

class TYA : public TObjList {
  QOR_CLASS(TYA, TObjList)
  explicit TYA(TObject* AOwner = nullptr) : FOwner(AOwner) {}
  // One record per element; an unsupported kind raises "Параметр #%d не поодерживается" with the
  // kind's code.
  TYA(TObject* AOwner, std::span<const TVarRec> Args);
  TYA(TObject* AOwner, std::initializer_list<TVarRec> Args)
      : TYA(AOwner, std::span<const TVarRec>(Args.begin(), Args.size())) {}

  TObject* ListOwner() const noexcept { return FOwner; }
  int Add(TYR* Rec) { return TObjList::Add(Rec); }
  void AddVariant(const Variant& V);
  void AddVarRec(const TVarRec& Element);
  // The record at Index resolved; a negative index counts from the end; nil when absent.
  TYR* GetArg(int Index) const;
  TYR* LastArg() const { return GetArg(-1); }
  // Takes the last record out (not freed) and answers it resolved; nil for an empty list.
  TYR* PopArg();
  // Pops and frees the list's own last N records.
  void DropArgs(int N);
  void ReplaceArgs(TYR* Rec, int N);
  void ReplaceArgsVariant(int N, const Variant& V);
  void ReplaceArgsVarRec(const TVarRec& Element, int N);

  // The record a tagged element becomes.
  static TYR* MakeRecord(const TVarRec& Element);

 private:
  TObject* FOwner;
};

// The argument list prepared for the next object root; the root takes it over.
extern TYA* NextRootArgs;
// Frees a list still waiting there and puts Args in its place.
void SetNextRootArgs(TYA* Args);

// ---------------------------------------------------------------------------------------------
// The step.

class TY : public TComponent {
  QOR_CLASS(TY, TComponent)
  explicit TY(TComponent* AOwner) : TComponent(AOwner) {}

  TYNotifyEvent AfterIt;
  TYNotifyEvent BeforeIt;
  TAcceptEvent OnAccept;
  std::int32_t OnResult = 0;
  TYNotifyEvent OnScanIt;

  TAction* AcceptAction() const noexcept { return FAcceptAction; }
  void SetAcceptAction(TAction* Value);

  virtual std::int32_t RunChild(TYA* Args, std::int32_t Res, TY* Child);
  virtual std::int32_t DoAfterIt(TYA* Args);
  virtual std::int32_t AcceptIt(TYA* Args);
  virtual std::int32_t ScanIt(TYA* Args, std::int32_t Res);

  // Accept, scan, unwind one level, after. A general exception is shown as "Ошибка выполнения:"
  // and gives 1.
  std::int32_t RunIt(TYA* Args);
  // RunIt, then Args is freed (also when an exception passes).
  std::int32_t RunAndFreeArgs(TYA* Args);

  void SetName(const std::string& NewName) override;
  // A step read inside another object becomes owned by it.
  void SetParentComponent(TComponent* Value) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TAction* FAcceptAction = nullptr;
};

// The first step of Owner named Name exactly: runs it with Args (-1 when none), lets the
// application process its messages, frees Args in every case.
std::int32_t RunNamedStep(TComponent* Owner, const std::string& Name, TYA* Args);
// The first step of Owner named Name, letter case ignored; nil when none.
TY* FindStep(TComponent* Owner, const std::string& Name);

// Unit start-up: the event types, the classes for streaming and scripts.
void InitQorTyUnit();
// Frees a root argument list still waiting.
void DoneQorTyUnit();

}  // namespace qor
