// What a run may take and how it ends: strings and arrays built in place,
// the memory budget, the caps of the built-in functions, steps charged by
// work, Stop, and out-of-memory as a script exception.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <optional>
#include <string>
#include <thread>

#include "runtime/exceptions.h"
#include "runtime/threads.h"
#include "runtime/variant.h"
#include "script/engine_test_support.h"
#include "script/init.h"
#include "script/script.h"
#include "tests/support/allocation_count.h"

namespace script {
namespace {

using runtime::Variant;
using testing::Text;

// A program with the built-in functions below it and a few host
// procedures: Trace(s) records s, StopNow stops the program, NoMemory
// raises std::bad_alloc, Started tells a waiting test that the run began.
class LimitsHost {
  public:
    LimitsHost() {
        init();
        functions.LoadModules();
        const auto traceCall = [this](runtime::TObject*, const runtime::TClassInfo*,
                                      const std::string&, TscMethodHelper& caller) {
            if (!trace.empty()) trace += ' ';
            trace += runtime::VarToStr(caller.GetParamValue(0));
            return Variant();
        };
        functions.DeclareMethodEx("procedure Trace(s: Variant)", traceCall);
        functions.DeclareMethodEx("procedure StopNow",
                                  [this](runtime::TObject*, const runtime::TClassInfo*,
                                         const std::string&, TscMethodHelper&) {
                                      program.Stop();
                                      return Variant();
                                  });
        functions.DeclareMethodEx(
            "procedure NoMemory",
            [](runtime::TObject*, const runtime::TClassInfo*, const std::string&,
               TscMethodHelper&) -> Variant { throw std::bad_alloc(); });
        functions.DeclareMethodEx("procedure Started",
                                  [this](runtime::TObject*, const runtime::TClassInfo*,
                                         const std::string&, TscMethodHelper&) {
                                      started = true;
                                      return Variant();
                                  });
        program.ParentScript = &functions;
    }

    // Compiles the text ("" or the compile error) and runs it.
    std::string Run(const std::string& text) {
        program.Clear();
        program.SetText(text);
        if (!program.Compile()) return program.ErrorPosition + ": " + program.ErrorMessage;
        program.Execute();
        return {};
    }
    uint64_t Charged() { return program.Memory().TotalCharged(); }
    std::string Value(std::string_view name) const {
        const TscCustomVariable* item = program.FindLocal(name);
        return item != nullptr ? runtime::VarToStr(item->Value) : std::string("?");
    }

