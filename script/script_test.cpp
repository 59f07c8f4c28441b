// The script component: registration semantics, calls by name, host classes
// and objects, modules, and the limits of a run.
#include "script/script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/component.h"
#include "runtime/events.h"
#include "runtime/exceptions.h"
#include "runtime/handles.h"
#include "runtime/properties.h"
#include "runtime/stringlist.h"
#include "script/engine_test_support.h"
#include "script/errors.h"
#include "script/il_parser.h"
#include "script/statements.h"

namespace script {
namespace {

using runtime::Variant;
using testing::TestHost;
using testing::Text;

// A host component with published properties of several kinds and an event.
class TTestItem : public runtime::TComponent {
    RUNTIME_CLASS(TTestItem)

  public:
    // Tests build the item on the stack with a null owner. FormsExposeTheirComponents instead
    // makes one through NewComponent, with the form as owner, so the form can find it by name.
    explicit TTestItem(runtime::TComponent* owner) : runtime::TComponent(owner) {}

    // Caption, Count, Active and Ratio are published below by RUNTIME_FIELD. Scripts therefore
    // read and write these fields in place, and PublishedPropertiesAreMembers checks the new
    // values on the C++ object after the run.
    std::string Caption;
    int32_t Count = 0;
    bool Active = false;
    double Ratio = 0;
    // Published as an event, not a plain field. EventsRunScriptProcedures assigns a script
    // procedure name to it, and the bridge from DeclareEvent sets this member to a callable value.
    runtime::TNotifyEvent OnChange;

    // The only accessor for the read-only property Total. With no setter registered, a script
    // assignment to Item.Total fails at compile time.
    int32_t GetCount() const { return Count; }
};

// Each entry publishes one member under the name given. TComponent is named as ancestor, so the
// class info chains to it.
RUNTIME_BEGIN_CLASS(TTestItem, runtime::TComponent)
RUNTIME_FIELD(Caption);
RUNTIME_FIELD(Count);
RUNTIME_FIELD(Active);
RUNTIME_FIELD(Ratio);
// Getter only: "Item.Total := 1" compiles to "Left side cannot be assigned to at 1:7".
RUNTIME_READONLY(Total, GetCount);
RUNTIME_FIELD(OnChange);
RUNTIME_END_CLASS

// Forms are recognised by their ancestry.
class TForm : public runtime::TComponent {
    RUNTIME_CLASS(TForm)

  public:
    explicit TForm(runtime::TComponent* owner) : runtime::TComponent(owner) {}
};
// Adds nothing of its own. Only its ancestry through TForm separates it from a plain component,
// and DeclareForm is handed one in FormsExposeTheirComponents.
class TForm1 : public TForm {
    RUNTIME_CLASS(TForm1)

