#include "platform/sql/sqlparse.h"

#include <gtest/gtest.h>

using namespace qor;

TEST(SqlParse, Markers) {
  struct Case {
    const char* sql;
    const char* dollar;
    std::vector<std::string> names;
  } cases[] = {
    {"select * from t where a = :A and b = :b", "select * from t where a = $1 and b = $2", {"A", "b"}},
    {"select :x, :X, :y", "select $1, $1, $2", {"x", "y"}},
    {"select ':a', \":b\", :c", "select ':a', \":b\", $1", {"c"}},
    {"select 'it''s :a' || :b", "select 'it''s :a' || $1", {"b"}},
    {"select E'\\' :a' || :b", "select E'\\' :a' || $1", {"b"}},
    {"select x::int, :p::text", "select x::int, $1::text", {"p"}},
    {"select 1 -- :a\n, :b /* :c /* :d */ :e */ , :f", "select 1 -- :a\n, $1 /* :c /* :d */ :e */ , $2", {"b", "f"}},
    {"select $$ :a $$, $tag$ :b $x$ $tag$, :c", "select $$ :a $$, $tag$ :b $x$ $tag$, $1", {"c"}},
    {"select arr[1:2], a:=1, :_n1", "select arr[1:2], a:=1, $1", {"_n1"}},
    // Slices without a bound: the colon after "[" or before "]" is the slice's.
    {"select (array[1,2,3])[:2], a[2:], a[:n], :p", "select (array[1,2,3])[:2], a[2:], a[:n], $1", {"p"}},
    {"select :\"Имя поля\", :ИМЯ, :имя", "select $1, $2, $2", {"Имя поля", "ИМЯ"}},
    {"select : , :", "select : , :", {}},
    {"select ':unclosed", "select ':unclosed", {}},
    {"exec p :1, :2", "exec p $1, $2", {"1", "2"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.sql);
    TSqlParsed p = ParseSqlParams(c.sql, TSqlMarkerStyle::Dollar);
    EXPECT_EQ(p.Text, c.dollar);
    EXPECT_EQ(p.Names, c.names);
  }
}

TEST(SqlParse, MarkerStyles) {
  const char* sql = "update t set a = :A, b = :B where a = :a";
  TSqlParsed q = ParseSqlParams(sql, TSqlMarkerStyle::Question);
  EXPECT_EQ(q.Text, "update t set a = ?, b = ? where a = ?");
  EXPECT_EQ(q.Names, (std::vector<std::string>{"A", "B", "a"}));  // one per occurrence
  TSqlParsed o = ParseSqlParams(sql, TSqlMarkerStyle::ColonNumber);
  EXPECT_EQ(o.Text, "update t set a = :1, b = :2 where a = :1");
  EXPECT_EQ(o.Names, (std::vector<std::string>{"A", "B"}));
}

TEST(SqlParse, SplitStatements) {
  struct Case {
    const char* sql;
    std::vector<std::string> parts;
  } cases[] = {
    {"select 1; select 2", {"select 1", "select 2"}},
    {"  select 1 ;\n\n ; -- only a comment\n; /* and ; this */ ", {"select 1"}},
    {"insert into t values ('a;b', \"c;d\"); select $$;$$", {"insert into t values ('a;b', \"c;d\")", "select $$;$$"}},
    {"create function f() returns int as $body$ begin return 1; end $body$ language plpgsql; select f()",
     {"create function f() returns int as $body$ begin return 1; end $body$ language plpgsql", "select f()"}},
    {"select 1 -- trailing; comment", {"select 1 -- trailing; comment"}},
    {"", {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(SplitSqlStatements(c.sql), c.parts);
  }
}

// What each statement of a text is, read as the server reads it: its first word and whether it is
// a COPY whose data pass through the client, past comments (nested ones too), quotes and
// parentheses.
TEST(SqlParse, StatementOutlines) {
  struct Case {
    const char* sql;
    std::vector<std::string> leads;
    std::vector<bool> copies;
  } cases[] = {
    {"copy t to stdout", {"copy"}, {true}},
    {"-- выгрузка\nCOPY (select 1) TO STDOUT", {"COPY"}, {true}},
    {"/* a /* nested; */ comment */ Copy t (a, b) From StdIn with (format csv)", {"Copy"}, {true}},
    {"copy (with w as (select 'to stdout') select * from w) to '/tmp/x'", {"copy"}, {false}},
    {"copy stdin from '/tmp/x'", {"copy"}, {false}},
    {"copy t from program 'cat'", {"copy"}, {false}},
    {"copy t to\n-- where\n stdout", {"copy"}, {true}},
    {"select 'copy t to stdout' as stdout; -- copy t to stdout", {"select"}, {false}},
    {"with w as (select 1) select * from w", {"with"}, {false}},
    {"select 1; ; /* only */ ; copy t from stdin", {"select", "copy"}, {false, true}},
    {"  /* begin */ select 1", {"select"}, {false}},
    {"(select 1) union (select 2)", {""}, {false}},
    {"select e'it\\'s; copy t to stdout'; commit", {"select", "commit"}, {false, false}},
    {"select $$; copy t to stdout;$$; end", {"select", "end"}, {false, false}},
    {"-- nothing at all", {}, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const TSqlParsed p = ParseSqlParams(c.sql, TSqlMarkerStyle::Dollar);
    std::vector<std::string> leads;
    std::vector<bool> copies;
    for (const auto& s : p.Statements) {
      leads.push_back(s.Lead);
      copies.push_back(s.CopiesThroughClient);
    }
    EXPECT_EQ(leads, c.leads);
    EXPECT_EQ(copies, c.copies);
    // The statements counted are the ones the splitter finds.
    EXPECT_EQ(p.Statements.size(), SplitSqlStatements(c.sql).size());
  }
}

// The statements of a text as the server's lexer reads it: a name goes on past "$" (no dollar
// quote opens inside one); E'' strings take backslash escapes, in their continuation on a later
// line too; U&'', B'', X'', N'' strings and quoted names double their quote; dollar quotes carry
// tags; block comments nest. Each text was run once through psql on a PostgreSQL 15 server, which
// returned one result per statement counted here.
TEST(SqlParse, TheServersLexicalRules) {
  struct Case {
    const char* sql;
    std::vector<std::string> leads;
    std::vector<bool> copies;
  } cases[] = {
    {"select 5 as a$$$; select 1 as b$$$", {"select", "select"}, {false, false}},
    {"insert into t select 5 as a$$$; copy (select 1) to stdout; select 1 as b$$$", {"insert", "copy", "select"},
     {false, true, false}},
    {"select E'a'\n'\\'' as x; select 2", {"select", "select"}, {false, false}},
    {"select E'a'\n-- note; here\n'\\'' as x; copy t to stdout", {"select", "copy"}, {false, true}},
    {"select E'a'  -- c\n'b;\\'' as x; select 2", {"select", "select"}, {false, false}},
    {"select 'a'\n\n  'b' as x; select 2", {"select", "select"}, {false, false}},
    {"select E'\\\\' as x; select 2", {"select", "select"}, {false, false}},
    {"select 'a\\' as x; select 2", {"select", "select"}, {false, false}},
    {"select e'\\';' as x; select 2", {"select", "select"}, {false, false}},
    {"select 'it''s; fine' as x; select 2", {"select", "select"}, {false, false}},
    {"select $$;$$ as x; select $tag$ $$ ; $tag$ as y; select 3", {"select", "select", "select"},
     {false, false, false}},
    {"select $a$ $b$ ; $a$ as x; select 2", {"select", "select"}, {false, false}},
    {"select /* /* ; */ ; */ 1; select 2", {"select", "select"}, {false, false}},
    {"select 1 as \"a;b\"\"; c\"; select 2", {"select", "select"}, {false, false}},
    {"select U&'\\0061;' as x; select 2", {"select", "select"}, {false, false}},
    {"select 1 as U&\"a;b\"; select 2", {"select", "select"}, {false, false}},
    {"select B'101' as b, X'1F' as h, N'a;b' as nn; select 2", {"select", "select"}, {false, false}},
    {"select 1 as x$; select 2", {"select", "select"}, {false, false}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const TSqlParsed p = ParseSqlParams(c.sql, TSqlMarkerStyle::Dollar);
    std::vector<std::string> leads;
    std::vector<bool> copies;
    for (const auto& s : p.Statements) {
      leads.push_back(s.Lead);
      copies.push_back(s.CopiesThroughClient);
    }
    EXPECT_EQ(leads, c.leads);
    EXPECT_EQ(copies, c.copies);
    EXPECT_EQ(SplitSqlStatements(c.sql).size(), c.leads.size());
    // Nothing of it is a marker, and the text goes out as it stands.
    EXPECT_EQ(p.Text, c.sql);
  }
}