    TscScript functions;
    TscScript program;
    std::string trace;
    std::atomic<bool> started{false};
};

// ---- strings and arrays built in place -------------------------------------------------

// A page built by 2,000 appends allocates about its own size, not the sum
// of every intermediate text; so does a chain of appends whose pieces call
// functions, and 2,000 writes of a character into a 4 MB text.
TEST(RunLimitsTest, StringsAreBuiltInPlace) {
    struct Case {
        const char* name;
        const char* body;
        const char* check;  // the text the script ends with, via Trace
        uint64_t budget;    // bytes the run may allocate in all
    } cases[] = {
        {"append", "for i := 1 to 2000 do s := s + piece;", "260000", 2000000},
        {"chain", "for i := 1 to 2000 do s := s + '<li>' + IntToStr(i mod 10) + piece + '</li>';",
         "280000", 2000000},
        {"variant", "v := ''; for i := 1 to 2000 do v := v + piece; s := v;", "260000", 2000000},
        {"expression", "for i := 1 to 2000 do s := s + ('<' + piece + '>' + piece);", "524000",
         4000000},
        {"index",
         "s := 'ab'; for i := 1 to 21 do s := s + s;"
         "for i := 1 to 2000 do s[i * 2] := 'x';",
         "4194304", 40000000},
        {"variant index",
         "v := 'ab'; for i := 1 to 21 do v := v + v;"
         "for i := 1 to 2000 do v[i * 2] := 'x'; s := v;",
         "4194304", 40000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LimitsHost host;
        const std::string text = Text({"var s, piece: string; i: Integer; v: Variant;", "begin",
                                       "  piece := '" + std::string(130, 'p') + "';", "  s := '';",
                                       c.body, "  Trace(Length(s));", "end."});
        ASSERT_EQ(host.Run(text), "");
        EXPECT_EQ(host.trace, c.check);
        EXPECT_LT(host.Charged(), c.budget);
    }
}

// In-place appends keep what the source says: the value of s read before
// a function that changes it is the one appended to, and a piece that reads
// s sees it as it was before the statement.
TEST(RunLimitsTest, AppendsKeepTheOrderOfEvaluation) {
    LimitsHost host;
    ASSERT_EQ(host.Run(Text({"var s, t: string; i: Integer; v: Variant;",
                             "function Change: string; begin s := 'changed'; Result := '!' end;",
                             "function Len: string; begin Result := IntToStr(Length(s)) end;",
                             "begin", "  s := 'abc'; s := s + Change; Trace(s);",
                             "  s := 'abc'; s := s + 'x' + Change + 'y'; Trace(s);",
                             "  s := 'abc'; s := s + 'xy' + Len + Len; Trace(s);",
                             "  s := 'abc'; t := s; s := s + 'd'; s[1] := 'A'; Trace(t + ' ' + s);",
                             "  s := 'abc'; s := s + s + s; Trace(s);",
                             "  v := '5'; v := v + 1 + 2; Trace(v);", "end."})),
              "");
    EXPECT_EQ(host.trace, "abc! abcx!y abcxy33 abc Abcd abcabcabc 8");
}

TEST(RunLimitsTest, VariantArrayElementsInPlace) {
    LimitsHost host;
    ASSERT_EQ(host.Run(Text({"var v, w: Variant; i, total: Integer;", "begin",
                             "  v := VarArrayCreate([0, 39999], varVariant);",
                             "  for i := 0 to 39999 do v[i] := i * 2;", "  total := 0;",
                             "  for i := 0 to 39999 do total := total + v[i];",
                             "  w := VarArrayCreate([1, 3, 1, 3], varInteger);",
                             "  w[2, 3] := 7; v[5] := w;",
                             "  Trace(total); Trace(w[2, 3]); Trace(Length(v));", "end."})),
              "");
    EXPECT_EQ(host.trace, "1599960000 7 40000");
    // One array of 40,000 elements and a few copies, not one per access.
    EXPECT_LT(host.Charged(), 10000000u);
}

TEST(RunLimitsTest, ArraysAreLimitedByTheMemoryBudget) {
    LimitsHost host;
    ASSERT_EQ(host.Run(Text({"var a: array[0..99999] of Integer;", "begin", "  a[99999] := 5;",
                             "  Trace(a[99999]);", "end."})),
              "");
    EXPECT_EQ(host.trace, "5");
    host.program.SetMemoryLimit(1 << 20);
    EXPECT_EQ(host.Run(Text({"var a: array[0..99999] of Integer;", "begin", "end."})),
              "1:22: Array is too large");
}

// ---- caps, budget, work, stop -------------------------------------------------------------

// Every built-in that makes a text or an array refuses one beyond the caps
// with a script exception, before taking the memory.
TEST(RunLimitsTest, BuiltInsRespectTheCaps) {
    const char* statements[] = {
        "SetLength(s, 2000000000)",
        "s := 'abc'; SetLength(s, 100000000)",
        "v := 'abc'; SetLength(v, 100000000)",
        "s := 'ab'; for i := 1 to 25 do s := s + s; Insert(s, s, 2)",
        "s := 'ab'; for i := 1 to 25 do s := s + s; s := s + s + s",
        "s := 'ab'; for i := 1 to 26 do Insert(s, s, 1)",
        "s := Format('%1000000d%1000000d', [1, 2]); for i := 1 to 8 do s := s + s",
        "s := '%0:1000000d'; for i := 1 to 8 do s := s + s; s := Format(s, [1])",
        "s := 'c'; for i := 1 to 22 do s := s + s; s := FormatDateTime(s, 0)",
        "v := VarArrayCreate([0, 60000000], varVariant)",
        "v := VarArrayCreate([0, 10], varVariant); SetLength(v, 60000000)",
    };
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        LimitsHost host;
        host.program.SetMemoryLimit(size_t{256} << 20);
        ASSERT_EQ(host.Run(Text({"var s: string; v: Variant; i: Integer;", "begin", "  try",
                                 statement, "  except Trace(ExceptionClassName) end;", "end."})),
                  "");
        EXPECT_EQ(host.trace, "EOutOfMemory");
        host.program.Clear();
        EXPECT_LT(host.program.Memory().Used(), 4096u);
    }
}

// A run takes no more memory than its budget: beyond it, EOutOfMemory is
// raised into the script, which may catch it. A text of 512 KB fits in
// 1 MB; twice that, with its header, does not.
TEST(RunLimitsTest, MemoryBudgetOfARun) {
    LimitsHost host;
    host.program.SetMemoryLimit(1 << 20);
    ASSERT_EQ(host.Run(Text({"var s: string; i: Integer;", "begin", "  s := 'x';", "  try",
                             "    for i := 1 to 30 do s := s + s;",
                             "  except Trace(ExceptionClassName + ': ' + ExceptionMessage) end;",
                             "  Trace(Length(s));", "end."})),
              "");
    EXPECT_EQ(host.trace, "EOutOfMemory: Out of memory 524288");
    EXPECT_LE(host.program.Memory().Used(), size_t{1} << 20);
}

// The host objects a script makes and grows take from the same budget: a
// script that fills any of them without end fails with EOutOfMemory, before
// the memory is taken, where it would otherwise have filled the host's
// memory (each loop below would take tens of megabytes or more). What the
// failed run made is freed with its program.
TEST(RunLimitsTest, HostObjectsTakeFromTheMemoryBudget) {
    struct Row {
        const char* what;
        const char* statements;
    };
    const Row rows[] = {
        {"string list entries", "l := TStringList.Create; for i := 1 to 1000 do l.Add(s)"},
        {"inserted entries", "l := TStringList.Create; for i := 1 to 1000 do l.Insert(0, s)"},
        {"a text of many lines",
         "for i := 1 to 100 do begin l := TStringList.Create; l.Text := n end"},
        {"a comma text of many entries",
         "for i := 1 to 100 do begin l := TStringList.Create; l.CommaText := c end"},
        {"a list's items", "p := TList.Create; for i := 1 to 2000000 do p.Add(nil)"},
        {"a memory stream written",
         "m := TMemoryStream.Create; for i := 1 to 1000 do m.Write(s, "
         "Length(s))"},
        {"a write far beyond the end",
         "m := TMemoryStream.Create; m.Position := 100000000; m.Write(s, 1)"},
        {"a stream copied into itself",
         "m := TMemoryStream.Create; m.Write(s, Length(s)); m2 := TMemoryStream.Create;"
         " for i := 1 to 1000 do begin m.Position := 0; m2.CopyFrom(m, 0) end"},
        {"a list saved to a stream",
         "l := TStringList.Create; l.Add(s); m := TMemoryStream.Create;"
         " for i := 1 to 1000 do l.SaveToStream(m)"},
        {"a text loaded from a stream",
         "m := TMemoryStream.Create; m.Write(n, Length(n));"
         " for i := 1 to 100 do begin l := TStringList.Create; m.Position := 0;"
         " l.LoadFromStream(m) end"},
        {"XML elements", "x := TscXMLItem.Create; for i := 1 to 100000 do x.Add"},
        {"XML attributes", "x := TscXMLItem.Create; for i := 1 to 1000 do x.Add.Prop['a'] := s"},
        {"objects kept", "for i := 1 to 100000 do TStringList.Create"},
        {"a published text", "for i := 1 to 1000 do TComponent.Create(nil).Name := 'a' + s"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        LimitsHost host;
        host.program.SetMemoryLimit(1 << 20);
        // The budget may be too full for the script to handle the error.
        EXPECT_THROW(
            host.Run(Text({"var s, n, c: string; i: Integer; l: TStringList; p: TList;",
                           "  m, m2: TMemoryStream; x: TscXMLItem;", "begin",
                           "  s := 'x'; for i := 1 to 16 do s := s + s;",
                           "  n := #10; for i := 1 to 15 do n := n + n;",
                           "  c := ','; for i := 1 to 15 do c := c + c;", row.statements, "end."})),
            runtime::EOutOfMemory);
        EXPECT_LE(host.program.Memory().Used(), size_t{1} << 20);
        host.program.Clear();
        EXPECT_LT(host.program.Memory().Used(), 4096u);
    }
}

// Objects a script makes and keeps, empty, are charged what they take: the
// object, its part of the tables that keep it, and what it allocates as it
// is made.
TEST(RunLimitsTest, EmptyObjectsAreChargedWhatTheyTake) {
    constexpr int kObjects = 2000;
    const char* const makers[] = {
        "TObject.Create",     "TPersistent.Create",    "TList.Create",
        "TStringList.Create", "TMemoryStream.Create",  "TComponent.Create(nil)",
        "TscXMLItem.Create",  "TscXMLDocument.Create",
    };
    for (const char* maker : makers) {
        SCOPED_TRACE(maker);
        LimitsHost host;
        // The tables fill once before the count.
        ASSERT_EQ(
            host.Run(Text({"var i: Integer;", "begin",
                           "  for i := 1 to " + std::to_string(kObjects) + " do " + maker + ";",
                           "end."})),
            "");
        host.program.Clear();
        const size_t before = host.program.Memory().Used();
        int64_t held = 0;
        {
            serplow::testing::TAllocationCount count;
            ASSERT_EQ(
                host.Run(Text({"var i: Integer;", "begin",
                               "  for i := 1 to " + std::to_string(kObjects) + " do " + maker + ";",
                               "end."})),
                "");
            held = count.Held();
        }
        const double charged = double(host.program.Memory().Used() - before) / kObjects;
        EXPECT_GE(charged, double(held) / kObjects);
    }
}

// What an object holds goes back to the budget when it is freed or gives
// it up, and the budget then serves again; a script's leftovers go when
// its program is cleared.
TEST(RunLimitsTest, HostObjectsGiveTheirMemoryBack) {
    LimitsHost host;
    host.program.SetMemoryLimit(1 << 20);
    ASSERT_EQ(
        host.Run(Text({"var s: string; i, j: Integer; l: TStringList; m: TMemoryStream;",
                       "  x: TscXMLItem;", "begin", "  s := 'x'; for i := 1 to 16 do s := s + s;",
                       "  for j := 1 to 20 do begin", "    l := TStringList.Create;",
                       "    for i := 1 to 10 do l.Add(s);", "    while l.Count > 5 do l.Delete(0);",
                       "    l.Clear; for i := 1 to 10 do l.Add(s);", "    l.Free;",
                       "    m := TMemoryStream.Create; m.Write(s, Length(s)); m.Clear;",
                       "    m.Write(s, Length(s)); m.Free;",
                       "    x := TscXMLItem.Create; x.Text := s; x.Add.Prop['a'] := s;",
                       "    x.Clear; x.Text := ''; x.Add.Prop['a'] := s; x.Free;", "  end;",
                       "  l := TStringList.Create; for i := 1 to 10 do l.Add(s);",
                       "  Trace(l.Count);", "end."})),
        "");
    EXPECT_EQ(host.trace, "10");
    EXPECT_GT(host.program.Memory().Used(), size_t{10} << 16);
    host.program.Clear();
    EXPECT_LT(host.program.Memory().Used(), 4096u);
}

// Steps count the work of string operations, not only loops and calls: a
// few hundred iterations that each copy a megabyte spend a small budget.
TEST(RunLimitsTest, StepsChargeWork) {
    LimitsHost host;
    host.program.SetStepLimit(20000);
    EXPECT_THROW(
        host.Run(
            Text({"var s, t: string; i: Integer;", "begin", "  s := 'ab';",
                  "  for i := 1 to 19 do s := s + s;",
                  "  for i := 1 to 1000 do begin t := s + 'x'; t := Uppercase(t) end;", "end."})),
        EScriptStepLimit);
}

// Stop ends a run inside a long built-in, not only at the next loop
// iteration or call; neither it nor the step limit can be caught.
TEST(RunLimitsTest, StopEndsLongBuiltIns) {
    const char* longCalls[] = {
        "t := Uppercase(s)", "t := Lowercase(s)",      "i := Pos(Copy(s, 1, 100000) + 'b', s)",
        "t := s + s",        "i := CompareText(s, t)",
    };
    for (const char* call : longCalls) {
        SCOPED_TRACE(call);
        LimitsHost host;
        const std::string text =
            Text({"var s, t: string; i: Integer;", "begin", "  s := 'aa';",
                  "  for i := 1 to 22 do s := s + s; t := s + 'x';", "  try", "    StopNow;",
                  std::string("    ") + call + ";", "    Trace('after');",
                  "  except Trace('caught') end;", "end."});
        EXPECT_THROW(host.Run(text), EScriptStopped);
        EXPECT_EQ(host.trace, "");
    }
}

// Pos searches long texts in pieces: a match across the end of a piece is
// found, and a search for a long, nearly matching text spends the step
// budget instead of running for hours.
TEST(RunLimitsTest, PosOverLongTexts) {
    LimitsHost host;
    ASSERT_EQ(
        host.Run(Text({"var s, t: string; i: Integer;", "begin", "  s := 'aaaa';",
                       "  for i := 1 to 20 do s := s + s;",
                       "  t := s; t[2097153] := 'b'; Trace(Pos('ab', t));",
                       "  t := s; t[4194304] := 'b'; Trace(Pos('aab', t));",
                       "  Trace(Pos('b', s)); Trace(Pos(s + 'a', s)); Trace(Pos(s, s));", "end."})),
        "");
    EXPECT_EQ(host.trace, "2097152 4194302 0 0 1");
    host.program.SetStepLimit(5000);
    EXPECT_THROW(host.Run(Text({"var s, t: string; i: Integer;", "begin", "  s := 'aaaa';",
                                "  for i := 1 to 20 do s := s + s;",
                                "  t := Copy(s, 1, 100000) + 'b';", "  i := Pos(t, s);", "end."})),
                 EScriptStepLimit);
}

// Stop from another thread ends a run in progress.
TEST(RunLimitsTest, StopFromAnotherThread) {
    LimitsHost host;
    host.program.SetText(Text({"var s: string; i: Integer;", "begin", "  s := 'ab';",
                               "  for i := 1 to 20 do s := s + s;", "  Started;", "  while True do",
                               "    try i := Pos('x', s) except end;", "end."}));
    ASSERT_TRUE(host.program.Compile());
    std::atomic<bool> stopped{false};
    std::thread run([&] {
        try {
            host.program.Execute();
        } catch (const EScriptStopped&) {
            stopped = true;
        }
    });
    while (!host.started) std::this_thread::yield();
    host.program.Stop();
    run.join();
    EXPECT_TRUE(stopped);
}

// ---- the time limit ------------------------------------------------------------------------

// The clock of the time limits as the tests below set it: it stands still
// but for the steps each test makes it take.
std::atomic<uint64_t> testNow{0};
std::atomic<uint64_t> testTick{0};  // added at every reading
uint64_t TestClock() {
    return testNow += testTick;
}

struct TScopedTestClock {
    explicit TScopedTestClock(uint64_t tick) {
        testNow = 0;
        testTick = tick;
        SetRunClock(&TestClock);
    }
    ~TScopedTestClock() { SetRunClock(nullptr); }
};

// Steps may be slow (each iteration below raises and catches an exception,
// some microseconds): the time limit ends a run that a step limit would
// let run for days. The clock moves a second at each reading, past the
// limit at the first reading after the start.
TEST(RunLimitsTest, TheTimeLimitEndsSlowSteps) {
    const TScopedTestClock clock(1000);
    LimitsHost host;
    host.program.SetStepLimit(uint64_t{1} << 50);
    host.program.SetTimeLimit(500);
    EXPECT_THROW(host.Run(Text({"var i: Integer;", "begin", "  while True do",
                                "    try i := StrToInt('again') except i := i + 1 end;", "end."})),
                 EScriptTimeLimit);
    EXPECT_EQ(host.trace, "");
    // Every outermost run has the whole limit.
    host.program.SetTimeLimit(uint64_t{1} << 40);
    EXPECT_EQ(host.Run(Text({"var i: Integer;", "begin",
                             "  for i := 1 to 300000 do ; Trace('done')", "end."})),
              "");
    EXPECT_EQ(host.trace, "done");
}

// Time spent where a host function waits for the outside world, with the
// run's clock paused, does not count; time a host function spends
// otherwise does. Each call below takes an hour on the test's clock.
TEST(RunLimitsTest, PausedTimeDoesNotCount) {
    const TScopedTestClock clock(0);
    for (const bool paused : {true, false}) {
        SCOPED_TRACE(paused ? "paused" : "counted");
        LimitsHost host;
        host.functions.DeclareMethodEx("procedure TakeAnHour",
                                       [paused](runtime::TObject*, const runtime::TClassInfo*,
                                                const std::string&, TscMethodHelper&) {
                                           std::optional<TscRunClockPause> pause;
                                           if (paused) pause.emplace();
                                           testNow += 3600000;
                                           return Variant();
                                       });
        host.program.SetTimeLimit(1000);
        const std::string text = Text({"var i: Integer;", "begin",
                                       "  for i := 1 to 200000 do if i mod 50000 = 0 then "
                                       "TakeAnHour;",
                                       "  Trace('done')", "end."});
        if (paused) {
            EXPECT_EQ(host.Run(text), "");
            EXPECT_EQ(host.trace, "done");
        } else {
            EXPECT_THROW(host.Run(text), EScriptTimeLimit);
        }
    }
}

// ---- compiling ---------------------------------------------------------------------------

// Compiling is charged to the program's memory limit, for each token at
// least what the compiled program takes for it, whatever the text says;
// the charge goes when the program is cleared. A text too large for the
// limit fails to compile with "Out of memory" before it takes the memory.
TEST(RunLimitsTest, CompilingCountsAgainstTheMemoryLimit) {
    struct Row {
        const char* declaration;  // %d: its number
        const char* statement;
    };
    const Row rows[] = {
        {"", "  p;"},
        {"", "  x:=y;"},
        {"", "  x:=1;"},
        {"", "  Trace(x);"},
        {"", "  a[1]:=2;"},
        {"", "  x := (x * 2 + y) div 3 - (y mod 7);"},
        {"", "  case x of 1: ; end;"},
        {"", "  with o do ;"},
        {"", "  if x>1 then ;"},
        {"", "  s := s + 'abc';"},
        {"procedure p%d; begin end;", ""},
        {"var v%d: Integer;", ""},
        {"const c%d = 1;", ""},
        {"function f%d(a, b: Integer): Integer; begin Result := a end;", ""},
        {"var w%d: array[1..2] of Integer;", ""},
    };
    // What a text takes and is charged, less what the program around the
    // copies does.
    struct Compiled {
        int64_t held;
        int64_t charged;
    };
    const auto compile = [](const std::string& declarations, const std::string& statements) {
        LimitsHost host;
        host.program.SetText(
            "var x, y: Integer; s: string; a: array[1..3] of Integer; o: Variant;\r\n"
            "procedure p; begin end;\r\n" +
            declarations + "begin\r\n" + statements + "end.\r\n");
        Compiled compiled{};
        {
            serplow::testing::TAllocationCount count;
            EXPECT_TRUE(host.program.Compile()) << host.program.ErrorMessage;
            compiled.held = count.Held();
        }
        compiled.charged = int64_t(host.program.Memory().Used());
        host.program.Clear();
        EXPECT_LT(host.program.Memory().Used(), 4096u);
        return compiled;
    };
    const Compiled empty = compile("", "");
    constexpr int kCopies = 500;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.declaration) + row.statement);
        std::string declarations;
        std::string statements;
        for (int i = 0; i < kCopies; ++i) {
            std::string declaration = row.declaration;
            if (const size_t at = declaration.find("%d"); at != std::string::npos)
                declaration.replace(at, 2, std::to_string(i));
            if (!declaration.empty()) declarations += declaration + "\r\n";
            if (*row.statement != '\0') statements += std::string(row.statement) + "\r\n";
        }
        const Compiled copies = compile(declarations, statements);
        EXPECT_GE(copies.charged - empty.charged, copies.held - empty.held);
    }

