#pragma once
// Row spans: cells of a column merged over consecutive body rows that show the same value, or
// only the repeated texts hidden. The preview records every column's spans (its rows in output
// lines and its records); the build replays them in the same order on the column's body cell of
// every horizontal page, whose writers merge the cells.

namespace qor {

class TRF;
class TReportPart;
class TCol;

// Prepare pass: the run form's ROWSPAN settings, the last first, go to the columns they name
// (the list is emptied); the levels of the spanning columns are settled.
void PrepareRowSpanColumns(TRF* rf, TReportPart* part);

// Preview, every row before the marks: each spanning column's span-start flag.
void UpdateRowSpanStates(TRF* rf, TReportPart* part);
// Whether the column's span starts at the current row; levelStart when it starts there only
// because a level's group starts.
bool RowSpanStartsHere(TReportPart* part, TCol* c, bool& levelStart);
// Preview, visible rows: the row's lines go to every spanning column's current span (or start a
// new one).
void RecordRowSpanRows(TRF* rf, TReportPart* part);
// The output lines of the current row: one for the formats that give a record one row, the
// most lines a cell's text takes for the spreadsheet formats.
int RowLinesOne();
int RowLinesHtml(TRF* rf, TReportPart* part);
// End of the preview: every spanning column goes back to its first span.
void RewindRowSpans(TReportPart* part);

// The marks of every row: the span cell style of a column that starts a span.
void ApplySpanCellStyles(TRF* rf, TReportPart* part);
// Build, visible rows: the spans that start are told to the columns' page cells, the hidden texts
// and borders set; AdvanceRowSpans after the row is written.
void ApplyRowSpansToRow(TRF* rf, TReportPart* part);
void AdvanceRowSpans(TReportPart* part);

// The column layout: every spanning column gets one cell slot per page (filled when the page's
// body row is made).
void MakeRowSpanCellSlots(TReportPart* part, int pages);
// A column whose cells span rows (its slots are filled).
bool SpansRows(const TCol* c);

}  // namespace qor
