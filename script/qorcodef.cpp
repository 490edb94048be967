/*
 * Builds the storage of script call frames, finds frames along a chain and raises their errors. An
 * operand stack passes a search on to its Parent, while a value frame tests itself first and then
 * follows Parent until the owner matches. Frames that allocated their slots free them in their
 * destructors, and InitQorCodefUnit hands the frame classes to the class builder.
 */
#include "script/qorcodef.h"

#include "platform/classes/classbuilder.h"

namespace qor {

void TDataFrame::Error(const std::string& Msg) const { throw Exception(ClassName() + "! " + Msg); }

TValueFrame* TDataFrame::FindValueFrame(const TObject*) {
  throw Exception("TDataFrame.FindValueFrame: no value frame");
}

// ---------------------------------------------------------------------------------------------

TStackFrame::TStackFrame(TObject* AOwner, std::int32_t ASize, TDataFrame* AParent)
    : TDataFrame(AOwner, AParent), Size(ASize < 0 ? 0 : ASize), FOwnsStorage(true) {
  // One slot more than Size is allocated, so a Size of 0 still gives Data a real element.
  Data = new Variant[std::size_t(Size) + 1];
}

void TStackFrame::Overflow() const { Error("Stack overflow"); }
void TStackFrame::Underflow() const { Error("Stack underflow"); }

TValueFrame* TStackFrame::FindValueFrame(const TObject* AOwner) {
  if (!Parent) throw Exception("TStackFrame.FindValueFrame: Parent = nil");
  return Parent->FindValueFrame(AOwner);
}

// ---------------------------------------------------------------------------------------------

void TValueFrame::RangeError() const { Error("Range Error"); }

TValueFrame* TValueFrame::FindValueFrame(const TObject* AOwner) {
  if (!AOwner) throw Exception("TValueFrame.FindValueFrame(AOwner = nil)");
  // Operand stacks can lie on the chain too, so IsValueFrame is tested before the cast.
  for (TDataFrame* f = this; f; f = f->Parent)
    if (f->Owner == AOwner && f->IsValueFrame()) return static_cast<TValueFrame*>(f);
  throw Exception("TValueFrame.FindValueFrame = nil");
}

TVarFrame::TVarFrame(TObject* AOwner, std::int32_t ACount, TDataFrame* AParent)
    : TValueFrame(AOwner, AParent), FOwnsStorage(true) {
  Limit = ACount < 0 ? 0 : ACount;
  Data = new Variant[std::size_t(Limit) + 1];
}

void InitQorCodefUnit() {
  DefineClass<TDataFrame>();
  DefineClass<TStackFrame>();
  DefineClass<TValueFrame>();
  DefineClass<TVarFrame>();
  DefineClass<TCustomParamFrame>();
  DefineClass<TInternalParamFrame>();
  DefineClass<TExternalParamFrame>();
}

}  // namespace qor
