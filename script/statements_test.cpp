// Statement execution: each row is a script and the trace it leaves.
#include <gtest/gtest.h>

#include <string>

#include "script/engine_test_support.h"
#include "script/statements.h"

namespace script {
namespace {

using testing::TestHost;
using testing::Text;

// One row: the script text, the trace it must leave and a name that is printed when the row fails.
struct TraceCase {
    const char* name;
    std::string text;
    std::string trace;
};

// Rows that count from an unassigned variable rely on fresh variables reading as zero. In the
// while row, i goes to 1 (traced), 2 (continue skips the trace), 3 (traced) and 4 (break), giving
// "1 3 after". In the row that changes the loop variable, the count of three is fixed before the
// first iteration, so adding 10 to i still leaves n at 3.
TEST(StatementTest, TracesOfControlFlow) {
    const TraceCase cases[] = {
        {"for counts up and leaves the end value",
         Text(
             {"var i: Integer;", "begin", "  for i := 1 to 3 do Trace(i);", "  Trace(i);", "end."}),
         "1 2 3 3"},
        {"for downto", Text({"var i: Integer;", "begin for i := 3 downto 1 do Trace(i) end."}),
         "3 2 1"},
        {"for without iterations keeps the variable",
         Text({"var i: Integer;", "begin i := 7; for i := 5 to 1 do Trace(i); Trace(i) end."}),
         "7"},
        {"for from 1 to 1 runs once",
         Text({"var i: Integer;", "begin for i := 1 to 1 do Trace(i) end."}), "1"},
        {"changing the loop variable does not change the count",
         Text({"var i, n: Integer;", "begin",
               "  for i := 1 to 3 do begin i := i + 10; n := n + 1 end;", "  Trace(n)", "end."}),
         "3"},
        {"while with break and continue",
         Text({"var i: Integer;", "begin", "  while i < 10 do begin", "    i := i + 1;",
               "    if i = 2 then continue;", "    if i = 4 then break;", "    Trace(i)", "  end;",
               "  Trace('after')", "end."}),
         "1 3 after"},
        {"repeat until",
         Text({"var i: Integer;", "begin repeat i := i + 1; Trace(i) until i >= 3 end."}), "1 2 3"},
        {"case picks the first matching selector",
         Text({"var x: Integer;", "begin", "  x := 3;",
               "  case x of 1: Trace('one'); 2..4: Trace('range'); 3: Trace('three') else "
               "Trace('else') end",
               "end."}),
         "range"},
        {"an empty case selector matches its values",
         Text({"var x: Integer;", "begin", "  x := 1;",
               "  case x of 1: ; 2: Trace('two') else Trace('else') end;", "  Trace('done')",
               "end."}),
         "done"},
        {"case else", Text({"begin case 9 of 1: Trace('one') else Trace('else') end end."}),
         "else"},
        {"set constructor membership",
         Text({"var x: Integer;", "begin", "  for x := 1 to 6 do if x in [1, 3..5] then Trace(x)",
               "end."}),
         "1 3 4 5"},
        {"try except sets the exception variables and skips the rest",
         Text({"begin", "  try", "    Trace('a'); Fail('boom'); Trace('b')", "  except",
               "    Trace(ExceptionClassName); Trace(ExceptionMessage)", "  end;", "  Trace('c')",
               "end."}),
         "a EConvertError boom c"},
        {"try finally runs the handler on the way of an exception",
         Text({"begin", "  try", "    try Fail('x') finally Trace('finally') end",
               "  except Trace('caught') end", "end."}),
         "finally caught"},
        {"break inside try/finally runs the whole finally part",
         Text({"var i: Integer;", "begin", "  for i := 1 to 3 do", "    try",
               "      if i = 2 then break;", "      Trace(i)", "    finally",
               "      Trace('f1'); Trace('f2')", "    end;", "  Trace('end')", "end."}),
         "1 f1 f2 f1 f2 end"},
        {"continue inside try/finally runs the whole finally part",
         Text({"var i: Integer;", "begin", "  for i := 1 to 2 do", "    try", "      continue;",
               "      Trace('never')", "    finally", "      Trace('f1'); Trace('f2')", "    end",
               "end."}),
         "f1 f2 f1 f2"},
        {"exit inside try/finally runs the finally part, then leaves",
         Text({"procedure P;", "begin", "  try Trace('body'); exit; Trace('never')",
               "  finally Trace('f1'); Trace('f2') end;", "  Trace('never')", "end;", "begin P;",
               "Trace('back') end."}),
         "body f1 f2 back"},
        {"exit leaves the procedure and nothing of the caller",
         Text({"procedure P;", "var i: Integer;", "begin",
               "  for i := 1 to 5 do begin if i = 2 then exit; Trace(i) end;", "  Trace('never')",
               "end;", "begin P; Trace('caller') end."}),
         "1 caller"},
        {"if else",
         Text({"begin if 1 > 2 then Trace('a') else Trace('b'); if True then Trace('c') end."}),
         "b c"},
        {"a character of a string variable",
         Text({"var s: String;", "begin s := 'abc'; Trace(s[2]) end."}), "b"},
        {"nested loops: break leaves only the inner one",
         Text({"var i, j: Integer;", "begin", "  for i := 1 to 2 do",
               "    for j := 1 to 3 do begin", "      if j = 2 then break;",
               "      Trace(IntToStr(i) + ':' + IntToStr(j))", "    end", "end."}),
         "1:1 2:1"},
    };
    // A new host per row, so no variable, trace or flow flag carries from one row into the next.
    for (const TraceCase& c : cases) {
        TestHost host;
        EXPECT_EQ(host.Run(c.text), c.trace) << c.name;
    }
}

// A stray break stops the rest of the program, and the next run starts
// afresh: the flag does not leak.
TEST(StatementTest, StrayBreakDoesNotLeakIntoTheNextRun) {
    // P breaks on its first call, yet the caller goes on and calls P again, which breaks too. So
    // each call traces only 'p', giving "p p".
    TestHost host;
    ASSERT_EQ(host.Compile(Text({"var n: Integer;", "procedure P;", "begin", "  Trace('p');",
                                 "  if n = 0 then break;", "  Trace('p2')", "end;",
                                 "begin n := 0; P; P end."})),
              "");
    host.script.Execute();
    EXPECT_EQ(host.Trace(), "p p");
    host.trace.clear();
    // In both runs the break ends the main list before the Trace, so nothing is traced.
    ASSERT_EQ(host.Compile(Text({"begin break; Trace('no') end."})), "");
    host.script.Execute();
    host.script.Execute();
    EXPECT_EQ(host.Trace(), "");
    // A procedure called after its stray break runs whole.
    ASSERT_EQ(host.Compile(Text({"var n: Integer;", "procedure P;", "begin", "  Trace(n);",
                                 "  if n = 0 then break;", "  Trace('rest')", "end;",
                                 "begin P; n := 1; P end."})),
              "");
    host.trace.clear();
    host.script.Execute();
    EXPECT_EQ(host.Trace(), "0 1 rest");
}

// A with statement evaluates its target once, before the block runs: as
// the builder makes it (the block after it in the enclosing list), and
// with the block in the statement's own list.
TEST(StatementTest, WithEvaluatesItsTargetBeforeItsBlock) {
    // Target traces its call count, so "target1" shows it was evaluated exactly once, before the
    // block.
    const std::string text = Text({"var n: Integer;", "function Target: Variant;",
                                   "begin n := n + 1; Trace('target' + IntToStr(n)); Result := n "
                                   "end;",
                                   "begin with Target do Trace('block') end."});
    TestHost host;
    EXPECT_EQ(host.Run(text), "target1 block");

    // After recompiling, the main list holds the with statement and then its block. Moving the
    // block into the with statement's own list checks the other form, and the trace must stay the
    // same.
    ASSERT_EQ(host.Compile(text), "");
    TscStatement& main = host.script.MainList();
    ASSERT_EQ(main.Children.Count(), 2);
    main.Children.Items(0)->Add(main.Children.Remove(1));
    host.trace.clear();
    host.script.Execute();
    EXPECT_EQ(host.Trace(), "target1 block");
}

// The first run raises before any Trace. The second run traces 2, which shows that n kept its
// value across Execute calls and that the script still runs after the exception.
TEST(StatementTest, ExceptionsOutsideTryLeaveExecuteAndTheScriptStaysUsable) {
    TestHost host;
    ASSERT_EQ(host.Compile(Text({"var n: Integer;", "begin", "  n := n + 1;",
                                 "  if n = 1 then Fail('first');", "  Trace(n)", "end."})),
              "");
    try {
        host.script.Execute();
        FAIL() << "no exception";
    } catch (const runtime::EConvertError& e) {
        EXPECT_EQ(e.Message(), "first");
    }
    host.script.Execute();
    EXPECT_EQ(host.Trace(), "2");
}

// The handler is set on host.global, but the sender it receives is host.script. The unit is empty
// here, so each entry starts with "@" followed by line:column.
TEST(StatementTest, RunLineReportsEachStatementToTheNearestHandler) {
    TestHost host;
    std::vector<std::string> lines;
    TscScript* sender = nullptr;
    host.global.OnRunLine = TscRunLineEvent(
        [&](runtime::TObject* s, const std::string& unit, const std::string& position) {
            sender = static_cast<TscScript*>(s);
            lines.push_back(unit + "@" + position);
        });
    ASSERT_EQ(host.Compile(Text({"var i: Integer;", "begin", "  i := 1;", "  while i < 3 do",
                                 "    i := i + 1", "end."})),
              "");
    host.script.Execute();
    EXPECT_EQ(sender, &host.script);
    // The while reports once; its body each time.
    const std::vector<std::string> expected{"@3:3", "@4:3", "@5:5", "@5:5"};
    EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace script
