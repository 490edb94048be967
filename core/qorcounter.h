#pragma once
// The component that puts the next number of a server-side counter into an empty field or a
// query parameter. Where the number comes from is left to GetNextValue, which the data layer's
// counter overrides with the server's counter procedure.

#include <cstdint>

#include "platform/classes/component.h"

namespace qor {

class TField;
class TParam;

class TQORCounter : public TComponent {
  QOR_CLASS(TQORCounter, TComponent)
  explicit TQORCounter(TComponent* AOwner) : TComponent(AOwner) {}

  // A NULL text (plain, wide or fixed), 32- or 64-bit integer, float, currency or BCD field
  // receives the next number of counter ID (a text one as zero-padded digits, as wide as the field
  // up to 10 characters, 10 for unbounded text of size 0); a field with a value, or of another type
  // (16-bit integers included), is left alone and draws no number. True when the field was
  // numbered. A number wider than the field raises EDatabaseError.
  virtual bool SetFieldValue(std::int32_t ID, TField* Field);
  // A text parameter receives ten zero-padded digits, a 32- or 64-bit integer one the number,
  // whatever it held before. True when the parameter was numbered.
  virtual bool SetParamValue(std::int32_t ID, TParam* Param);
  // The next number of counter ID. The base knows no counter: Exception "Счетчик не определен".
  virtual std::int32_t GetNextValue(std::int32_t ID);
  // Called after a number was placed.
  virtual void ValueUsed(std::int32_t ID);
};

// Unit start-up: registers the class.
void InitQorCounterUnit();

}  // namespace qor
