/*
 * Runs script steps, the components derived from TY, and checks both their answer and what they
 * leave in the argument list. A run asks BeforeIt and OnAccept first, then runs the child steps
 * whose OnResult equals the running result, and does its own work only when that result is back at
 * 0. Steps pass data by appending records to a TYA and taking them from its end. Probe steps log
 * their own work, one fixture catches message boxes, and a second adds a one-record dataset for
 * the steps that touch fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "core/qorcls.h"
#include "core/qordbvalues.h"
#include "core/qormessages.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/formtext.h"
#include "platform/classes/registry.h"
#include "platform/classes/strings.h"
#include "platform/db/memds.h"
#include "platform/widgets/actions.h"
#include "script/qorcodeh.h"
#include "script/qorlib95.h"
#include "script/qorlib96.h"
#include "script/qorlib97.h"
#include "script/qorlib98.h"
#include "script/qorty.h"
#include "tests/script/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// The list has no owner, so the caller must free it. The span only borrows the array behind the
// initializer list, which lives no longer than the calling expression.
TYA* MakeArgs(std::initializer_list<TVarRec> Args) {
  return New<TYA>(nullptr, std::span<const TVarRec>(Args.begin(), Args.size()));
}

// A step whose own work is counted and whose events are native methods of its own.
class TProbeStep : public TY {
  QOR_CLASS(TProbeStep, TY)
  explicit TProbeStep(TComponent* AOwner) : TY(AOwner) {}
  int After = 0;
  int Accepts = 0;
  std::int32_t Before = 0;
  bool Accept = true;
  bool Fail = false;
  // Borrowed from the fixture, and may stay null. Probes that share one log show the order in
  // which they did their own work.
  std::vector<std::string>* Log = nullptr;
  // The entry is logged before the throw, so a failing step still leaves its name. Otherwise the
  // base class decides the result.
  std::int32_t DoAfterIt(TYA* Args) override {
    ++After;
    if (Log) Log->push_back(Name());
    if (Fail) throw Exception("шаг сломан");
    return TY::DoAfterIt(Args);
  }
  std::int32_t BeforeHandler(TY*, TYA*, std::int32_t) { return Before; }
  void AcceptHandler(TObject*, bool& A) {
    ++Accepts;
    // The incoming value is kept in the conjunction, so a question that starts as False stays
    // refused even when Accept is true. The run protocol table relies on this.
    A = A && Accept;
  }
};

class TStepAction : public TAction {
  QOR_CLASS(TStepAction, TAction)
  explicit TStepAction(TComponent* AOwner) : TAction(AOwner) {}
  // Counts executions, which lets a test tell a guard that was refused from one that really ran.
  int Runs = 0;
  bool Execute() override {
    ++Runs;
    return true;
  }
};

// A dataset with the "OnFieldChange" event the data layer's datasets publish.
class TChangeDataSet : public TMemDataSet {
  QOR_CLASS(TChangeDataSet, TMemDataSet)
  explicit TChangeDataSet(TComponent* AOwner) : TMemDataSet(AOwner) {}
  TFieldNotifyEvent OnFieldChange;
  std::vector<std::string> Seen;
  // Plays the handler the dataset had before a trigger step took over its event, so tests can see
  // whether it still gets called.
  void Own(TField* F) { Seen.push_back(F->FieldName()); }
  void Change(TField* F) {
    if (OnFieldChange.Assigned()) OnFieldChange(F);
  }
};

// Each SetUp calls this, but the classes must be defined only once per process, hence the static
// flag.
void InitStepTestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // MethodOf finds the handlers by the names given here, so a renamed string breaks the tests at
  // run time, not at compile time.
  DefineClass<TProbeStep>()
      .Method("BeforeHandler", &TProbeStep::BeforeHandler)
      .Method("AcceptHandler", &TProbeStep::AcceptHandler);
  DefineClass<TStepAction>();
  DefineClass<TChangeDataSet>()
      .Prop("OnFieldChange", &TChangeDataSet::OnFieldChange, &TChangeDataSet::OnFieldChange)
      .Method("Own", &TChangeDataSet::Own);
  // A form text in a later test names TChangeDataSet, so the reader must be able to find the class
  // by its name.
  RegisterClass(TChangeDataSet::StaticClass());
}

class Steps : public ::testing::Test {
 protected:
  void SetUp() override {
    InitStepTestClasses();
    // Run errors end up in Boxes instead of waiting for a user. The handler captures this fixture,
    // so TearDown has to remove it before the fixture is destroyed.
    Previous = SetMessageBoxHandler([this](const std::string& Text, const std::string&, int) {
      Boxes.push_back(Text);
      return 1;
    });
  }
  void TearDown() override { SetMessageBoxHandler(Previous); }
  // The owner is also the parent step, and OnResult is the running result at which that parent
  // runs this probe. With a null owner the caller must free it.
  TProbeStep* Probe(TComponent* Owner, const std::string& Name, std::int32_t OnResult = 0) {
    auto* p = New<TProbeStep>(Owner);
    p->SetName(Name);
    p->OnResult = OnResult;
    p->Log = &Log;
    return p;
  }
  std::vector<std::string> Boxes;
  std::vector<std::string> Log;
  TMessageBoxFunc Previous;
};

TEST_F(Steps, RunProtocolSelectsChildrenByTheRunningResult) {
  struct Case {
    const char* what;
    std::int32_t before;  // BeforeIt's answer, 0 = no handler
    int accept;           // -1 no OnAccept, else its answer
    std::int32_t result;
    std::vector<std::string> ran;
  } cases[] = {
      {"nothing set: accepts, children of 0, own work", 0, -1, 0, {"zero", "top"}},
      {"BeforeIt 5 without OnAccept: the children of 5 run and answer for it", 5, -1, 0, {"five", "top"}},
      {"BeforeIt 7, no child of 7: the result stands, no own work", 7, -1, 7, {}},
      {"OnAccept refuses: children of -1, then unwound to 0 and own work", 0, 0, 0, {"refused", "top"}},
      {"OnAccept accepts despite nothing", 0, 1, 0, {"zero", "top"}},
      {"BeforeIt 5 with OnAccept: Accept starts False", 5, 1, 0, {"refused", "top"}},
  };
  for (const Case& c : cases) {
    Log.clear();
    TAutoFree<TProbeStep> top(Probe(nullptr, "top"));
    // One child for each result of interest: 0 after acceptance, 5 from BeforeIt and -1 after a
    // refusal. No child answers to 7, which leaves that result standing.
    Probe(top.get(), "zero", 0);
    Probe(top.get(), "five", 5);
    Probe(top.get(), "refused", -1);
    if (c.before) {
      top->Before = c.before;
      top->BeforeIt = MethodOf(top.get(), "BeforeHandler");
    }
    if (c.accept >= 0) {
      top->Accept = c.accept == 1;
      top->OnAccept = MethodOf(top.get(), "AcceptHandler");
    }
    TAutoFree<TYA> args(New<TYA>(nullptr));
    EXPECT_EQ(top->RunIt(args.get()), c.result) << c.what;
    // Children run before the parent's own work, so "top" comes last in the log, or is missing
    // when the result did not return to 0.
    EXPECT_EQ(Log, c.ran) << c.what;
  }
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(Steps, DeeperUnwindingReachesTheParentRaisedByOne) {
  TAutoFree<TProbeStep> top(Probe(nullptr, "top"));
  // OnResult is 0 by default, so the parent, which starts with 0, picks this child.
  TProbeStep* child = Probe(top.get(), "child");
  child->Before = -3;
  child->BeforeIt = MethodOf(child, "BeforeHandler");
  TAutoFree<TYA> args(New<TYA>(nullptr));
  // The child answers -2 to its parent, which unwinds to -1 and skips its own work.
  EXPECT_EQ(top->RunIt(args.get()), -1);
  // The child skipped its own work as well: its running result was negative and no child of its
  // own brought it back to 0.
  EXPECT_TRUE(Log.empty());
}

TEST_F(Steps, AGuardingActionRefusesBeforeOnAcceptAndErrorsStopTheRun) {
  TAutoFree<TComponent> form(New<TComponent>(nullptr));
  auto* action = New<TStepAction>(form.get());
  TProbeStep* step = Probe(form.get(), "step");
  step->SetAcceptAction(action);
  step->OnAccept = MethodOf(step, "AcceptHandler");
  TAutoFree<TYA> args(New<TYA>(nullptr));
  action->SetEnabled(false);
  EXPECT_EQ(step->RunIt(args.get()), 0);  // refused (-1) and unwound: the own work still runs
  // The action is asked before OnAccept, so once it refuses, the handler is not called at all.
  EXPECT_EQ(step->Accepts, 0);
  EXPECT_EQ(action->Runs, 0);
  action->SetEnabled(true);
  action->SetVisible(false);
  step->RunIt(args.get());
  EXPECT_EQ(action->Runs, 0);
  action->SetVisible(true);
  step->RunIt(args.get());
  // Now both enabled and visible, the action executes once, and only then does OnAccept get its
  // turn.
  EXPECT_EQ(action->Runs, 1);
  EXPECT_EQ(step->Accepts, 1);
  // A freed action is forgotten.
  action->Free();
  EXPECT_EQ(step->AcceptAction(), nullptr);

  step->Fail = true;
  // The exception does not leave RunIt: it turns into the result 1 and one message box with the
  // exception's text behind a fixed prefix.
  EXPECT_EQ(step->RunIt(args.get()), 1);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Ошибка выполнения: шаг сломан");
}

TEST_F(Steps, NamedStepsAndNestedStreamingOwnership) {
  TAutoFree<TComponent> owner(New<TComponent>(nullptr));
  TProbeStep* a = Probe(owner.get(), "Alpha");
  EXPECT_EQ(RunNamedStep(owner.get(), "alpha", New<TYA>(nullptr)), -1);  // exact name only
  EXPECT_EQ(RunNamedStep(owner.get(), "Alpha", New<TYA>(nullptr)), 0);
  EXPECT_EQ(a->After, 1);
  // FindStep ignores case, while RunNamedStep above wants the exact name and answers -1 when no
  // step has it.
  EXPECT_EQ(FindStep(owner.get(), "ALPHA"), a);
  EXPECT_EQ(FindStep(owner.get(), "Beta"), nullptr);

  // Read from a form text, a nested step becomes owned by its enclosing step.
  TAutoFree<TComponent> root(New<TComponent>(nullptr));
  // Both steps are read under the root, yet Inner is counted among Outer's components afterwards.
  // That ownership is what makes it run as Outer's child.
  ReadComponentFromText(
      "object R: TComponent\n"
      "  object Outer: tyFloat\n    Value = 2.5\n"
      "    object Inner: tyFloat\n      Value = 4\n    end\n  end\nend\n",
      root.get());
  auto* outer = Cast<tyFloat>(root->FindComponent("Outer"));
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(outer->ComponentCount(), 1);
  TAutoFree<TYA> args(New<TYA>(nullptr));
  EXPECT_EQ(outer->RunIt(args.get()), 0);
  // One list serves the whole run: each of the two steps appends one record to it.
  ASSERT_EQ(args->Count(), 2);
  EXPECT_DOUBLE_EQ(Cast<tyrFloat>(args->GetArg(0))->Value, 4);  // the child ran first
  EXPECT_DOUBLE_EQ(Cast<tyrFloat>(args->GetArg(1))->Value, 2.5);
}

TEST_F(Steps, ArgumentListsMadeFromOpenArrays) {
  TAutoFree<TStringList> obj(New<TStringList>());
  std::string text = "текст";
  Variant v(42);
  // One element of each supported kind. The std::string and the literal "p" both become tyrString,
  // and the class reference becomes tyrClass.
  TAutoFree<TYA> a(MakeArgs({7, true, 'x', 2.5, text, "p", obj.get(), v, std::int64_t(1) << 40,
                                      TVarRec(TStringList::StaticClass())}));
  ASSERT_EQ(a->Count(), 10);
  const char* kinds[] = {"tyrInteger", "tyrBoolean", "tyrChar",   "tyrFloat", "tyrString",
                         "tyrString",  "tyrObject",  "tyrVariant", "tyrInt64", "tyrClass"};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a->GetArg(i)->ClassName(), kinds[i]) << i;
  EXPECT_EQ(Cast<tyrString>(a->GetArg(4))->Value, "текст");
  // Negative indexes count from the end: with ten records -1 is index 9 and -10 would be the
  // first. Anything beyond either end gives null, not an error.
  EXPECT_EQ(a->GetArg(-1), a->GetArg(9));
  EXPECT_EQ(a->GetArg(10), nullptr);
  EXPECT_EQ(a->GetArg(-11), nullptr);
  // The refused element is the second of two, so the number in the text is not its position.
  EXPECT_EQ(ErrorOf<Exception>([] { TYA bad(nullptr, {1, TVarRec::Currency(10000)}); }),
            "Параметр #12 не поодерживается");

  // References resolve to the record they point at; dropping a reference never frees that one.
  TAutoFree<tyrFloat> held(New<tyrFloat>(3));
  TAutoFree<TYA> b(New<TYA>(nullptr));
  // The list owns the reference record but not the record behind it, which stays with held.
  // LastArg looks through the reference.
  b->Add(New<tyrRef>(held.get()));
  EXPECT_EQ(b->LastArg(), held.get());
  // Drops the last record, here the reference, and appends the variant in its place, so the count
  // stays 1.
  b->ReplaceArgsVariant(1, Variant(5));
  ASSERT_EQ(b->Count(), 1);
  EXPECT_EQ(b->LastArg()->GetAsVariant().AsInteger(), 5);
  EXPECT_DOUBLE_EQ(held->Value, 3);
  // A popped record leaves the list and belongs to the caller, who has to free it. An empty list
  // gives null.
  TYR* popped = b->PopArg();
  EXPECT_EQ(b->Count(), 0);
  popped->Free();
  EXPECT_EQ(b->PopArg(), nullptr);
}

TEST_F(Steps, TypedRecordsNameWhatTheyCannotDo) {
  TAutoFree<TMemDataSet> ds(New<TMemDataSet>(nullptr));
  ds->FieldDefs()->Add("NAME", ftString, 20);
  ds->FieldDefs()->Add("SUM", ftFloat);
  ds->FieldDefs()->Add("FLAG", ftBoolean);
  ds->CreateDataSet();
  ds->AppendRecord({"a", 1.0, false});
  TField* name = ds->FieldByName("NAME");
  TField* sum = ds->FieldByName("SUM");
  TAutoFree<tyrChar> c(New<tyrChar>('z'));
  TAutoFree<TStringList> other(New<TStringList>());
  EXPECT_EQ(ErrorOf<Exception>([&] { c->GetAsFloat(); }), "tyrChar Is Not Float");
  EXPECT_EQ(ErrorOf<Exception>([&] { c->GetAsVariant(); }), "tyrChar Is Not Variant");
  EXPECT_EQ(ErrorOf<Exception>([&] { c->AssignToField(name); }), "Can Not Assign tyrChar To Field (NAME)");
  EXPECT_EQ(ErrorOf<Exception>([&] { c->IsEqual(name); }), "tyrChar Is Not Equal Field (NAME)");
  EXPECT_EQ(ErrorOf<Exception>([&] { c->IsEqual(other.get()); }), "tyrChar Is Not Equal TStringList");
  TAutoFree<tyrString> s(New<tyrString>("12,5x"));
  // Only the failure is checked, not its text: "12,5x" must not be read as 12.5 with the rest
  // ignored.
  EXPECT_NE(ErrorOf<Exception>([&] { s->GetAsFloat(); }), "no exception");
  TAutoFree<tyrBoolean> b(New<tyrBoolean>(true));
  EXPECT_EQ(ErrorOf<Exception>([&] { sum->Assign(b.get()); }), "Can Not Assign tyrBoolean To Field (SUM)");

  // Assigning puts the dataset into edit mode and writes only fitting types.
  ds->Post();
  TAutoFree<tyrFloat> f(New<tyrFloat>(7.25));
  sum->Assign(f.get());
  // The Post above ended the earlier edit, so this edit state can only come from Assign.
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_DOUBLE_EQ(sum->AsFloat(), 7.25);
  EXPECT_TRUE(f->IsEqual(sum));
  TAutoFree<tyrInteger> i(New<tyrInteger>(7));
  // The field's 7.25 must not be cut to 7 to make the two match.
  EXPECT_FALSE(i->IsEqualField(sum));
  TAutoFree<tyrVariant> v(New<tyrVariant>(Variant("б")));
  name->Assign(v.get());
  EXPECT_EQ(name->AsString(), "б");
  // The same transfer started from the record's side; the field's Assign above takes the record as
  // its source.
  b->AssignToField(ds->FieldByName("FLAG"));
  EXPECT_TRUE(ds->FieldByName("FLAG")->AsBoolean());

  // An object record reads through a field, and forgets an object that is freed.
  auto* list = New<TStringList>();
  TAutoFree<tyrObject> o(New<tyrObject>(list));
  TAutoFree<tyrObject> of(New<tyrObject>(sum));
  EXPECT_DOUBLE_EQ(of->GetAsFloat(), 7.25);
  list->Free();
  EXPECT_EQ(o->Value(), nullptr);
  TAutoFree<tyrObject> none(New<tyrObject>(nullptr));
  // An object record without an object clears the field instead of raising an error.
  name->Assign(none.get());
  EXPECT_TRUE(name->IsNull());
}

TEST_F(Steps, ArithmeticWorksOnTheLastFloats) {
  // Compares the whole list after the run, not just the result, so operands left behind or records
  // taken by mistake show up. The numbers used are exact in binary, which allows ==.
  auto run = [](TY* Step, std::initializer_list<TVarRec> In, std::vector<double> Out, std::int32_t Result) {
    TAutoFree<TYA> a(MakeArgs(In));
    std::int32_t r = Step->RunIt(a.get());
    std::vector<double> got;
    for (int i = 0; i < a->Count(); ++i) got.push_back(a->GetArg(i)->GetAsFloat());
    return r == Result && got == Out;
  };
  TAutoFree<TComponent> o(New<TComponent>(nullptr));
  auto nan = std::numeric_limits<double>::quiet_NaN();
  // The last two records are the operands in the order they were added: 7 - 2 = 5. The 1 below
  // them is left alone.
  EXPECT_TRUE(run(New<tySub>(o.get()), {1.0, 7.0, 2.0}, {1, 5}, 0));
  EXPECT_TRUE(run(New<tyAdd>(o.get()), {7.0, 2.0}, {9}, 0));
  EXPECT_TRUE(run(New<tyMul>(o.get()), {7.0, 2.0}, {14}, 0));
  EXPECT_TRUE(run(New<tyDiv>(o.get()), {7.0, 2.0}, {3.5}, 0));
  // A zero divisor stops the step with 1 and leaves both operands in the list; no infinity is
  // stored.
  EXPECT_TRUE(run(New<tyDiv>(o.get()), {7.0, 0.0}, {7, 0}, 1));
  EXPECT_TRUE(run(New<tyMax>(o.get()), {7.0, 9.0}, {9}, 0));
  EXPECT_TRUE(run(New<tyMin>(o.get()), {7.0, 9.0}, {7}, 0));
  EXPECT_TRUE(run(New<tySign>(o.get()), {-3.0}, {-1}, 0));
  EXPECT_TRUE(run(New<tySign>(o.get()), {0.0}, {0}, 0));
  EXPECT_TRUE(run(New<tySign>(o.get()), {0.5}, {1}, 0));
  // Operands that are not floats stop the step and stay.
  EXPECT_TRUE(run(New<tyAdd>(o.get()), {7.0, 2}, {7, 2}, 1));
  // One operand is too few: the step stops, and the single record stays.
  EXPECT_TRUE(run(New<tyAdd>(o.get()), {7.0}, {7}, 1));
  // Equal or unordered operands keep the first one, as a new record.
  TAutoFree<TYA> a(MakeArgs({5.0, 5.0}));
  TYR* first = a->GetArg(0);
  ASSERT_EQ(New<tyMin>(o.get())->RunIt(a.get()), 0);
  EXPECT_NE(a->GetArg(0), first);
  TAutoFree<TYA> u(MakeArgs({nan, 1.0}));
  New<tyMin>(o.get())->RunIt(u.get());
  // Checked outside the run helper because NaN never equals itself, so its vector comparison would
  // fail even on the right answer.
  EXPECT_TRUE(std::isnan(u->GetArg(0)->GetAsFloat()));
}

void RoundSumStub(TObject*, Variant* Args, std::int32_t, Variant& Result) {
  Result = Variant(double(std::int64_t(Args[0].AsDouble() / Args[1].AsDouble() + 0.5)) * Args[1].AsDouble());
  Args[2] = Variant(Args[2].AsInteger() + 1);
}

TEST_F(Steps, RoundCallsTheScriptRoutineByName) {
  TScriptSandbox sandbox;
  TAutoFree<TComponent> o(New<TComponent>(nullptr));
  auto* round = New<tyRound>(o.get());
  round->Limit = 0.5;
  TAutoFree<TYA> a(MakeArgs({7.3}));
  // Without a routine of that name the run reports the error.
  EXPECT_EQ(round->RunIt(a.get()), 1);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("RoundSum"), std::string::npos) << Boxes[0];
  IPtr<IEntryItem> item = RegisterScriptFunc("RoundSum", &RoundSumStub, {0, 1, 1});  // Value, var Limit, var Mode
  ASSERT_TRUE(item);
  // The failed run left 7.3 in the list, so the same list can be used again once the routine is
  // registered.
  EXPECT_EQ(round->RunIt(a.get()), 0);
  EXPECT_DOUBLE_EQ(a->LastArg()->GetAsFloat(), 7.5);
  EXPECT_EQ(round->Mode, 1);  // by reference
}

class FieldSteps : public Steps {
 protected:
  // The base SetUp has to come first: it defines TChangeDataSet, which the next line creates.
  void SetUp() override {
    Steps::SetUp();
    Ds = New<TChangeDataSet>(nullptr);
    Ds->SetName("Data");
    Ds->FieldDefs()->Add("CODE", ftString, 10);
    Ds->FieldDefs()->Add("SUM", ftFloat);
    Ds->CreateDataSet();
    Ds->AppendRecord({"x", 2.0});
  }
  void TearDown() override {
    // A test that frees the dataset itself must set Ds to null, or it would be freed twice here.
    if (Ds) Ds->Free();
    Steps::TearDown();
  }
  TChangeDataSet* Ds = nullptr;
};

TEST_F(FieldSteps, FieldTestsReadAndAssign) {
  TAutoFree<TComponent> o(New<TComponent>(nullptr));
  auto* names = New<tyFieldNames>(o.get());
  // The field SUM matches "Sum": names are separated by semicolons and compared without regard to
  // case.
  names->FieldNames = "AMOUNT;Sum";
  auto* check = New<tyCheckField>(o.get());
  // Setting a field fills in both the dataset and the field name, which is all the step needs to
  // find the field again.
  check->SetField(Ds->FieldByName("SUM"));
  EXPECT_EQ(check->DataSet(), Ds);
  EXPECT_EQ(check->FieldName, "SUM");
  // The cast makes the argument a plain object element, the form in which a field travels through
  // an argument list.
  TAutoFree<TYA> sumArg(MakeArgs({static_cast<TObject*>(Ds->FieldByName("SUM"))}));
  TAutoFree<TYA> codeArg(MakeArgs({static_cast<TObject*>(Ds->FieldByName("CODE"))}));
  EXPECT_EQ(names->AcceptIt(sumArg.get()), 0);
  // AcceptIt answers 0 to accept and -1 to refuse, the result that would select the children of -1
  // in a full run.
  EXPECT_EQ(names->AcceptIt(codeArg.get()), -1);
  EXPECT_EQ(check->AcceptIt(sumArg.get()), 0);
  EXPECT_EQ(check->AcceptIt(codeArg.get()), -1);

  auto* get = New<tyGetField>(o.get());
  get->SetDataSet(Ds);
  get->FieldName = "CODE";
  auto* asFloat = New<tyFieldAsFloat>(o.get());
  asFloat->SetField(Ds->FieldByName("SUM"));
  TAutoFree<TYA> a(New<TYA>(nullptr));
  EXPECT_EQ(get->RunIt(a.get()), 0);
  EXPECT_EQ(asFloat->RunIt(a.get()), 0);
  ASSERT_EQ(a->Count(), 2);
  // tyGetField appends the field object itself, tyFieldAsFloat the number it holds.
  EXPECT_EQ(Cast<tyrObject>(a->GetArg(0))->Value(), Ds->FieldByName("CODE"));
  EXPECT_DOUBLE_EQ(a->GetArg(1)->GetAsFloat(), 2);

  auto* assign = New<tyAssignField>(o.get());
  assign->SetField(Ds->FieldByName("SUM"));
  a->Add(New<tyrFloat>(9.5));
  EXPECT_EQ(assign->RunIt(a.get()), 0);
  EXPECT_DOUBLE_EQ(Ds->FieldByName("SUM")->AsFloat(), 9.5);
  // The assigned 9.5 was taken off the list, so the two records from the earlier steps remain.
  EXPECT_EQ(a->Count(), 2);
  // A record held elsewhere and reached through a reference survives the assignment.
  TAutoFree<tyrString> held(New<tyrString>("y"));
  // Changing the name alone is enough to aim the step at another field of the same dataset.
  assign->FieldName = "CODE";
  a->Add(New<tyrRef>(held.get()));
  EXPECT_EQ(assign->RunIt(a.get()), 0);
  EXPECT_EQ(Ds->FieldByName("CODE")->AsString(), "y");
  EXPECT_EQ(held->Value, "y");
  // A wrong type is a run error; a missing field stops the step.
  a->Add(New<tyrBoolean>(true));
  EXPECT_EQ(assign->RunIt(a.get()), 1);
  EXPECT_EQ(Boxes.back(), "Ошибка выполнения: Can Not Assign tyrBoolean To Field (CODE)");
  assign->FieldName = "NOPE";
  EXPECT_EQ(assign->RunIt(a.get()), 1);
  // The dataset going clears the steps' reference.
  Ds->Free();
  // Tells TearDown that the dataset is already gone.
  Ds = nullptr;
  EXPECT_EQ(assign->DataSet(), nullptr);
  EXPECT_EQ(assign->Field(), nullptr);
}

TEST_F(FieldSteps, LinkTailPostsAPendingEdit) {
  TAutoFree<TComponent> o(New<TComponent>(nullptr));
  auto* tail = New<tyLinkIDTail>(o.get());
  TAutoFree<TYA> a(New<TYA>(nullptr));
  EXPECT_EQ(tail->RunIt(a.get()), 0);  // without a dataset: nothing to do
  tail->SetDataSet(Ds);
  // Leaves an edit pending for the step to post. Browse state together with the kept "z" shows
  // that it was posted and not cancelled.
  Ds->Edit();
  Ds->FieldByName("CODE")->SetAsStringValue("z");
  EXPECT_EQ(tail->RunIt(a.get()), 0);
  EXPECT_EQ(Ds->State(), dsBrowse);
  EXPECT_EQ(Ds->FieldByName("CODE")->AsString(), "z");
}

TEST_F(FieldSteps, FieldChangeRunsItsStepAfterTheSavedHandler) {
  // This has to be set before the trigger gets its dataset, because the trigger saves the handler
  // it finds and puts its own in place.
  Ds->OnFieldChange = MethodOf(Ds, "Own");
  TAutoFree<TProbeStep> owner(Probe(nullptr, "owner"));
  auto* trigger = New<tyOnFieldChange>(owner.get());
  trigger->SetDataSet(Ds);
  Ds->Change(Ds->FieldByName("SUM"));
  // Both sides ran: the saved handler recorded the field, and the trigger then ran its owner step.
  EXPECT_EQ(Ds->Seen, (std::vector<std::string>{"SUM"}));
  EXPECT_EQ(Log, (std::vector<std::string>{"owner"}));
  // An Event step runs in place of the owner, with the field as its argument.
  TProbeStep* event = Probe(nullptr, "event");
  auto* names = New<tyFieldNames>(event);
  names->FieldNames = "CODE";
  trigger->SetEvent(event);
  Ds->Change(Ds->FieldByName("SUM"));
  Ds->Change(Ds->FieldByName("CODE"));
  // The event step logs the change of SUM too, although its child lists only CODE. The child's
  // refusal, -1, is raised by one to 0 on the way up, so the event's own work still runs.
  EXPECT_EQ(Log, (std::vector<std::string>{"owner", "event", "event"}));
  EXPECT_EQ(event->After, 2);
  event->Free();
  // Freeing the event clears the trigger's reference to it.
  EXPECT_EQ(trigger->Event(), nullptr);
  // Freed before its dataset, the trigger puts the dataset's own handler back.
  trigger->Free();
  Ds->Seen.clear();
  Ds->Change(Ds->FieldByName("CODE"));
  EXPECT_EQ(Ds->Seen, (std::vector<std::string>{"CODE"}));

  // Nested in a dataset in a form text, a trigger takes that dataset.
  TAutoFree<TComponent> root(New<TComponent>(nullptr));
  ReadComponentFromText(
      "object R: TComponent\n  object D: TChangeDataSet\n    object T: tyOnFieldChange\n    end\n  end\nend\n", root.get());
  auto* d = Cast<TChangeDataSet>(root->FindComponent("D"));
  // The trigger is found on the root, so unlike a step nested in a step it is not owned by what
  // encloses it. The nesting only supplies its dataset.
  auto* t = Cast<tyOnFieldChange>(root->FindComponent("T"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->DataSet(), d);
  EXPECT_TRUE(d->OnFieldChange.Assigned());
}

TEST_F(Steps, ConstantsAndStoredValuesAppendTheirRecords) {
  TAutoFree<TComponent> o(New<TComponent>(nullptr));
  TAutoFree<TStringList> obj(New<TStringList>());
  auto* f = New<tyFloat>(o.get());
  f->Value = 1.5;
  auto* d = New<tyDateTime>(o.get());
  d->Value = 45000;
  auto* i = New<tyInteger>(o.get());
  i->Value = 3;
  auto* b = New<tyBoolean>(o.get());
  b->Value = true;
  auto* c = New<tyChar>(o.get());
  c->Value = 'q';
  auto* s = New<tyString>(o.get());
  s->Value = "строка";
  auto* ob = New<tyObject>(o.get());
  ob->SetValue(obj.get());
  auto* a = New<tyGetValueA>(o.get());
  // The step's own name is the key of the stored value; it has no separate key here.
  a->SetName("NoSuchStoredKey");
  TAutoFree<TYA> args(New<TYA>(nullptr));
  // The steps have different classes, so the list type is spelled out to give them a common base.
  // Each run appends one record to the same list.
  for (TY* step : std::initializer_list<TY*>{f, d, i, b, c, s, ob}) EXPECT_EQ(step->RunIt(args.get()), 0);
  std::vector<std::string> kinds;
  for (int k = 0; k < args->Count(); ++k) kinds.push_back(args->GetArg(k)->ClassName());
  EXPECT_EQ(kinds, (std::vector<std::string>{"tyrFloat", "tyrDateTime", "tyrInteger", "tyrBoolean", "tyrChar",
                                             "tyrString", "tyrObject"}));
  EXPECT_EQ(args->GetArg(5)->GetAsVariant().AsString(), "строка");
  EXPECT_EQ(Cast<tyrObject>(args->GetArg(6))->Value(), obj.get());
  // Without a values table the stored value is the empty default.
  EXPECT_EQ(a->RunIt(args.get()), 0);
  // Compared with what GetDBValueA answers for the same key, so the test does not fix the default
  // value itself.
  EXPECT_EQ(Cast<tyrString>(args->LastArg())->Value, GetDBValueA("NoSuchStoredKey"));
}

}  // namespace
}  // namespace qor::test
