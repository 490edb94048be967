#pragma once
// The libpq entry points the PostgreSQL driver calls, and the one table it calls them through:
// the library's own, loaded with the first connection, or a table a test puts in its place
// (pgfault.cpp). For the driver's units only.

#include <libpq-fe.h>

#include <atomic>

namespace qor {

#define QOR_PQ_FUNCTIONS(X) \
    X(PQclear) X(PQcmdStatus) X(PQcmdTuples) X(PQconndefaults) X(PQconnectdbParams) \
    X(PQconnectionNeedsPassword) X(PQconninfoFree) X(PQerrorMessage) X(PQexec) X(PQexecParams) \
    X(PQfinish) X(PQfmod) X(PQfname) X(PQfreemem) X(PQftype) X(PQgetResult) X(PQgetisnull) \
    X(PQgetlength) X(PQgetvalue) X(PQnfields) X(PQntuples) X(PQparameterStatus) \
    X(PQresultErrorField) X(PQresultErrorMessage) X(PQresultStatus) X(PQsendQuery) \
    X(PQsendQueryParams) X(PQsetNoticeReceiver) X(PQsetSingleRowMode) X(PQstatus) \
    X(PQtransactionStatus) X(PQunescapeBytea) X(PQisBusy) X(PQconsumeInput) X(PQsocket) \
    X(PQgetCancel) X(PQcancel) X(PQfreeCancel) X(PQmakeEmptyPGresult) X(PQgetCopyData) X(PQputCopyEnd)

// Pipeline mode (libpq 14 on): an older library runs the same statements one round trip each.
#define QOR_PQ_OPTIONAL(X) X(PQenterPipelineMode) X(PQexitPipelineMode) X(PQpipelineSync) X(PQpipelineStatus)

struct TPq {
#define QOR_PQ_FIELD(Fn) decltype(&::Fn) Fn = nullptr;
  QOR_PQ_FUNCTIONS(QOR_PQ_FIELD)
  QOR_PQ_OPTIONAL(QOR_PQ_FIELD)
#undef QOR_PQ_FIELD
};

// The library's own entry points, loaded at the first call (ESqlError when it cannot be; the
// next call tries again).
const TPq& RealPq();

extern std::atomic<const TPq*> tPqTable;

// The table in force.
inline const TPq& Pq() {
  const TPq* table = tPqTable.load(std::memory_order_relaxed);
  return table ? *table : RealPq();
}

// Puts table in force in place of the library's own (nullptr: the library's own again).
void SetPqTable(const TPq* table);

}  // namespace qor
