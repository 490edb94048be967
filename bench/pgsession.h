#pragma once
// The test cluster of a benchmark that reads the demo database: the connection QOR_PG_* names
// (scripts/pg-test-cluster.sh start) and the login's part, the settings loaded on it once for the
// process. Without a cluster the benchmark reports an error and measures nothing.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "data/qordatainit.h"
#include "data/qorzeossetup.h"
#include "platform/classes/classes.h"

namespace qor::bench {

inline std::string Env(const char* Name) {
  const char* v = std::getenv(Name);
  return v ? v : "";
}

// The cluster's address up to the user: the owner's text adds "User=", a login's "User ID=".
inline std::string PgServerText() {
  return "HostName=" + Env("QOR_PG_HOST") + ";Port=" + Env("QOR_PG_PORT") + ";Database=" + Env("QOR_PG_DATABASE");
}

// The cluster's owner, who sets up what a benchmark reads.
inline std::string PgConnText() {
  return PgServerText() + ";User=" + Env("QOR_PG_USER") + ";Password=" + Env("QOR_PG_PASSWORD") + ";Protocol=postgresql";
}

// The owner of what the settings load made (nil, and the benchmark skipped, without a cluster).
inline TComponent* PgSession(benchmark::State& state) {
  static TComponent* owner = nullptr;
  if (owner) return owner;
  if (Env("QOR_PG_PORT").empty()) {
    state.SkipWithError("no test cluster: eval \"$(scripts/pg-test-cluster.sh start)\" and export QOR_PG_*");
    return nullptr;
  }
  InitDataUnits();
  owner = New<TComponent>(nullptr);
  LoadSetupForConnection(owner, PgConnText());
  return owner;
}

}  // namespace qor::bench
