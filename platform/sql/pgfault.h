#pragma once
// Faults put into the PostgreSQL driver's calls into libpq, for tests (pgfault.cpp). Without a
// plan in force the driver calls the library's own entry points.

namespace qor {

// Tests: the driver's calls into libpq of each kind are counted, and the Nth of one kind fails in a
// chosen way. The kinds: a statement sent (PQsendQuery, PQsendQueryParams), pipeline mode entered,
// synced or left, PQexec, a result taken (PQgetResult), a connection made (PQconnectdbParams).
enum class TPgCall { Send, Sync, Exec, Result, Connect };
// Refused: the call returns its failure without reaching the server (a result taken: as Lost; a
// connection: none is made).
// ServerRefuses: the server refuses the statement in its place at run time (a statement sent or
// PQexec: one that parses and fails as it runs, nothing of the text's own work done).
// ParseRefuses: the server refuses the text at parse time (a statement sent or PQexec: the text
// with a statement the server cannot parse added, so that nothing of it runs).
// RunsThenRefuses: a text of several statements the server splits itself (PQsendQuery, PQexec)
// runs, and a statement added after it fails at run time; any other is refused as by
// ServerRefuses.
// CopiesOut: the server is sent a COPY TO STDOUT in its place, which runs to its end (a statement
// sent or PQexec). Either, on a pipeline call: Refused; on a result taken: FatalError.
// FatalError: a failed result in place of the server's (a statement sent or synced: Refused).
// Lost: the line breaks just before the call. CopyOut: a COPY's start in place of the server's
// result (a statement sent or synced: Refused).
enum class TPgFailure { Refused, FatalError, Lost, CopyOut, ServerRefuses, CopiesOut, ParseRefuses, RunsThenRefuses };
struct TPgFault {
  TPgCall Call = TPgCall::Send;
  int Nth = 0;  // from 1; 0: none
  TPgFailure Failure = TPgFailure::Refused;
};
struct TPgFaultPlan {
  TPgCall Call = TPgCall::Send;
  int Nth = 0;  // from 1; 0 only counts
  TPgFailure Failure = TPgFailure::Refused;
  // As the driver runs: the calls of each kind so far, whether the fault struck, and whether a
  // loop asked for results far past any statement's (the loop is then given the end).
  int Calls[5] = {};
  bool Fired = false;
  bool Spun = false;
  // A second fault once the first struck (its Nth counted from there), and whether it struck.
  TPgFault Then = {};
  bool ThenFired = false;
  int CallsAtFire[5] = {};
};
// Puts plan in force for every connection of the process (nullptr ends it); the plan must outlive
// that. For tests, on one thread.
void SetPgFaultPlan(TPgFaultPlan* plan);

}  // namespace qor
