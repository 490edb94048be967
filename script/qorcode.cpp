#include "script/qorcode.h"

#include "platform/classes/classbuilder.h"
#include "script/qorcodew.h"

namespace qor {

TI::TI(TCollection* ACollection) : TCollectionItem(ACollection) {
  if (auto* code = Cast<TICode>(ACollection)) Line = code->Line;
}

std::string TI::GetDisplayName() const { return std::to_string(Line) + "." + std::to_string(Index()); }

void TLabelItem::Define() {
  auto* list = static_cast<TLabelList*>(Collection());
  Place = list && list->Code ? list->Code->Count() : 0;
  Exists = true;
}

TLabelItem* TLabelList::Add() { return New<TLabelItem>(this); }

bool TLabelList::Check() const {
  for (int i = 0; i < Count(); ++i)
    if (!Items(i)->Consistent()) return false;
  return true;
}

tiJump::tiJump(TCollection* ACollection, TLabelItem* ALabel) : TI(ACollection), LabelItem(ALabel) { IsJump = true; }

std::int32_t tiJump::Place() const { return LabelItem && LabelItem->Consistent() ? LabelItem->Place : -1; }

TICode::TICode(TComponent* AOwner) : TCollection(TI::StaticClass()), FOwner(AOwner) {
  FLabels = New<TLabelList>();
  FLabels->Code = this;
}

TICode::~TICode() {
  // The items go first (the collection's own teardown), the labels after them.
  if (FLabels) std::exchange(FLabels, nullptr)->Free();
}

TPersistent* TICode::GetOwner() const { return FOwner; }

void TICode::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  TCollection::Notify(Item, Action);
  FRunValid = false;
}

void TICode::Prepare() {
  FRun.clear();
  FRun.reserve(std::size_t(Count()));
  for (int i = 0; i < Count(); ++i) FRun.push_back(Items(i));
  FRunValid = true;
}

std::int32_t TICode::Execute(TStackFrame* S) {
  if (!FRunValid) Prepare();
  TI* const* code = FRun.data();
  const std::int32_t n = std::int32_t(FRun.size());
  std::int32_t P = 0;
  try {
    while (P < n) {
      TI* I = code[P];
      switch (I->Kind) {
        case TIKind::Value: static_cast<tiValue*>(I)->tiValue::Execute(S); ++P; continue;
        case TIKind::Self: static_cast<tiSelf*>(I)->tiSelf::Execute(S); ++P; continue;
        case TIKind::Pop: static_cast<tiPop*>(I)->tiPop::Execute(S); ++P; continue;
        case TIKind::One: {
          auto* o = static_cast<tiOne*>(I);
          if (!(o->Fast != TFastOp::None && S->Top > 0 && FastOne(o->Fast, S->Data[S->Top - 1]))) o->Execute(S);
          ++P;
          continue;
        }
        case TIKind::Two: {
          // Integer arithmetic stays here; everything else goes through the routine.
          auto* t = static_cast<tiTwo*>(I);
          if (t->Fast != TFastOp::None && S->Top > 1 && FastTwo(t->Fast, S->Data[S->Top - 2], S->Data[S->Top - 1]))
            --S->Top;
          else
            t->Execute(S);
          ++P;
          continue;
        }
        case TIKind::GetVar: static_cast<tiGetVar*>(I)->tiGetVar::Execute(S); ++P; continue;
        case TIKind::SetVar: static_cast<tiSetVar*>(I)->tiSetVar::Execute(S); ++P; continue;
        case TIKind::GetParam: static_cast<tiGetParam*>(I)->tiGetParam::Execute(S); ++P; continue;
        case TIKind::SetParam: static_cast<tiSetParam*>(I)->tiSetParam::Execute(S); ++P; continue;
        case TIKind::GetExt: static_cast<tiGetExt*>(I)->tiGetExt::Execute(S); ++P; continue;
        case TIKind::SetExt: static_cast<tiSetExt*>(I)->tiSetExt::Execute(S); ++P; continue;
        case TIKind::Goto: P = static_cast<tiJump*>(I)->LabelItem->Place; continue;
        case TIKind::If:
          if (static_cast<tiIf*>(I)->tiIf::Execute(S) == 0)
            P = static_cast<tiJump*>(I)->LabelItem->Place;
          else
            ++P;
          continue;
        default:
          break;
      }
      std::int32_t R = I->Execute(S);
      if (I->IsJump) {
        if (R == 0) {
          TLabelItem* l = static_cast<tiJump*>(I)->LabelItem;
          P = l ? l->Place : P + 1;
        } else {
          ++P;
        }
      } else if (R == 0) {
        ++P;
      } else {
        return R > 0 ? R : R + 1;
      }
    }
  } catch (Exception& e) {
    std::string where;
    if (FOwner && FOwner->Owner()) where = FOwner->Owner()->Name();
    e.SetMessage(e.Message() + "\n" + where + "." + std::to_string(P) + ":" + code[P]->ClassName());
    throw;
  }
  return 0;
}

void InitQorCodeUnit() {
  DefineClass<TI>().Prop("Line", &TI::Line, &TI::Line);
  DefineClass<TLabelItem>()
      .Prop("Exists", &TLabelItem::Exists)
      .Prop("Place", &TLabelItem::Place)
      .Prop("Referenced", &TLabelItem::Referenced);
  DefineClass<TLabelList>();
  DefineClass<tiJump>()
      .Prop("LabelItem", &tiJump::LabelItem)
      .Prop("Place", &tiJump::Place);
  DefineClass<TICode>().Prop("Labels", &TICode::Labels);
}

}  // namespace qor
