#pragma once
// Small named values kept in database tables of one shape: ROOTID (the key) and the value columns
// VSTRING, VINTEGER, VFLOAT, VDATE, VTIME and VBOOLEAN. They are read from and written to the
// values datasets the settings load lists, falling back (for reading) to the values dataset of the
// application's last root object.

#include <cstdint>
#include <string>

#include "platform/rtl/variant.h"

namespace qor {

class TDataSet;
class TField;
class TItemList;
using TDateTime = double;

// The listed values datasets, in search order; a freed dataset leaves the list by itself.
extern TItemList* ValuesDataSets;
void AddValuesDataSet(TDataSet* DataSet);

// The dataset positioned on the key's record (letter case ignored), or nil.
TDataSet* FindValueRecord(const std::string& Key);
// The column of the key's record; nil without a record. A dataset without the column raises.
TField* GetValueField(const std::string& Key, const std::string& FieldName);
// The column of the key's record in edit mode: the first listed dataset that has the key, else a
// new record appended to the last one. Without any listed dataset, EDatabaseError naming the key.
TField* GetValueFieldForWrite(const std::string& Key, const std::string& FieldName);
void PostValuesDataSets();
void CloseValuesDataSets();

std::string GetDBValueADef(const std::string& Key, const std::string& Default);
double GetDBValueNDef(const std::string& Key, double Default);
std::int32_t GetDBValueIDef(const std::string& Key, std::int32_t Default);
TDateTime GetDBValueDDef(const std::string& Key, TDateTime Default);
TDateTime GetDBValueTDef(const std::string& Key, TDateTime Default);
bool GetDBValueLDef(const std::string& Key, bool Default);
// "" / 0 / 0 / today / now / False for a missing key. A NULL column reads "", the default for the
// numbers, 0 for the date and time, False for the Boolean.
std::string GetDBValueA(const std::string& Key);
double GetDBValueN(const std::string& Key);
std::int32_t GetDBValueI(const std::string& Key);
TDateTime GetDBValueD(const std::string& Key);
TDateTime GetDBValueT(const std::string& Key);
bool GetDBValueL(const std::string& Key);
// The first non-NULL of VSTRING, VINTEGER, VDATE, VTIME, VBOOLEAN, VFLOAT; Default without one.
Variant GetDBValueDef(const std::string& Key, const Variant& Default);
Variant GetDBValue(const std::string& Key);
// The display text of the key's value (VDATE, else VINTEGER, else VSTRING), searched first in
// DataSet (an exact key preferred to one that differs in letter case), then in the shared ones.
std::string GetDBValueText(TDataSet* DataSet, const std::string& Key, const std::string& Default);

// Each stores into its column, posts the listed datasets and returns the value. A refused write
// raises and cancels what it left pending, so the listed datasets stay usable.
std::string SetDBValueA(const std::string& Key, const std::string& Value);
double SetDBValueN(const std::string& Key, double Value);
std::int32_t SetDBValueI(const std::string& Key, std::int32_t Value);
TDateTime SetDBValueD(const std::string& Key, TDateTime Value);
TDateTime SetDBValueT(const std::string& Key, TDateTime Value);
bool SetDBValueL(const std::string& Key, bool Value);

// Unit start-up (the empty list) and close.
void InitQorDBValuesUnit();
void DoneQorDBValuesUnit();

}  // namespace qor
