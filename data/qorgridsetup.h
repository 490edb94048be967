#pragma once
// Stored grid setups: the arrangement of a data grid (fields shown, their order and widths) with
// the conditions under which it applies (window, window object, grid owner, grid number), kept in
// the database and read back as views of the list. Every statement runs through a query bound to
// the main alias, inside one transaction per writing operation; every value is a bound parameter.

#include <cstdint>
#include <string>

#include "data/qorusersetup.h"

namespace qor {

class TCheckListBox;
class TListDesc;

// One condition offered for a setup: its identifier and kind ('C' text, anything else a number).
class TGridSetupItem : public TObject {
  QOR_CLASS(TGridSetupItem, TObject)
  std::int32_t ID = 0;
  char Kind = 'N';
};

// The list a grid shows: its data source's dataset's list; nil when none.
TListDesc* GridListDesc(TComponent* Grid);
// Whether the list's setups were read (cleared when a setup is saved from a check list).
bool GridSetupsLoaded(TListDesc* List);
void SetGridSetupsLoaded(TListDesc* List, bool Value);

// Once per list: views beyond the first two go, and every stored setup becomes a TGridSetup view
// with its conditions and field settings (a stored field the list lacks is skipped).
void LoadGridSetups(TListDesc* List);
// The first stored setup whose conditions all match the grid, its owner, the window of Context
// and GridNumber (with FlaggedOnly, only one marked by -45150); nil when none.
TGridSetup* FindGridSetup(TComponent* Grid, TComponent* Context, std::int32_t GridNumber, bool FlaggedOnly);
// Stores the setup (a new one numbered by the shared counter) with its window, owner and grid
// conditions and its field settings. Nothing without a setup or a client window.
void SaveGridSetup(TComponent* Grid, TComponent* Context, std::int32_t GridNumber, TGridSetup* Setup);
// Stores the checked conditions of the check list and SourceView's field settings as setup
// SetupID, added to the list's views.
void SaveGridSetupFromList(TComponent* Grid, std::int32_t GridNumber, TGridSetup* SourceView, std::int32_t SetupID,
                           TCheckListBox* CheckList, bool Existing);
// The conditions offered for the setup, checked where it holds a value; the items' objects are
// TGridSetupItem, freed by the caller.
void LoadSetupItems(std::int32_t SetupID, TCheckListBox* CheckList);
// Removes the setup from the database and frees it.
void DeleteGridSetup(TGridSetup* Setup);

void InitQorGridSetupUnit();

}  // namespace qor
