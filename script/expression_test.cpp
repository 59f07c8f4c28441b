// Expressions: values and types by precedence, short-circuiting, folding,
// operator assignments, and the data paths of designators.
#include "script/expression.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/variant.h"
#include "script/designator.h"
#include "script/engine_test_support.h"
#include "script/errors.h"
#include "script/statements.h"

namespace script {
namespace {

using runtime::Variant;
using testing::TestHost;
using testing::Text;

// The value and the type name of `expression` assigned to a Variant.
struct Evaluated {
    // The compiler's message, empty when the program compiled; on a failure `value` and `typeName`
    // keep their defaults, because Evaluate returns before running.
    std::string error;
    Variant value;
    std::string typeName;
};

// Wraps `expression` in a whole program: the declarations, a Variant `v`, then a = 5, b = False, s
// = 'xy', then `v := expression`. It compiles, runs, and reads `v` back. The type name comes from
// the assignment's value expression, not from the Variant.
Evaluated Evaluate(TestHost& host, const std::string& expression,
                   const std::string& declarations = "var a: Integer; b: Boolean; s: String;") {
    Evaluated result;
    result.error =
        host.Compile(Text({declarations, "var v: Variant;", "begin",
                           "  a := 5; b := False; s := 'xy';", "  v := " + expression, "end."}));
    if (!result.error.empty()) return result;
    host.script.Execute();
    result.value = host.Value("v");
    const TscStatement& main = host.script.MainList();
    // The last statement of the main list is always the `v := expression` assignment built above.
    // The reference dynamic_cast throws std::bad_cast if it is anything else.
    const auto& last = dynamic_cast<const TscAssignmentStmt&>(*main.Children.Last());
    result.typeName = last.ValueExpr->TypeName();
    return result;
}

TEST(ExpressionTest, ValuesAndTypes) {
    struct Row {
        std::string expression;
        Variant value;
        std::string typeName;
    };
    // Some rows check grouping and types. "10 - 4 - 3" gives 3 only if it groups to the left. "/"
    // gives Extended even for an exact 6 / 3. 3000000000 does not fit 32 bits, so its Variant is
    // int64 while the type name stays Integer. "not True = False" is true because not binds
    // tighter than =. s[2] is 'y', so strings index from 1.
    const Row rows[] = {
        {"2 + 3 * 4", Variant(14), "Integer"},
        {"(2 + 3) * 4", Variant(20), "Integer"},
        {"-2 * 3", Variant(-6), "Integer"},
        {"10 - 4 - 3", Variant(3), "Integer"},
        {"2 * 3 + 4 * 5", Variant(26), "Integer"},
        {"7 / 2", Variant(3.5), "Extended"},
        {"6 / 3", Variant(2.0), "Extended"},
        {"7 div 2", Variant(3), "Integer"},
        {"7 mod 2", Variant(1), "Integer"},
        {"2 + 3.5", Variant(5.5), "Extended"},
        {"1 or 2", Variant(3), "Integer"},
        {"5 xor 3", Variant(6), "Integer"},
        {"1 shl 4", Variant(16), "Integer"},
        {"256 shr 4", Variant(16), "Integer"},
        {"$FF + 1", Variant(256), "Integer"},
        {"3000000000", Variant(int64_t{3000000000}), "Integer"},
        {"'a' < 'b'", Variant(true), "Boolean"},
        {"'ab' + 'cd'", Variant("abcd"), "String"},
        {"1 < 2.5", Variant(true), "Boolean"},
        {"not True = False", Variant(true), "Boolean"},
        {"not (1 = 2)", Variant(true), "Boolean"},
        {"True and not False", Variant(true), "Boolean"},
        {"a * 2 + 1", Variant(11), "Integer"},
        {"-a", Variant(-5), "Integer"},
        {"a in [1, 3..5, 9]", Variant(true), "Boolean"},
        {"2 in [1, 3..5, 9]", Variant(false), "Boolean"},
        {"9 in [1, 3..5, 9]", Variant(true), "Boolean"},
        {"s + 'z'", Variant("xyz"), "String"},
        {"s[2]", Variant("y"), "Char"},
        {"(a > 1) and (a < 10) or b", Variant(true), "Boolean"},
    };
    // Each row gets a fresh host, so nothing compiled or assigned for one row carries into the
    // next.
    for (const Row& row : rows) {
        TestHost host;
        const Evaluated got = Evaluate(host, row.expression);
        ASSERT_EQ(got.error, "") << row.expression;
        // The Variant types are compared on their own, so the right number in the wrong variant
        // type (an Extended 14.0 where an Integer 14 is expected) fails here.
        EXPECT_EQ(got.value.Type(), row.value.Type()) << row.expression;
        EXPECT_TRUE(got.value == row.value)
            << row.expression << " gave " << runtime::VarToStr(got.value);
        EXPECT_EQ(got.typeName, row.typeName) << row.expression;
    }
}

// The position is the operator's, as the intermediate form records it (just
// after the operator's text).
TEST(ExpressionTest, IncompatibleOperandsFailAtTheOperator) {
    struct Row {
        std::string expression;
        std::string error;
    };
    const Row rows[] = {
        {"'a' * 2", "Incompatible types at 5:13"}, {"True + 1", "Incompatible types at 5:14"},
        {"s - 'x'", "Incompatible types at 5:11"}, {"b < 1", "Incompatible types at 5:11"},
        {"a + 'x'", "Incompatible types at 5:11"}, {"-s", "Incompatible types at 5:9"},
    };
    for (const Row& row : rows) {
        TestHost host;
        EXPECT_EQ(Evaluate(host, row.expression).error, row.error) << row.expression;
    }
}

// The right side of a Boolean "and"/"or" runs only when it decides.
TEST(ExpressionTest, BooleanAndOrShortCircuit) {
    // Only F(3) and F(4) trace. In "False and" and "True or" the left side already decides, so
    // F(1) and F(2) never run. The `if (1 = 2) and F(5)` skips F(5) the same way, so 'no' never
    // appears either.
    TestHost host;
    EXPECT_EQ(
        host.Run(Text({"function F(x: Integer): Boolean;", "begin Trace(x); Result := True end;",
                       "var b: Boolean;", "begin", "  b := False and F(1);", "  b := True or F(2);",
                       "  b := True and F(3);", "  b := False or F(4);",
                       "  if (1 = 2) and F(5) then Trace('no');", "end."})),
        "3 4");
}

TEST(ExpressionTest, ConstantPartsAreFoldedButFailuresWaitForTheRun) {
    TestHost host;
    // Limit is declared as 2 * 3, so it is stored read-only as 6. Limit + 1 then folds to the
    // constant 7.
    ASSERT_EQ(host.Compile(Text({"const Limit = 2 * 3;", "var v: Variant;", "begin",
                                 "  v := Limit + 1;", "end."})),
              "");
    const auto& assignment =
        dynamic_cast<const TscAssignmentStmt&>(*host.script.MainList().Children.Items(0));
    // Folded into one constant: nothing left to read.
    EXPECT_EQ(assignment.ValueExpr->DirectOperand(), nullptr);
    EXPECT_TRUE(assignment.ValueExpr->GetValue() == Variant(7));
    const TscCustomVariable* limit = host.script.FindLocal("Limit");
    ASSERT_NE(limit, nullptr);
    EXPECT_TRUE(limit->ReadOnly);
    EXPECT_TRUE(limit->Value == Variant(6));

    // 1 div 0 compiles and fails only when it runs.
    ASSERT_EQ(host.Compile(Text({"var v: Variant;", "begin v := 1 div 0 end."})), "");
    EXPECT_THROW(host.script.Execute(), runtime::EDivByZero);
}

TEST(ExpressionTest, OperatorAssignments) {
    struct Row {
        std::string statement;
        bool adding;  // built as an adding assignment
        Variant value;
    };
    // x + 1 and 1 + x both become the adding form, since integer addition is symmetric. s + 'b'
    // does too, but 'b' + s does not, because it prepends. No subtraction or multiplication row is
    // built as adding.
    const Row rows[] = {
        {"x := x + 1", true, Variant(11)},      {"x := 1 + x", true, Variant(11)},
        {"x := x - 4", false, Variant(6)},      {"x := 4 - x", false, Variant(-6)},
        {"x := x * 3", false, Variant(30)},     {"s := s + 'b'", true, Variant("ab")},
        {"s := 'b' + s", false, Variant("ba")},
    };
    for (const Row& row : rows) {
        TestHost host;
        ASSERT_EQ(host.Compile(Text({"var x: Integer; s: String;", "begin", "  x := 10; s := 'a';",
                                     "  " + row.statement, "end."})),
                  "")
            << row.statement;
        host.script.Execute();
        const TscStatement& last = *host.script.MainList().Children.Last();
        EXPECT_EQ(dynamic_cast<const TscAssignPlusStmt*>(&last) != nullptr, row.adding)
            << row.statement;
        // The variable to check is picked from the statement's first character: x or s.
        const char* name = row.statement[0] == 'x' ? "x" : "s";
        EXPECT_TRUE(host.Value(name) == row.value) << row.statement;
    }
}

TEST(ExpressionTest, ArraysStringsAndVarParameters) {
    TestHost host;
    // g's first index runs 1..3 and its second 0..3, and x runs 0..2, so x[2] is 2 * 2 = 4. s[2]
    // := 'Z' turns 'abc' into 'aZc'. Swap through var parameters exchanges v ('one') and s
    // ('two'), giving "two one".
    EXPECT_EQ(host.Run(Text({"var g: array[1..3, 4] of Variant;", "    x: array[3] of Integer;",
                             "    s: String; v: Variant; i: Integer;",
                             "procedure Swap(var a, b: Variant);", "var t: Variant;",
                             "begin t := a; a := b; b := t end;", "begin",
                             "  g[2, 3] := 'x'; g[1, 0] := 5;", "  Trace(g[2, 3]); Trace(g[1, 0]);",
                             "  for i := 0 to 2 do x[i] := i * i;", "  Trace(x[2]);",
                             "  s := 'abc'; s[2] := 'Z'; Trace(s);", "  v := 'one'; s := 'two';",
                             "  Swap(v, s); Trace(v); Trace(s);", "end."})),
              "x 5 4 aZc two one");
}

// Out-of-range indexes raise instead of touching memory outside the data.
TEST(ExpressionTest, IndexesOutsideTheDataRaise) {
    // Each script goes past an edge. s[4] is past the end of a three-character string; s[0] is
    // below its first index 1. x[3] is past an array of 0..2, and x[0] is below an array of 1..2.
    const std::string scripts[] = {
        Text({"var s: String;", "begin s := 'abc'; Trace(s[4]) end."}),
        Text({"var s: String;", "begin s := 'abc'; s[0] := 'x' end."}),
        Text({"var x: array[3] of Integer;", "begin x[3] := 1 end."}),
        Text({"var x: array[1..2] of Integer;", "begin Trace(x[0]) end."}),
    };
    for (const std::string& text : scripts) {
        TestHost host;
        ASSERT_EQ(host.Compile(text), "") << text;
        // Any runtime::Exception is accepted; the tests do not pin the exact kind per case.
        EXPECT_THROW(host.script.Execute(), runtime::Exception) << text;
    }
}

// Adds the pieces to the expression: numbers as constants, the rest as
// operators.
void Feed(TscExpression& expression, const std::vector<std::string>& pieces) {
    // A piece whose first character is a digit is read with std::stoi as an Integer constant;
    // every other piece goes to AddOperator as its text, brackets included.
    for (const std::string& piece : pieces) {
        if (std::isdigit(static_cast<unsigned char>(piece[0])))
            expression.AddConstant(Variant(std::stoi(piece)));
        else
            expression.AddOperator(piece);
    }
}

// Inserting by precedence, straight through the interface.
TEST(ExpressionTest, TreeFollowsPrecedenceAsOperandsArrive) {
    TestHost host;
    struct Row {
        std::vector<std::string> pieces;  // operators, or numbers
        Variant value;
    };
    // 1 + 2 * 3 - 4 is 1 + 6 - 4 = 3. "8 div 2 div 2" gives 2 only when grouped to the left, as (8
    // div 2) div 2; the other way, 8 div (2 div 2), is 8.
    const Row rows[] = {
        {{"1", "+", "2", "*", "3", "-", "4"}, Variant(3)},
        {{"(", "1", "+", "2", ")", "*", "3"}, Variant(9)},
        {{"unminus", "2", "*", "3"}, Variant(-6)},
        {{"2", "*", "(", "3", "+", "(", "4", "-", "1", ")", ")"}, Variant(12)},
        {{"8", "div", "2", "div", "2"}, Variant(2)},
    };
    for (const Row& row : rows) {
        TscExpression expression(host.script);
        Feed(expression, row.pieces);
        ASSERT_EQ(expression.Finish(), "");
        EXPECT_TRUE(expression.GetValue() == row.value);
    }
    // A closing bracket with no open one throws at AddOperator itself, before any Finish.
    TscExpression unbalanced(host.script);
    unbalanced.AddConstant(Variant(1));
    EXPECT_THROW(unbalanced.AddOperator(")"), EScriptError);
}

// An expression of one operand goes without the root that operators climb
// to; the first operator brings it, above what is there already.
TEST(ExpressionTest, OneOperandAndTheFirstOperator) {
    TestHost host;
    // A lone constant finishes and evaluates to itself with no operator above it.
    TscExpression one(host.script);
    one.AddConstant(Variant(7));
    ASSERT_EQ(one.Finish(), "");
    EXPECT_TRUE(one.GetValue() == Variant(7));

    struct Row {
        std::vector<std::string> pieces;
        Variant value;
    };
    // The bracket rows check that a bracketed operand is taken as one operand. In 5 - (2) it is on
    // the right, in not (1 = 2) under a unary operator, and in (4) it stands alone.
    const Row rows[] = {
        {{"5", "-", "2"}, Variant(3)},
        {{"5", "-", "(", "2", ")"}, Variant(3)},
        {{"not", "(", "1", "=", "2", ")"}, Variant(true)},
        {{"(", "4", ")"}, Variant(4)},
    };
    for (const Row& row : rows) {
        TscExpression expression(host.script);
        Feed(expression, row.pieces);
        ASSERT_EQ(expression.Finish(), "") << row.pieces.size();
        EXPECT_TRUE(expression.GetValue() == row.value) << row.pieces.size();
    }

    // Finish on an expression with no operand throws. Two constants in a row with no operator
    // between them throw at the second AddConstant.
    TscExpression empty(host.script);
    EXPECT_THROW((void)empty.Finish(), EScriptError);
    TscExpression twoOperands(host.script);
    twoOperands.AddConstant(Variant(1));
    EXPECT_THROW(twoOperands.AddConstant(Variant(2)), EScriptError);
}

// Flat expressions as long as generated code writes them compile, fold,
// run and go away on a thread with a small stack: no walk over the tree
// takes a machine call per operator.
TEST(ExpressionTest, LongFlatExpressionsNeedNoStackPerTerm) {
    // flat repeats `term` `count` times joined by `op`, e.g. flat("y", " + ", 3) is "y + y + y".
    const auto flat = [](const std::string& term, const char* op, int count) {
        std::string text = term;
        for (int i = 1; i < count; ++i) text += op + term;
        return text;
    };
    // The traces follow from y = 2. 20000 terms of y give 40000. 1 minus 19999 ones gives -19998.
    // Every (y = 3) is False, so the or of all of them is False. 10000 copies of 'ab' make a
    // string of 20000 characters.
    const std::string text =
        Text({"var x, y: Integer; b: Boolean; s: String;", "begin", "  y := 2;",
              "  x := " + flat("y", " + ", 20000) + ";", "  Trace(x);",
              "  x := " + flat("1", " - ", 20000) + ";", "  Trace(x);",
              "  b := " + flat("(y = 3)", " or ", 10000) + ";", "  Trace(b);",
              "  s := " + flat("'ab'", " + ", 10000) + ";", "  Trace(Length(s));", "end."});
    class SmallStack : public runtime::TThread {
      public:
        explicit SmallStack(const std::string& text) : text_(text) {
            // The thread's stack is 4 << 20 = 4194304 bytes (4 MiB).
            SetStackSize(std::size_t{4} << 20);
        }
        // Waiting in the destructor keeps the thread from outliving `text_`, which refers to the
        // caller's string.
        ~SmallStack() override { TerminateAndWait(); }
        std::string result;

      protected:
        // The whole compile-and-run happens on this thread, so its small stack is what the long
        // expressions must fit in.
        void Execute() override {
            TestHost host;
            result = host.Run(text_);
        }

      private:
        // A reference, not a copy: the test's `text` lives until after WaitFor, so it stays valid
        // for the run.
        const std::string& text_;
    };
    SmallStack thread(text);
    thread.Start();
    thread.WaitFor();
    // The check that nothing escaped Execute comes before `result` is read, so a failed run stops
    // here rather than at a comparison with an empty trace.
    ASSERT_FALSE(thread.FatalException());
    EXPECT_EQ(thread.result, "40000 -19998 False 20000");
}

}  // namespace
}  // namespace script
