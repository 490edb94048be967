/*
 * Turns the QOR_PG_* environment variables into connection parameters, and skips the calling test
 * when no cluster is announced.
 */
#pragma once
// The PostgreSQL test cluster's connection, read from the environment scripts/test.sh sets.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sql/sqltypes.h"

namespace qor::test {

inline bool PgTestParams(TSqlConnectParams& p) {
  auto env = [](const char* name) -> std::string {
    const char* v = std::getenv(name);
    return v ? v : "";
  };
  // The port alone decides: without it p stays untouched, while other missing variables become
  // empty strings.
  if (env("QOR_PG_PORT").empty()) return false;
  p = TSqlConnectParams{};
  p.HostName = env("QOR_PG_HOST");
  // Text that is not a number gives port 0.
  p.Port = std::atoi(env("QOR_PG_PORT").c_str());
  p.Database = env("QOR_PG_DATABASE");
  p.User = env("QOR_PG_USER");
  p.Password = env("QOR_PG_PASSWORD");
  p.Protocol = "postgresql";
  return true;
}

}  // namespace qor::test

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a void SetUp or test
// body, before the first connect.
#define QOR_REQUIRE_PG(params)                                                                     \
  if (!::qor::test::PgTestParams(params))                                                          \
  GTEST_SKIP() << "No PostgreSQL test cluster: run scripts/test.sh, or start one with "            \
                  "`eval \"$(scripts/pg-test-cluster.sh start)\"` and export the QOR_PG_* variables"