  public:
    explicit TForm1(runtime::TComponent* owner) : TForm(owner) {}
};
// Neither form class publishes members. TForm1 names TForm as its parent here, which is what
// carries the ancestry into the class info.
RUNTIME_BEGIN_CLASS(TForm, runtime::TComponent)
RUNTIME_END_CLASS
RUNTIME_BEGIN_CLASS(TForm1, TForm)
RUNTIME_END_CLASS

// A notify-event bridge of the kind the event bridge module provides.
class TestNotifyBridge : public TscCustomEvent {
  public:
    using TscCustomEvent::TscCustomEvent;
    // Builds the method the host event will hold. When the host fires the event, the lambda wraps
    // the sender and passes it as the single argument to the script procedure through CallHandler.
    runtime::TMethod HandlerAddress() override {
        return runtime::TNotifyEvent(
                   [this](runtime::TObject* sender) {
                       // The sender goes over as a handle, not a raw pointer. That is why the
                       // script parameter typed TTestItem can read Sender.Caption in
                       // EventsRunScriptProcedures.
                       const Variant args[] = {Variant(runtime::HandleOf(sender))};
                       CallHandler(args);
                   },
                   this)
            .ToMethod();
    }
    // Factory in the shape DeclareEvent takes: one bridge per host object and script procedure,
    // owned by the caller through the unique_ptr.
    static std::unique_ptr<TscCustomEvent> Make(runtime::TObject* host, TscProcVariable* proc) {
        return std::make_unique<TestNotifyBridge>(host, proc);
    }
};

// ---- registration ----------------------------------------------------------------------

TEST(ScriptTest, RegistrationKeepsExistingNamesAndShadowsMethods) {
    TestHost host;
    host.global.DeclareConst("Answer", "Integer", Variant(42));
    // A name the parent already holds is not declared again in the child. FindLocal gives null,
    // and Find still reaches the parent's 42.
    host.script.DeclareConst("Answer", "Integer", Variant(1));  // known to the parent
    EXPECT_EQ(host.script.FindLocal("Answer"), nullptr);
    EXPECT_TRUE(host.script.Find("Answer")->Value == Variant(42));

    host.global.DeclareMethodEx("function Pick: Integer",
                                [](runtime::TObject*, const runtime::TClassInfo*,
                                   const std::string&, TscMethodHelper&) { return Variant(1); });
    // The second declaration of the same signature shadows the first, so the call in the script
    // runs the later lambda and traces 2.
    host.global.DeclareMethodEx("function Pick: Integer",
                                [](runtime::TObject*, const runtime::TClassInfo*,
                                   const std::string&, TscMethodHelper&) { return Variant(2); });
    EXPECT_EQ(host.Run(Text({"begin Trace(Pick) end."})), "2");

    // Set members get one bit each in order, and spaces after commas are allowed. fsBold=1,
    // fsItalic=2, fsUnderline=4, fsStrikeout=8, so "fsBold or fsItalic" is 1|2 = 3.
    host.global.DeclareEnumSet("TFontStyles", "fsBold, fsItalic,fsUnderline, fsStrikeout");
    // A plain enumeration counts from 0 instead: alNone=0, alTop=1.
    host.global.DeclareEnum("TAlign", "alNone,alTop");
    EXPECT_EQ(
        host.Run(Text({"begin Trace(fsBold); Trace(fsItalic); Trace(fsUnderline);",
                       "Trace(fsStrikeout); Trace(fsBold or fsItalic); Trace(alNone); Trace(alTop)",
                       "end."})),
        "1 2 4 8 3 0 1");
    // Each member remembers the set type that declared it, and the enumeration members carry the
    // enum kind.
    EXPECT_EQ(host.global.Find("fsItalic")->DeclTypeName, "TFontStyles");
    EXPECT_EQ(host.global.Find("alTop")->Kind, fskEnum);
}

TEST(ScriptTest, ClearKeepsModuleItemsAndTheParentChain) {
    TestHost host;
    ASSERT_EQ(host.Compile(Text({"var x: Integer;", "begin x := 1 end."})), "");
    ASSERT_NE(host.script.FindLocal("x"), nullptr);
    (void)host.Compile(Text({"begin nope end."}));
    EXPECT_NE(host.script.ErrorMessage, "");
    host.script.Clear();
    EXPECT_EQ(host.script.FindLocal("x"), nullptr);
    EXPECT_EQ(host.script.ErrorMessage, "");
    EXPECT_EQ(host.script.ErrorPosition, "");
    // Clear drops only this script's own items: names reached through ParentScript stay visible.
    EXPECT_NE(host.script.Find("Trace"), nullptr);
    EXPECT_EQ(host.script.MainList().Children.Count(), 0);
    // Without Clear, compiling again adds to what is there.
    ASSERT_EQ(host.Compile(Text({"var x: Integer;", "begin end."})), "");
    host.script.SetText(Text({"var x: Integer;", "begin end."}));
    EXPECT_FALSE(host.script.Compile());
    EXPECT_EQ(host.script.ErrorMessage, "Identifier redeclared: 'x'");
}

// Compile reads the text as it was set, its line ends of any kind counting
// as the lines would join them; the lines follow whichever was set last.
// The item table finds each name's latest entry in any case, however many
// names it holds, and after an entry is freed finds the one it shadowed.
TEST(ScriptTest, TheItemTableFindsTheLatestOfEachName) {
    // Two thousand names plus two hundred shadowing entries, so lookups are checked well past any
    // small initial size of the table.
    constexpr int kNames = 2000;  // the table grows many times over
    TestHost host;
    TscScript& table = host.script;
    // Returns the stored item by reference, so the shadowing entries can later be handed to
    // FreeItem.
    const auto add = [&](const std::string& name, int value) -> TscVariable& {
        auto item = std::make_unique<TscVariable>(name, "Integer", fskInt);
        item->Value = Variant(int32_t{value});
        return table.Add(name, std::move(item));
    };
    std::vector<TscVariable*> shadowing;
    for (int i = 0; i < kNames; ++i) add("Name" + std::to_string(i), i);
    // Every tenth name again, written in another case: it shadows the first.
    for (int i = 0; i < kNames; i += 10) shadowing.push_back(&add("NAME" + std::to_string(i), -i));
    for (int i = 0; i < kNames; ++i) {
        // The probe uses a third spelling, lowercase, so a hit proves the match is
        // case-insensitive.
        const TscCustomVariable* found = table.FindLocal("name" + std::to_string(i));
        ASSERT_NE(found, nullptr) << i;
        // Worked case: i=20 finds NAME20 with -20, while i=21 finds Name21 with 21. For i=0 both
        // entries hold 0.
        EXPECT_TRUE(found->Value == Variant(int32_t{i % 10 == 0 ? -i : i})) << i;
    }
    // Near misses: a bare prefix, one past the last index, a negative suffix, a dropped first
    // letter, the empty string and a trailing space. Only whole-name matches count.
    for (const char* missing : {"Name", "Name2000", "Name-1", "ame1", "", "Name1 "})
        EXPECT_EQ(table.FindLocal(missing), nullptr) << missing;
    // Freeing the shadowing entries brings the first ones back.
    for (TscVariable* item : shadowing) ASSERT_TRUE(table.FreeItem(*item));
    for (int i = 0; i < kNames; i += 10) {
        const TscCustomVariable* found = table.FindLocal("Name" + std::to_string(i));
        ASSERT_NE(found, nullptr) << i;
        EXPECT_TRUE(found->Value == Variant(int32_t{i})) << i;
    }
    // After Clear the table is empty of local names but still reaches the parent's Trace, and new
    // items can be added and found again in any case.
    table.Clear();
    EXPECT_EQ(table.FindLocal("Name1"), nullptr);
    EXPECT_NE(table.Find("Trace"), nullptr);
    add("Again", 1);
    EXPECT_NE(table.FindLocal("AGAIN"), nullptr);
}

TEST(ScriptTest, TextCompilesAsItsLinesWouldJoin) {
    struct Row {
        const char* text;
        const char* error;
    };
    const Row rows[] = {
        {"var x: Integer;\nbegin\n  x := ;\nend.", "Expression expected at 3:8"},
        {"var x: Integer;\rbegin\r  x := ;\rend.", "Expression expected at 3:8"},
        {"var x: Integer;\r\nbegin\n\r  x := ;\r\nend.", "Expression expected at 4:8"},
        {"begin end", "'.' expected at 2:1"},
        {"begin end\n", "'.' expected at 2:1"},
    };
    for (const Row& row : rows) {
        TestHost host;
        EXPECT_EQ(host.Compile(row.text), row.error) << row.text;
        runtime::TStringList lines;
        // The same text split by TStringList and passed through SetLines must fail with the same
        // message and position, so both ways of giving text are read alike.
        lines.SetText(row.text);
        host.script.Clear();
        host.script.SetLines(&lines);
        EXPECT_FALSE(host.script.Compile());
        EXPECT_EQ(host.script.ErrorMessage + " at " + host.script.ErrorPosition, row.error)
            << row.text;
    }
    TestHost host;
    // One line with no line end. An edit through Lines() after SetText is what the next Compile
    // reads.
    host.script.SetText("begin Trace(1) end.");
    ASSERT_EQ(host.script.Lines()->Count(), 1);
    host.script.Lines()->SetStrings(0, "begin Trace(2) end.");
    ASSERT_TRUE(host.script.Compile());
    host.script.Execute();
    EXPECT_EQ(host.Trace(), "2");
    // Text() rebuilds from the lines, ending each with "\r\n", the last included.
    EXPECT_EQ(host.script.Text(), "begin Trace(2) end.\r\n");
}

class TTestModule : public TscRTTIModule {
  public:
    explicit TTestModule(TscScript& script) : TscRTTIModule(script) {
        // The module declares into whatever script loads it; ModuleItemsSurviveClearUntilUnloaded
        // checks the tag this item gets.
        script.DeclareConst("ModuleConst", "Integer", Variant(7));
    }
};

TEST(ScriptTest, ModuleItemsSurviveClearUntilUnloaded) {
    init();
    RegisterModuleClass(&NewModule<TTestModule>);
    TscScript script;
    DeclareLanguageBasics(script);  // before the modules: tag 0
    script.LoadModules();
    // The second call adds nothing, so ModuleConst is declared only once.
    script.LoadModules();  // once only
    // Unregistering the class after loading leaves the items already declared in this script in
    // place.
    UnregisterModuleClass(&NewModule<TTestModule>);
    ASSERT_NE(script.FindLocal("ModuleConst"), nullptr);
    // Items declared by the loaded module carry tag 1. Host declarations made afterwards carry tag
    // 0, like the language basics declared before loading.
    EXPECT_EQ(script.FindLocal("ModuleConst")->ModuleTag, 1);
    script.DeclareConst("HostConst", "Integer", Variant(1));
    EXPECT_EQ(script.FindLocal("HostConst")->ModuleTag, 0);
    // Clear removes tag 0 items and keeps module items. Only UnloadModules removes those and
    // clears ModulesLoaded.
    script.Clear();
    EXPECT_NE(script.FindLocal("ModuleConst"), nullptr);
    EXPECT_EQ(script.FindLocal("HostConst"), nullptr);
    script.UnloadModules();
    EXPECT_EQ(script.FindLocal("ModuleConst"), nullptr);
    EXPECT_FALSE(script.ModulesLoaded());
}

TEST(ScriptTest, GlobalScriptIsMadeOnceWithItsModules) {
    init();
    TscScript* global = GlobalScript();
    ASSERT_NE(global, nullptr);
    // Each call returns the same script, and its modules are already loaded on first access.
    EXPECT_EQ(GlobalScript(), global);
    EXPECT_TRUE(global->ModulesLoaded());
}

// The script component publishes its text, grammar name and events, so a
// window layout can make and wire it.
TEST(ScriptTest, PublishedProperties) {
    TscScript script;
    // The default grammar name is PascalScript. The property system reads and writes it as a
    // string.
    EXPECT_EQ(runtime::GetPropValue(script, "SyntaxType").AsString(), "PascalScript");
    runtime::SetPropValue(script, "SyntaxType", Variant("Other"));
    EXPECT_EQ(script.SyntaxType(), "Other");
    runtime::TStringList lines;
    lines.SetText("begin\r\nend.");
    // SetLines copies the list: Lines() holds the two lines but is not the caller's object.
    script.SetLines(&lines);
    EXPECT_EQ(script.Lines()->Count(), 2);
    EXPECT_NE(script.Lines(), &lines);
    // Each event is published as a method-kind property, so a layout can assign handlers by name.
    for (const char* event : {"OnGetILUnit", "OnGetUnit", "OnRunLine"}) {
        const runtime::TPropInfo* prop = runtime::GetPropInfo(script, event);
        ASSERT_NE(prop, nullptr) << event;
        EXPECT_EQ(prop->Kind(), runtime::tkMethod) << event;
    }
}

// A unit can come as its intermediate form instead of its text.
TEST(ScriptTest, UnitsFromTheirIntermediateForm) {
    TestHost host;
    TestHost unitSource;
    // The intermediate form is built by a parser bound to a second host's script, then saved to a
    // string and handed back as the unit.
    TscILParser parser(unitSource.script);
    parser.SelectGrammar("PascalScript");
    ASSERT_TRUE(parser.BuildIntermediate(
        Text({"procedure FromIL;", "begin Trace('il') end;", "begin Trace('il main') end."})));
    const std::string form = parser.Intermediate().SaveToString();
    std::vector<std::string> asked;
    // Asked with the unit name as written in "uses", without quotes, and only once for this run.
    host.script.OnGetILUnit =
        TscGetUnitEvent([&](runtime::TObject*, const std::string& name, std::string& text) {
            asked.push_back(name);
            text = form;
        });
    // The text the parser reads meanwhile is empty.
    host.script.OnGetUnit = TscGetUnitEvent(
        [](runtime::TObject*, const std::string&, std::string& text) { text.clear(); });
    // The unit's main block runs before the program's, so "il main" is traced before the call to
    // FromIL traces "il".
    EXPECT_EQ(host.Run(Text({"uses 'il.pas';", "begin FromIL end."})), "il main il");
    EXPECT_EQ(asked, std::vector<std::string>{"il.pas"});
}

// ---- calls by name --------------------------------------------------------------------------

TEST(ScriptTest, CallScriptFunctionArgumentsAndResults) {
    TestHost host;
    ASSERT_EQ(host.Compile(Text(
                  {"function Add(a, b: Integer): Integer;", "begin Result := a + b end;",
                   "function Echo(v: Variant): Variant;", "begin Result := v end;",
                   "function Opt(a: Integer; b: Integer = 5): Integer;",
                   "begin Result := a * b end;", "procedure SetVar(var x: Integer);",
                   "begin x := 99 end;", "function Never(b: Boolean): Integer;",
                   "begin if b then Result := 1 end;", "function Local(b: Boolean): Integer;",
                   "var x: Integer;", "begin if b then x := 5; Result := x end;", "begin end."})),
              "");
    EXPECT_TRUE(host.script.CallScriptFunction("Add", Variant::ArrayOf({Variant(2), Variant(3)})) ==
                Variant(5));
    // A wide string stays wide.
    const Variant wide =
        host.script.CallScriptFunction("echo", Variant::ArrayOf({Variant(u"\u0436x")}));
    EXPECT_EQ(wide.Type(), runtime::varOleStr);
    EXPECT_EQ(wide.AsWideString(), u"\u0436x");
    // A single value is one argument; omitted optional ones take their defaults.
    EXPECT_TRUE(host.script.CallScriptFunction("Opt", Variant(3)) == Variant(15));
    EXPECT_TRUE(host.script.CallScriptFunction("Opt", Variant::ArrayOf({Variant(3), Variant(2)})) ==
                Variant(6));
    // Var parameters are not written back into the argument array.
    Variant args = Variant::ArrayOf({Variant(1)});
    (void)host.script.CallScriptFunction("SetVar", args);
    EXPECT_TRUE(args.GetElement({0}) == Variant(1));
    // Result and locals start afresh on every call.
    EXPECT_TRUE(host.script.CallScriptFunction("Never", Variant(true)) == Variant(1));
    EXPECT_TRUE(host.script.CallScriptFunction("Never", Variant(false)).IsNull());
    EXPECT_TRUE(host.script.CallScriptFunction("Local", Variant(true)) == Variant(5));
    EXPECT_TRUE(host.script.CallScriptFunction("Local", Variant(false)) == Variant(0));
    // Unknown names and names of other items give Null.
    EXPECT_TRUE(host.script.CallScriptFunction("Nothing", Variant()).IsNull());
    EXPECT_TRUE(host.script.CallScriptFunction("Trace", Variant("x")).IsNull());
    EXPECT_TRUE(host.trace.empty());
    // The argument count must fit the parameters.
    struct Mismatch {
        Variant args;
        Msg message;
    };
    // Add takes exactly two. One value and an empty Variant give NotEnoughParameters, and a
    // three-element array gives TooManyParameters, each raised as EScriptError with the message
    // text of that code.
    const Mismatch mismatches[] = {
        {Variant(1), Msg::NotEnoughParameters},
        {Variant(), Msg::NotEnoughParameters},
        {Variant::ArrayOf({Variant(1), Variant(2), Variant(3)}), Msg::TooManyParameters},
    };
    for (const Mismatch& m : mismatches) {
        try {
            (void)host.script.CallScriptFunction("Add", m.args);
            ADD_FAILURE() << "no error";
        } catch (const EScriptError& e) {
            EXPECT_EQ(e.Message(), MessageText(m.message));
        }
    }
}

TEST(ScriptTest, RecursionRestoresTheCallersValues) {
    TestHost host;
    ASSERT_EQ(host.Compile(Text(
                  {"function Fib(n: Integer): Integer;", "begin",
                   "  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2)", "end;",
                   "function R(n: Integer): Integer;", "var local: Integer;", "begin",
                   "  local := n * 10;", "  if n > 0 then try R(n - 1) except Trace('caught') end;",
                   "  if n = 0 then Fail('deep');", "  Result := local", "end;", "begin end."})),
              "");
    // Fib(15) = 610, built from two recursive calls per level, so each level's n must survive its
    // first inner call.
    EXPECT_TRUE(host.script.CallScriptFunction("Fib", Variant(15)) == Variant(610));
    // R(0) fails 'deep', R(1) catches and traces once, then returns its own local 10. R(2) still
    // sees local 20 after its inner call.
    EXPECT_TRUE(host.script.CallScriptFunction("R", Variant(2)) == Variant(20));
    EXPECT_EQ(host.Trace(), "caught");
}

// A call of a procedure that is running already puts the caller's values
// aside and brings them back, whatever the shape of the procedure and the
// call: each level sees its own parameters, locals and Result.
TEST(ScriptTest, RecursiveCallsKeepEveryLevelsValues) {
    testing::ClassesHost host;
    // Each row compiles and runs its text and compares the trace. Worked nested case:
    // Outer(0)=0+1+0=1, Outer(1)=1+1+1+1=4, Outer(2)=2+1+4+2=9, Outer(3)=3+1+9+3=16. Thrower(0)
    // divides by zero, Thrower(1) passes it on, and Thrower(2) returns 14+2=16, then adding marks
    // 21, 28 and 35 gives 100.
    testing::RunRows(
        host,
        {
            {"parameter, locals, array and Result of each level",
             Text({"function Levels(n: Integer): string;",
                   "var s: string; a: array[0..1] of Integer; k: Integer;", "begin",
                   "  s := 'L' + IntToStr(n); a[0] := n; a[1] := n * 10; k := n + 100;",
                   "  Result := '<';", "  if n > 0 then Result := Result + Levels(n - 1);",
                   "  Result := Result + s + ':' + IntToStr(a[0] + a[1]) + ':' + IntToStr(k) +",
                   "    ':' + IntToStr(n) + '>';", "end;", "begin Trace(Levels(3)) end."}),
             "<<<<L0:0:100:0>L1:11:101:1>L2:22:102:2>L3:33:103:3>"},
            {"a var parameter naming the caller's own local",
             Text({"procedure Count(n: Integer; var total: Integer);", "var mine: Integer;",
                   "begin", "  mine := n;", "  if n > 0 then Count(n - 1, mine);",
                   "  total := total + mine;", "end;", "var t: Integer;",
                   "begin t := 0; Count(4, t); Trace(t) end."}),
             "10"},
            {"a nested procedure works on the latest activation",
             Text({"function Outer(n: Integer): Integer;", "var acc: Integer;",
                   "  procedure Add(d: Integer);", "  begin acc := acc + d end;", "begin",
                   "  acc := n; Add(1);", "  if n > 0 then Add(Outer(n - 1));", "  Add(n);",
                   "  Result := acc;", "end;", "begin Trace(Outer(3)) end."}),
             "16"},
            {"an exception leaves two levels and is caught at the third",
             Text({"function Thrower(n: Integer): Integer;", "var mark: Integer;", "begin",
                   "  mark := n * 7;", "  if n = 0 then Result := 1 div n", "  else if n = 2 then",
                   "    try Result := Thrower(n - 1) except Result := mark + n end",
                   "  else Result := Thrower(n - 1) + mark;", "end;",
                   "begin Trace(Thrower(5)) end."}),
             "100"},
            {"a function without parameters, a procedure without Result",
             Text({"var g: Integer; log: string;", "function NoParams: Integer;", "begin",
                   "  g := g - 1;", "  if g > 0 then Result := NoParams + 1 else Result := 0;",
                   "end;", "procedure Proc(n: Integer);", "var t: string;", "begin",
                   "  t := IntToStr(n);", "  if n > 0 then Proc(n - 1);", "  log := log + t;",
                   "end;", "begin g := 5; Trace(NoParams); log := ''; Proc(4); Trace(log) end."}),
             "4 01234"},
            {"exit leaves only the call that runs it",
             Text({"function Early(n: Integer): Integer;", "begin", "  Result := n;",
                   "  if n = 0 then Exit;", "  Result := Early(n - 1) + n;",
                   "  if n > 100 then Result := -1;", "end;", "begin Trace(Early(5)) end."}),
             "15"},
            {"arguments are copies: the callee's changes stay its own",
             Text({"function Mutate(s: string; n: Integer): string;", "begin",
                   "  if n = 0 then begin Result := s; Exit end;",
                   "  Result := Mutate(s + 'x', n - 1) + '|' + s;", "  s := 'changed';", "end;",
                   "function Twice(s: string): string;", "begin",
                   "  if Length(s) > 3 then Result := s else Result := Twice(s + s) + '/' + s;",
                   "end;", "begin Trace(Mutate('a', 3)); Trace(Twice('a')) end."}),
             "axxx|axx|ax|a aaaa/aa/a"},
            {"Result is Null at every level until it is set",
             Text({"var log: string;", "function Unset(n: Integer): Variant;", "begin",
                   "  if n > 0 then Unset(n - 1);",
                   "  if VarType(Result) = varNull then log := log + 'n' else log := log + 'x';",
                   "  Result := n;", "end;", "begin log := ''; Unset(3); Trace(log) end."}),
             "nnnn"},
            {"several arguments",
             Text({"function Pair(a: Integer; b: string): string;", "var own: string;", "begin",
                   "  own := b + IntToStr(a);",
                   "  if a > 0 then Result := Pair(a - 1, own) + '|' + own else Result := own;",
                   "end;", "function Sum3(a, b, c: Integer): Integer;", "var here: Integer;",
                   "begin", "  here := a * 100 + b * 10 + c;",
                   "  if a > 0 then Result := Sum3(a - 1, c, b) + here else Result := here;",
                   "end;", "begin Trace(Pair(3, 'p')); Trace(Sum3(3, 1, 2)) end."}),
             "p3210|p321|p32|p3 666"},
        });
}

// A host function may call a script function that is running: the running
// call's values wait aside until the host's call is over.
TEST(ScriptTest, HostCallbacksMayCallARunningFunctionAgain) {
    TestHost host;
    // The host function calls back into Down by name while Down is still running, adding a level
    // outside the script's own calls.
    host.global.DeclareMethodEx("function Reenter(n: Integer): Integer",
                                [&host](runtime::TObject*, const runtime::TClassInfo*,
                                        const std::string&, TscMethodHelper& caller) {
                                    return host.script.CallScriptFunction("Down",
                                                                          caller.GetParamValue(0));
                                });
    ASSERT_EQ(host.Compile(Text({"function Down(n: Integer): string;", "var s: string;", "begin",
                                 "  s := IntToStr(n);", "  if n > 0 then Reenter(n - 1);",
                                 "  if n > 0 then Result := Down(n - 1) + s else Result := s;",
                                 "  Trace(s);", "end;", "begin end."})),
              "");
    // Down(2): Reenter(1) runs Down(1), whose Reenter(0) and Down(0) each trace 0 before 1.
    // Down(2)'s own Down(1) repeats that, then 2 is traced, so the trace is "0 0 1 0 0 1 2".
    EXPECT_TRUE(host.script.CallScriptFunction("Down", Variant(2)) == Variant("012"));
    // Each level traces its own value once per call that reaches it.
    EXPECT_EQ(host.Trace(), "0 0 1 0 0 1 2");
}

// Items added to a procedure's table while outer levels of it wait (as a
// name built at run time adds its holder): the waiting levels get their
// values back, and the next calls put the new items' values aside too.
TEST(ScriptTest, ItemsAddedDuringARecursionJoinTheFrame) {
    TestHost host;
    TscProcVariable* grow = nullptr;
    int added = 0;
    // Each call adds twenty unnamed string items to Grow's local table and returns "x", which
    // level 3 appends to its keep.
    host.global.DeclareMethodEx(
        "function Extend: string",
        [&](runtime::TObject*, const runtime::TClassInfo*, const std::string&, TscMethodHelper&) {
            // Enough items that the frame's list of them moves.
            for (int i = 0; i < 20; ++i, ++added) {
                auto item = std::make_unique<TscVariable>("", "String", fskString);
                item->Value = Variant("late" + std::to_string(added));
                grow->LocalScript->AddItem("", std::move(item));
            }
            return Variant("x");
        });
    // The items come while level 4 waits, before the nested calls that save
    // levels 3, 2 and 1.
    ASSERT_EQ(
        host.Compile(Text({"function Grow(n: Integer): string;", "var keep: string;", "begin",
                           "  keep := 'k' + IntToStr(n);", "  if n = 3 then keep := keep + Extend;",
                           "  if n = 0 then Result := 'end'",
                           "  else Result := Grow(n - 1) + '/' + keep;", "end;", "begin end."})),
        "");
    // Set after compiling and before any call, so the lambda above never sees null.
    grow = static_cast<TscProcVariable*>(host.script.FindLocal("Grow"));
    // Every run reaches n=3 and adds twenty more items. The result must stay "end/k1/k2/k3x/k4/k5"
    // as the table grows by twenty per run.
    for (int run = 0; run < 3; ++run)
        EXPECT_TRUE(host.script.CallScriptFunction("Grow", Variant(5)) ==
                    Variant("end/k1/k2/k3x/k4/k5"))
            << run;
}

// Recursion without end raises a script exception, not a crash, and the
// script works afterwards.
TEST(ScriptTest, DeepRecursionRaisesStackOverflow) {
    TestHost host;
    ASSERT_EQ(host.Compile(
                  Text({"function Deep(n: Integer): Integer;", "begin Result := Deep(n + 1) end;",
                        "function Caught: Integer;",
                        "begin try Deep(0) except Trace(ExceptionClassName) end; Result := 1 end;",
                        "function Two: Integer;", "begin Result := 2 end;", "begin end."})),
              "");
    // Unbounded recursion surfaces to the host as EStackOverflow with the message "Stack
    // overflow".
    try {
        (void)host.script.CallScriptFunction("Deep", Variant(0));
        FAIL() << "no exception";
    } catch (const runtime::EStackOverflow& e) {
        EXPECT_EQ(e.Message(), "Stack overflow");
    }
    // Afterwards plain calls still work, and inside the script the same overflow can be caught,
    // where ExceptionClassName names it.
    EXPECT_TRUE(host.script.CallScriptFunction("Two", Variant()) == Variant(2));
    EXPECT_TRUE(host.script.CallScriptFunction("Caught", Variant()) == Variant(1));
    EXPECT_EQ(host.Trace(), "EStackOverflow");
}

// Scripts run on threads with the program's script stack recurse ten
// thousand levels deep, and compile a chain of a thousand "else if".
TEST(ScriptTest, ScriptThreadsRecurseDeepAndCompileLongChains) {
    // One thousand branches with tests for 0 through 999. x=999 takes the last "else if", so the
    // run traces 999.
    std::string chain =
        Text({"var x: Integer;", "begin", "  x := 999;", "  if x = 0 then Trace(0)"});
    for (int i = 1; i < 1000; ++i)
        chain +=
            "  else if x = " + std::to_string(i) + " then Trace(" + std::to_string(i) + ")\r\n";
    chain += Text({"  else Trace(-1)", "end."});
    // The recursion check rebuilds s at every level and fails with 'lost' if any level's local was
    // changed by the ten thousand levels below it.
    const auto work = [&] {
        TestHost host;
        ASSERT_EQ(
            host.Compile(Text({"function R(n: Integer): Integer;", "var s: string;", "begin",
                               "  s := IntToStr(n);",
                               "  if n = 0 then Result := 0 else Result := R(n - 1) + 1;",
                               "  if s <> IntToStr(n) then Fail('lost')", "end;", "begin end."})),
            "");
        EXPECT_TRUE(host.script.CallScriptFunction("R", Variant(10000)) == Variant(10000));
        EXPECT_EQ(host.Run(chain), "999");
    };
    testing::OnScriptThread(work);
    // Runs again on the current thread only when that thread also has the script stack.
    if (testing::HasScriptStack()) work();
}

TEST(ScriptTest, StepLimitEndsEndlessRunsAndCannotBeCaught) {
    const std::string scripts[] = {
        Text({"begin while True do ; end."}),
        Text({"begin repeat until False end."}),
        Text({"begin while True do try Fail('x') except end end."}),
        Text({"procedure P; begin P end;", "begin P end."}),
    };
    for (const std::string& text : scripts) {
        TestHost host;
        // Calls count too: the recursion meets the limit before the stack's.
        host.script.SetStepLimit(40);
        ASSERT_EQ(host.Compile(text), "") << text;
        // The third script's try/except does not catch it, and a second Execute raises it again
        // because the count restarts.
        EXPECT_THROW(host.script.Execute(), EScriptStepLimit) << text;
        // The count starts again with the next run.
        EXPECT_THROW(host.script.Execute(), EScriptStepLimit) << text;
    }
}

// ---- host classes and objects -------------------------------------------------------------

TEST(ScriptTest, PublishedPropertiesAreMembers) {
    TestHost host;
    TTestItem item(nullptr);
    item.Caption = "start";
    item.Count = 2;
    TscClassVariable* items = host.global.DeclareClass(runtime::ClassInfoOf<TTestItem>(), "");
    ASSERT_NE(items, nullptr);
    // Declaring the same class twice returns null the second time.
    EXPECT_EQ(host.global.DeclareClass(runtime::ClassInfoOf<TTestItem>(), ""), nullptr);
    // Exposes the stack object under the name Item. Script assignments then change the C++ fields
    // directly, as the checks after the run show.
    host.global.DeclareObject("Item", &item);
    EXPECT_EQ(host.Run(Text({"begin", "  Trace(Item.Caption); Trace(Item.Count);",
                             "  Item.Caption := 'new'; Item.Count := Item.Count + 1;",
                             "  Item.Active := True; Item.Ratio := 2.5;",
                             "  if Item.Active then Trace('active');", "end."})),
              "start 2 active");
    EXPECT_EQ(item.Caption, "new");
    EXPECT_EQ(item.Count, 3);
    EXPECT_TRUE(item.Active);
    EXPECT_EQ(item.Ratio, 2.5);
    // A read-only published property refuses assignment when compiling.
    EXPECT_EQ(host.Compile(Text({"begin Item.Total := 1 end."})),
              "Left side cannot be assigned to at 1:7");
}

TEST(ScriptTest, MethodsIndexedPropertiesAndConstructors) {
    TestHost host;
    TTestItem item(nullptr);
    TscClassVariable* items = host.global.DeclareClass(runtime::ClassInfoOf<TTestItem>(), "");
    ASSERT_NE(items, nullptr);
    std::vector<std::string> calls;
    const runtime::TClassInfo* declaring = &runtime::ClassInfoOf<TTestItem>();
    runtime::TObject* constructed = nullptr;
    // Every callback gets the member name in upper case; property accessors come as "<NAME>.GET"
    // or "<NAME>.SET". CREATE is answered with a handle to the instance passed in, and every other
    // name is logged.
    const auto record = [&](runtime::TObject* instance, const runtime::TClassInfo* classType,
                            const std::string& name, TscMethodHelper& caller) -> Variant {
        // Every member, the constructor included, reports the declaring class TTestItem as its
        // class type.
        EXPECT_EQ(classType, declaring) << name;
        if (name == "CREATE") {
            constructed = instance;
            return Variant(runtime::HandleOf(instance));
        }
        EXPECT_EQ(instance, &item) << name;
        std::string entry = name;
        // The expected entries below record what this loop reads for each call, e.g. "DESCRIBE p "
        // with an empty value after p.
        for (int i = 0; i <= caller.ParamCount(); ++i)
            entry += " " + runtime::VarToStr(caller.GetParamValue(i));
        calls.push_back(entry);
        return Variant(std::string("r"));
    };
    items->DeclareMethodEx("function Describe(Prefix: String): String", record);
    // The trailing false leaves Cells writable. The true on Lines makes the default property
    // read-only, which the final compile check shows.
    items->DeclareIndexedProperty("Cells", "Integer, Integer", "String", record, false);
    items->DeclareDefaultProperty("Lines", "Integer", "String", record, true);
    items->DeclareConstructorEx("constructor Create(AOwner: TComponent)", record);
    host.global.DeclareObject("Item", &item);
    EXPECT_EQ(host.Run(Text({"var t: TTestItem;", "begin", "  Trace(Item.Describe('p'));",
                             "  Item.Cells[1, 2] := 'v';", "  Trace(Item.Cells[3, 4]);",
                             "  Trace(Item[5]);", "  t := TTestItem.Create(nil);",
                             "  t.Caption := 'fresh';", "end."})),
              "r r r");
    const std::vector<std::string> expected{"DESCRIBE p ", "CELLS.SET 1 2 v", "CELLS.GET 3 4 ",
                                            "LINES.GET 5 "};
    EXPECT_EQ(calls, expected);
    // The constructor got a fresh, fully made instance of the class.
    ASSERT_NE(constructed, nullptr);
    // Caption was set by the script through the returned handle, so the handle pointed at the
    // instance the callback received.
    EXPECT_EQ(static_cast<TTestItem*>(constructed)->Caption, "fresh");
    EXPECT_TRUE(runtime::IsScriptOwned(*constructed));
    // The object is script-owned, and the test frees it itself through its handle.
    runtime::FreeScriptObject(runtime::HandleOf(constructed));
    // The default property was declared read-only.
    EXPECT_EQ(host.Compile(Text({"begin Item[1] := 'x' end."})),
              "Left side cannot be assigned to at 1:7");
}

TEST(ScriptTest, VarParametersOfHostFunctions) {
    TestHost host;
    host.global.DeclareMethod(
        "procedure Bump(var x: Integer)",
        [](runtime::TObject*, const runtime::TClassInfo*, const std::string&, Variant& params) {
            params.SetElement({0}, params.GetElement({0}) + Variant(1));
            return Variant();
        });
    // A var parameter left untouched keeps the caller's value. Set7 writes 7 through
    // SetParamValue, giving "2 2 7".
    host.global.DeclareMethodEx("procedure Keep(var x: Integer)",
                                [](runtime::TObject*, const runtime::TClassInfo*,
                                   const std::string&, TscMethodHelper&) { return Variant(); });
    host.global.DeclareMethodEx("procedure Set7(var x: Integer)",
                                [](runtime::TObject*, const runtime::TClassInfo*,
                                   const std::string&, TscMethodHelper& caller) {
                                    caller.SetParamValue(0, Variant(7));
                                    return Variant();
                                });
    EXPECT_EQ(host.Run(Text({"var i: Integer;", "begin", "  i := 1; Bump(i); Trace(i);",
                             "  Keep(i); Trace(i); Set7(i); Trace(i)", "end."})),
              "2 2 7");
}

// Host objects travel as checked handles: a forged or stale handle is
// refused, and a script cannot free what the host owns.
TEST(ScriptTest, ObjectReferencesAreCheckedHandles) {
    TestHost host;
    TTestItem item(nullptr);
    // Free is declared on the TObject class. Naming TObject as ancestor when declaring TTestItem
    // is what lets Item.Free compile.
    TscClassVariable* objects = host.global.DeclareClass(runtime::TObject::StaticClassInfo(), "");
    ASSERT_NE(objects, nullptr);
    objects->DeclareMethodEx("procedure Free",
                             [](runtime::TObject* instance, const runtime::TClassInfo*,
                                const std::string&, TscMethodHelper&) {
                                 runtime::FreeScriptObject(runtime::HandleOf(instance));
                                 return Variant();
                             });
    ASSERT_NE(host.global.DeclareClass(runtime::ClassInfoOf<TTestItem>(), "TObject"), nullptr);
    host.global.DeclareObject("Item", &item);
    ASSERT_EQ(host.Compile(Text({"begin Item.Free end."})), "");
    // The item is owned by the host, so freeing it from script raises EInvalidOperation.
    EXPECT_THROW(host.script.Execute(), runtime::EInvalidOperation);
    ASSERT_EQ(host.Compile(
                  Text({"var v: Variant;", "begin v := 12345; TTestItem(v).Caption := 'x' end."})),
              "");
    // An integer never handed out as a handle is refused when cast, as EInvalidCast.
    EXPECT_THROW(host.script.Execute(), runtime::EInvalidCast);
    // A typecast yields its argument; "is" checks the class.
    EXPECT_EQ(host.Run(Text({"var v: Variant;", "begin v := Item; TTestItem(v).Caption := 'cast';",
                             "  if v is TTestItem then Trace('is') end."})),
              "is");
    EXPECT_EQ(item.Caption, "cast");
}

TEST(ScriptTest, FormsExposeTheirComponents) {
    TestHost host;
    // Declared so the button's class is known; only components of known classes become members.
    ASSERT_NE(host.global.DeclareClass(runtime::ClassInfoOf<TTestItem>(), ""), nullptr);
    TForm1 form(nullptr);
    form.SetName("Form1");
    auto& button = runtime::NewComponent<TTestItem>(form);
    button.SetName("Button1");
    // Exposes Form1, and the components it owns as members reachable by name, as Form1.Button1.
    host.global.DeclareForm(form);
    EXPECT_EQ(
        host.Run(Text({"begin Form1.Button1.Caption := 'Go'; Trace(Form1.Button1.Caption) end."})),
        "Go");
    EXPECT_EQ(button.Caption, "Go");
    // A component that is no form, of a class scripts do not know, is not
    // declared at all.
    runtime::TComponent loose(nullptr);
    loose.SetName("Loose");
    // A plain TComponent that is no form and whose class was not declared is skipped, so Find
    // returns null.
    host.global.DeclareComponent(loose);
    EXPECT_EQ(host.global.Find("Loose"), nullptr);
}

TEST(ScriptTest, EventsRunScriptProcedures) {
    TestHost host;
    TTestItem item(nullptr);
    TscClassVariable* items = host.global.DeclareClass(runtime::ClassInfoOf<TTestItem>(), "");
    ASSERT_NE(items, nullptr);
    // The factory makes a TestNotifyBridge when a script procedure is assigned to OnChange.
    items->DeclareEvent("OnChange", &TestNotifyBridge::Make);
    host.global.DeclareObject("Item", &item);
    // A procedure name given as a string is what the script assigns to the event.
    ASSERT_EQ(host.Compile(Text({"var n: Integer;", "procedure Changed(Sender: TTestItem);",
                                 "begin n := n + 1; Trace(Sender.Caption) end;",
                                 "begin Item.OnChange := 'Changed' end."})),
              "");
    host.script.Execute();
    item.Caption = "one";
    ASSERT_TRUE(static_cast<bool>(item.OnChange));
    // Firing the host event calls Changed with the item as Sender, so its caption is traced.
    item.OnChange(&item);
    EXPECT_EQ(host.Trace(), "one");
    // 'Nothing' names no procedure. Compiling succeeds and the error comes at run time, from the
    // assignment.
    ASSERT_EQ(host.Compile(Text({"begin Item.OnChange := 'Nothing' end."})), "");
    try {
        host.script.Execute();
        FAIL() << "no error";
    } catch (const EScriptError& e) {
        EXPECT_EQ(e.Message(), "Event handler must be a procedure");
    }
    // Clearing the script frees the bridge, and the event stops pointing at it.
    EXPECT_FALSE(static_cast<bool>(item.OnChange));
}

}  // namespace
}  // namespace script
