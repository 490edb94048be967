#pragma once
// Arithmetic steps: they work on the last records of the argument list (A = the one before last,
// B = the last), which must be floats; on success the operands are replaced by the result.

#include "script/qorty.h"

namespace qor {

// Rounds the last argument with the script routine "RoundSum" (called by name through the engine
// root's dispatch bridge).
class tyRound : public TY {
  QOR_CLASS(tyRound, TY)
  explicit tyRound(TComponent* AOwner) : TY(AOwner) {}
  double Limit = 0;
  std::int32_t Mode = 0;
  std::int32_t DoAfterIt(TYA* Args) override;
};

#define QOR_BINARY_STEP(Name)                               \
  class Name : public TY {                                  \
    QOR_CLASS(Name, TY)                                     \
    explicit Name(TComponent* AOwner) : TY(AOwner) {}       \
    std::int32_t DoAfterIt(TYA* Args) override;             \
  };
QOR_BINARY_STEP(tyDiv)
QOR_BINARY_STEP(tyMul)
QOR_BINARY_STEP(tyAdd)
QOR_BINARY_STEP(tySub)
QOR_BINARY_STEP(tyMin)
QOR_BINARY_STEP(tyMax)
#undef QOR_BINARY_STEP

// 0 leaves its operand; a positive one becomes 1, a negative one -1.
class tySign : public TY {
  QOR_CLASS(tySign, TY)
  explicit tySign(TComponent* AOwner) : TY(AOwner) {}
  std::int32_t DoAfterIt(TYA* Args) override;
};

void InitQorLib95Unit();

}  // namespace qor
