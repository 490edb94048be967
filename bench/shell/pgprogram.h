#pragma once
// The program on the test cluster's demo database for the shell's benchmarks: the units started as
// the program starts them, the browser window shown and a demo user logged in at its login panel
// (each user connects as his own role, with his rights); an owner's connection of its own sets up
// and removes the rows a benchmark needs. The cluster is the one QOR_PG_* names
// (`eval "$(scripts/pg-test-cluster.sh start)"`, exported); without it a benchmark reports an error
// and measures nothing.
//
//   int main(int argc, char** argv) { return qor::bench::RunProgramBenchmarks(argc, argv); }
//   ... in a benchmark: if (!qor::bench::LoggedIn(state, "kwt")) return;

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/pgsession.h"
#include "bench/qtmain.h"
#include "data/qorzeos.h"
#include "data/qorzeossetup.h"
#include "platform/rtl/files.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "platform/widgets/qt/testing.h"
#include "script/qorlib99.h"
#include "shell/qorbrowf.h"
#include "shell/qormainf.h"
#include "shell/qorshellinit.h"

namespace qor::bench {

// What the failures the test application caught say, one a line ("" for none).
inline std::string TakeFailureText() {
  std::string text;
  for (const std::string& f : testing::TakeFailures()) text += (text.empty() ? "" : "\n") + f;
  return text;
}

// The owner's connection: for setting up and removing rows only, never one the program acts on.
inline TZConnection* OwnerConnection() {
  static TZConnection* conn = nullptr;
  if (!conn) {
    conn = New<TZConnection>(nullptr);
    ApplyConnectionText(conn, PgConnText());
    conn->Connect();
  }
  return conn;
}

inline void OwnerExec(const std::string& SQL) {
  TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
  q->SetConnection(OwnerConnection());
  q->SQL()->SetText(SQL);
  q->ExecSQL();
}

// The first column of the first row the owner reads ("-" for none).
inline std::string OwnerRead(const std::string& SQL) {
  TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
  q->SetConnection(OwnerConnection());
  q->SQL()->SetText(SQL);
  q->Open();
  return q->Eof() ? std::string("-") : q->Fields()->Fields(0)->AsString();
}

// The program started with its browser window and User (whose password is his name) logged in,
// once a process: a benchmark asking for another user than the first gets an error. False (the
// error set on State) when there is no cluster or the login failed.
inline bool LoggedIn(benchmark::State& State, const std::string& User = "kwt") {
  static std::string who, failure;
  if (Env("QOR_PG_PORT").empty()) {
    State.SkipWithError("no test cluster: eval \"$(scripts/pg-test-cluster.sh start)\" and export QOR_PG_*");
    return false;
  }
  if (who.empty()) {
    who = User;
    try {
      StartProgram();
      LoginConnectionText = PgServerText() + ";User ID=;Password=;Protocol=postgresql";
      Application->CreateForm(BrowForm);
      QORApp();
      BrowForm->Show();
      testing::ProcessEvents();
      BrowForm->UserNameComboBox->SetText(User);
      BrowForm->PasswordEdit->SetText(User);
      BrowForm->Login();
      testing::ProcessEvents();
      failure = TakeFailureText();
      if (failure.empty() && (!BrowForm->PageControl || BrowForm->PageControl->PageCount() == 0))
        failure = "the login as " + User + " opened no page";
    } catch (const std::exception& e) {
      failure = std::string("the login failed: ") + e.what();
    }
  }
  if (who != User) failure = "the process logged in as " + who + ", not " + User;
  if (!failure.empty()) State.SkipWithError(failure.c_str());
  return failure.empty();
}

// The start of a benchmark program over the logged-in program: the painting benchmarks' start with
// the program's units; at the end the program's windows and modules freed as the program frees them.
inline int RunProgramBenchmarks(int argc, char** argv) {
  return RunPaintingBenchmarks(
      argc, argv,
      [argv] {
        // The program reads its command line (a connection text, a user): the benchmark's flags are none.
        SetCommandLine(1, argv);
        InitQtGraphics();
        InitShellUnits();
      },
      [] {
        if (TQORApp* qor = QORAppOrNil())
          while (qor->LastRoot()) qor->LastRoot()->Free();
        StopProgram();
        DoneShellUnits();
      });
}

}  // namespace qor::bench
