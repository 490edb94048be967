#pragma once
// TPersistent: objects that can be assigned to one another and stored with their owner.

#include <string>

#include "platform/classes/object.h"

namespace qor {

class TFiler;

class TPersistent : public TObject {
  QOR_CLASS(TPersistent, TObject)
  // Copies Source into this object: Source's AssignTo is asked when this class does not know it;
  // when neither knows the other, EConvertError "Cannot assign a X to a Y".
  virtual void Assign(TPersistent* Source);
  // The object this one belongs to when stored (a component's owner, a collection item's collection).
  virtual TPersistent* GetOwner() const { return nullptr; }
  // The dotted path of the object inside its owner, as editors and messages show it.
  virtual std::string GetNamePath() const;

 protected:
  friend class TFiler;
  friend class TReader;
  friend class TWriter;
  virtual void AssignTo(TPersistent* Dest);
  // Streaming of values that are not published properties; empty here.
  virtual void DefineProperties(TFiler* Filer);
  [[noreturn]] void AssignError(TPersistent* Source);
};

}  // namespace qor
