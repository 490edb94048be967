// Faults put into the PostgreSQL driver's calls into libpq, for tests: a table of entry points
// that count the calls of each kind and fail the chosen one, in force only while a plan is.
#include "platform/sql/pgfault.h"

#include <sys/socket.h>

#include <string>

#include "platform/sql/pgapi.h"
#include "platform/sql/sqlparse.h"

namespace qor {

namespace {

TPgFaultPlan* tPlan = nullptr;

// The failure of the fault striking now.
TPgFailure tStriking = TPgFailure::Refused;

// Whether this call of its kind is the one to fail: the plan's fault, or its second one, counted
// from the first.
bool Strikes(TPgCall call) {
  if (!tPlan) return false;
  const int n = ++tPlan->Calls[int(call)];
  if (tPlan->Call == call && n == tPlan->Nth) {
    tPlan->Fired = true;
    for (int i = 0; i < 5; ++i) tPlan->CallsAtFire[i] = tPlan->Calls[i];
    tStriking = tPlan->Failure;
    return true;
  }
  const TPgFault& then = tPlan->Then;
  if (!tPlan->Fired || then.Nth == 0 || then.Call != call || n - tPlan->CallsAtFire[int(call)] != then.Nth)
    return false;
  tPlan->ThenFired = true;
  tStriking = then.Failure;
  return true;
}

// The line breaks under the call: libpq finds it as it would a server gone.
void BreakLine(PGconn* conn) {
  if (!conn) return;
  const int fd = RealPq().PQsocket(conn);
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

// A fault of the call kind: true when the call is to be refused without reaching libpq.
bool Refuses(TPgCall call, PGconn* conn) {
  if (!Strikes(call)) return false;
  if (tStriking == TPgFailure::Lost) {
    BreakLine(conn);
    return false;
  }
  return true;
}

// What the server is sent in place of a statement it is to refuse: it fails there, as a statement
// the server refuses (a cancel landing on it, a constraint) does.
const char* const kRefusedByServer = "select 1 / 0";

// Or a COPY whose rows go to the client, which the driver never sends itself.
const char* const kCopiesOut = "copy (select g from generate_series(1, 3) g) to stdout";

// What the server cannot parse: added to a text, nothing of the text runs.
const char* const kUnparsable = "selec 1";

// The text the server gets in place of the statement struck (empty: none goes out). split: a text
// the server splits itself, which can carry a statement after it.
std::string SentInstead(const char* text, bool split) {
  switch (tStriking) {
    case TPgFailure::ServerRefuses: return kRefusedByServer;
    case TPgFailure::CopiesOut: return kCopiesOut;
    case TPgFailure::ParseRefuses: return split ? std::string(text) + "\n;" + kUnparsable : kUnparsable;
    // Only a text of several statements can have run some of them when one is refused.
    case TPgFailure::RunsThenRefuses:
      return split && SplitSqlStatements(text).size() > 1 ? std::string(text) + "\n;" + kRefusedByServer
                                                           : kRefusedByServer;
    default: return {};
  }
}

int FaultSendQueryParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                         const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                         int resultFormat) {
  if (Refuses(TPgCall::Send, conn)) {
    const std::string instead = SentInstead(command, false);
    return !instead.empty()
               ? RealPq().PQsendQueryParams(conn, instead.c_str(), 0, nullptr, nullptr, nullptr, nullptr, resultFormat)
               : 0;
  }
  return RealPq().PQsendQueryParams(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
                                    resultFormat);
}

int FaultSendQuery(PGconn* conn, const char* query) {
  if (!Refuses(TPgCall::Send, conn)) return RealPq().PQsendQuery(conn, query);
  const std::string instead = SentInstead(query, true);
  return !instead.empty() ? RealPq().PQsendQuery(conn, instead.c_str()) : 0;
}

int FaultEnterPipelineMode(PGconn* conn) {
  return Refuses(TPgCall::Sync, conn) ? 0 : RealPq().PQenterPipelineMode(conn);
}

int FaultExitPipelineMode(PGconn* conn) {
  return Refuses(TPgCall::Sync, conn) ? 0 : RealPq().PQexitPipelineMode(conn);
}

int FaultPipelineSync(PGconn* conn) { return Refuses(TPgCall::Sync, conn) ? 0 : RealPq().PQpipelineSync(conn); }

// A result in place of the one the server sent: the server's failure, or a COPY nobody asked for.
PGresult* MadeResult(PGconn* conn) {
  return RealPq().PQmakeEmptyPGresult(conn, tStriking == TPgFailure::CopyOut ? PGRES_COPY_OUT
                                                                                  : PGRES_FATAL_ERROR);
}

PGresult* FaultExec(PGconn* conn, const char* query) {
  if (!Strikes(TPgCall::Exec)) return RealPq().PQexec(conn, query);
  switch (tStriking) {
    case TPgFailure::Refused: return nullptr;
    case TPgFailure::Lost: BreakLine(conn); return RealPq().PQexec(conn, query);
    case TPgFailure::ServerRefuses:
    case TPgFailure::CopiesOut:
    case TPgFailure::ParseRefuses:
    case TPgFailure::RunsThenRefuses: return RealPq().PQexec(conn, SentInstead(query, true).c_str());
    default: return MadeResult(conn);
  }
}

PGresult* FaultGetResult(PGconn* conn) {
  // Far more than any road asks: a loop that does not end.
  if (tPlan && tPlan->Calls[int(TPgCall::Result)] > 100000) {
    tPlan->Spun = true;
    return nullptr;
  }
  if (!Strikes(TPgCall::Result)) return RealPq().PQgetResult(conn);
  if (tStriking == TPgFailure::Lost || tStriking == TPgFailure::Refused) {
    BreakLine(conn);
    return RealPq().PQgetResult(conn);
  }
  if (PGresult* real = RealPq().PQgetResult(conn)) RealPq().PQclear(real);
  return MadeResult(conn);
}

PGconn* FaultConnectdbParams(const char* const* keywords, const char* const* values, int expandDbname) {
  return Refuses(TPgCall::Connect, nullptr) ? nullptr : RealPq().PQconnectdbParams(keywords, values, expandDbname);
}

TPq FaultPq() {
  TPq api = RealPq();
  api.PQconnectdbParams = FaultConnectdbParams;
  api.PQsendQueryParams = FaultSendQueryParams;
  api.PQsendQuery = FaultSendQuery;
  api.PQexec = FaultExec;
  api.PQgetResult = FaultGetResult;
  if (api.PQenterPipelineMode) {
    api.PQenterPipelineMode = FaultEnterPipelineMode;
    api.PQexitPipelineMode = FaultExitPipelineMode;
    api.PQpipelineSync = FaultPipelineSync;
  }
  return api;
}

}  // namespace

void SetPgFaultPlan(TPgFaultPlan* plan) {
  static const TPq faults = FaultPq();
  tPlan = plan;
  SetPqTable(plan ? &faults : nullptr);
}


}  // namespace qor