    // Some 80 MB of compiled program under a limit of 4 MB.
    constexpr size_t kLimit = size_t{4} << 20;
    LimitsHost host;
    host.program.SetMemoryLimit(kLimit);
    std::string text = "var x, y: Integer;\r\nbegin\r\n";
    for (int i = 0; i < 200000; ++i) text += "  x:=y;\r\n";
    text += "end.\r\n";
    host.program.SetText(text);
    size_t allocated = 0;
    {
        serplow::testing::TAllocationCount count;
        EXPECT_FALSE(host.program.Compile());
        allocated = count.Bytes();
    }
    EXPECT_EQ(host.program.ErrorMessage, "Out of memory");
    EXPECT_LT(allocated, 4 * kLimit + 2 * text.size());
    host.program.Clear();
    EXPECT_LT(host.program.Memory().Used(), 4096u);
}

// Running out of memory is a script exception: the script may catch it,
// and what it does not catch leaves Execute as EOutOfMemory.
TEST(RunLimitsTest, OutOfMemoryIsAScriptException) {
    LimitsHost host;
    ASSERT_EQ(
        host.Run(Text({"begin", "  try NoMemory except Trace(ExceptionClassName) end;", "end."})),
        "");
    EXPECT_EQ(host.trace, "EOutOfMemory");
    EXPECT_THROW(host.Run(Text({"begin NoMemory end."})), runtime::EOutOfMemory);
    ASSERT_EQ(
        host.Run(Text({"function F: Integer; begin NoMemory; Result := 1 end;", "begin end."})),
        "");
    EXPECT_THROW(host.program.CallScriptFunction("F", Variant()), runtime::EOutOfMemory);
}

}  // namespace
}  // namespace script
