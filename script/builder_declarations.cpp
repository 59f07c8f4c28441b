// The builder's program, blocks and declarations: procedures and their
// parameters, variables (arrays too), constants, used units.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/exceptions.h"
#include "runtime/messages.h"
#include "runtime/strings.h"
#include "script/builder_internal.h"
#include "script/conversions.h"
#include "script/xml_reader.h"
#include "script/xml_tree.h"

namespace script::builder {

namespace {

// Gives the value a new variable starts with: false for bool, an empty string for char and string,
// zero for int, float and class, and Null for every other kind. BuildVariable replaces it with an
// array when the declaration has dimensions.
Variant InitialValue(TscTypeKind kind) {
    switch (kind) {
        case fskBool:
            return Variant(false);
        case fskChar:
        case fskString:
            return Variant(std::string());
        case fskInt:
        case fskFloat:
        case fskClass:
            return Variant(0);
        default:
            return Variant::Null();
    }
}

// Sets a constant whose value is known only when its block runs (its
// expression calls something): the read-only variable gets it here.
class ConstInitStmt final : public TscStatement {
  public:
    // The constant is a reference to a variable the scope already owns, so this statement must not
    // outlive that scope; the expression is owned here.
    ConstInitStmt(TscScope& script, std::string position, std::string unit,
                  TscCustomVariable& constant, std::unique_ptr<TscExpression> value)
        : TscStatement(script, std::move(position), std::move(unit)),
          constant_(constant),
          value_(std::move(value)) {}

    // RunLine comes first so a failure while evaluating reports this statement's line. The
    // expression is evaluated again each time the statement executes.
    void Execute() override {
        RunLine();
        constant_.Value = value_->GetValue();
    }

  private:
    TscCustomVariable& constant_;
    std::unique_ptr<TscExpression> value_;
};

}  // namespace

// ---- program, blocks, declarations -----------------------------------------------------------

void Builder::BuildProgram(Node root) {
    // State from an earlier build is cleared first: the with-list, the error unit and the current
    // unit.
    CompileErrors& errors = parser_->Script().Errors();
    withs_.clear();
    errors.ErrorUnit.clear();
    unit_.clear();
    // The scan runs from the end, so when there are several Types children the last one is kept.
    for (int i = root.Count() - 1; i >= 0; --i) {
        if (root.Child(i).Kind() == El::Types) {
            programTypes_ = root.Child(i);
            break;
        }
    }
    // Only runtime::Exception is turned into an error record; the message falls back to the
    // generic syntax error when it is empty. Position and unit are those current when building
    // stopped.
    try {
        BuildBlock(root, program_, nullptr);
        errors.ErrorPosition.clear();
    } catch (const runtime::Exception& e) {
        errors.ErrorMessage =
            e.Message().empty() ? std::string(MessageText(Msg::SyntaxError)) : e.Message();
        errors.ErrorPosition = position_;
        errors.ErrorUnit = unit_;
    }
}

// Procedures are declared before any statement is built, including those nested in compound
// children, so a statement can call a procedure whose declaration comes later in the same block.
// Every child, procedure nodes included, is then passed to BuildStatement in document order.
void Builder::BuildBlock(Node element, TscScope& script, TscProcVariable* proc) {
    DeclareProcedures(element, script);
    for (int i = 0; i < element.Count(); ++i)
        BuildStatement(element.Child(i), script, script.MainList(), proc);
}

// The recursion goes into Compound children only; Procedure and Function nodes are declared but
// not searched for nested procedures.
void Builder::DeclareProcedures(Node element, TscScope& script) {
    for (int i = 0; i < element.Count(); ++i) {
        Node child = element.Child(i);
        const El kind = child.Kind();
        if (kind == El::Procedure || kind == El::Function)
            DeclareProcedure(child, script);
        else if (kind == El::Compound)
            DeclareProcedures(child, script);
    }
}

// The name comes from the Name child, or else the first child; a node with no children gives an
// empty name. Each Start moves position_, so an error points at the name or the type being
// checked.
void Builder::DeclareProcedure(Node element, TscScope& script) {
    Start(element);
    Node nameElement = FirstChild(element, El::Name);
    if (!nameElement && element.Count() > 0) nameElement = element.Child(0);
    const std::string name = nameElement ? nameElement.Text() : std::string();
    if (nameElement) Start(nameElement);
    CheckRedeclared(name, script);
    Node typeElement = FirstChild(element, El::Type);
    const std::string typeText = typeElement ? typeElement.Text() : std::string();
    // A Function whose type reads "void" in any letter case, e.g. "Void", is declared as a
    // procedure, and its type is never resolved.
    const bool isFunction = element.Kind() == El::Function && !runtime::SameText(typeText, "void");
    std::string typeName;
    TscTypeKind kind = fskVariant;
    // A function with no type text keeps an empty type name and the kind fskVariant.
    if (isFunction && !typeText.empty()) {
        if (typeElement) Start(typeElement);
        typeName = ResolveTypeName(typeText);
        kind = TypeKind(typeName, script);
    }
    auto created = std::make_unique<TscProcVariable>(name, typeName, kind, isFunction, script);
    created->SourcePos = position_;
    created->SourceUnit = unit_;
    TscProcVariable& proc = script.Add(name, std::move(created));
    // The map is keyed by the node's address so the procedure can be found again from its node.
    procedures_[element.Address()] = &proc;
    if (Node parameters = FirstChild(element, El::Parameters)) DeclareParameters(parameters, proc);
}

// A VarParams node marks only the next Var group as by-reference. Every name in a group shares
// that group's type, default value and has-default flag. Each parameter goes into the procedure's
// ordered list and is also linked by name into its local scope.
void Builder::DeclareParameters(Node element, TscProcVariable& proc) {
    TscScope& local = *proc.LocalScript;
    bool nextByReference = false;
    for (int g = 0; g < element.Count(); ++g) {
        Node group = element.Child(g);
        const El groupKind = group.Kind();
        if (groupKind == El::VarParams) {
            nextByReference = true;
            continue;
        }
        if (groupKind != El::Var) continue;
        Start(group);
        bool byReference = nextByReference;
        nextByReference = false;
        Node typeElement = FirstChild(group, El::Type);
        // A group without a Type child is typed Variant.
        const std::string typeName = ResolveTypeName(typeElement ? typeElement.Text() : "Variant");
        if (typeElement) Start(typeElement);
        const TscTypeKind kind = TypeKind(typeName, local);
        Node init = FirstChild(group, El::Init);
        Variant defaultValue = Variant::Null();
        if (init) {
            Node expression = FirstChild(init, El::Expr);
            if (!expression) Fail(Msg::ConstantExpressionExpected);
            std::unique_ptr<TscExpression> value = BuildConstantExpression(expression, local);
            // A nameless variable of the declared type lets the default be checked for assignment
            // compatibility before any parameter exists. The default must be a constant
            // expression, evaluated now.
            TscVariable probe(std::string(), typeName, kind);
            Start(init);
            if (!AssignCompatible(probe, *value, local)) FailTypes(probe, *value);
            defaultValue = value->GetValue();
        }
        for (int i = 0; i < group.Count(); ++i) {
            Node child = group.Child(i);
            const El kindOfChild = child.Kind();
            // Once a VarParam is seen, every later name in the same group is by reference.
            if (kindOfChild == El::VarParam) {
                byReference = true;
                continue;
            }
            if (kindOfChild != El::Ident) continue;
            Start(child);
            const std::string name = child.Text();
            CheckRedeclared(name, local);
            auto param = std::make_unique<TscParamItem>(name, byReference, static_cast<bool>(init),
                                                        typeName, kind);
            param->DefValue = defaultValue;
            param->SourcePos = position_;
            param->SourceUnit = unit_;
            TscParamItem& added = *param;
            proc.AddParam(std::move(param));
            local.AddItemReference(name, added);
        }
    }
}

void Builder::BuildVar(Node element, TscScope& script, TscStatement& list, TscProcVariable* proc) {
    Start(element);
    const int count = element.Count();
    int typeAt = -1;
    for (int i = 0; i < count && typeAt < 0; ++i)
        if (element.Child(i).Kind() == El::Type) typeAt = i;
    const std::string typeText =
        typeAt >= 0 ? element.Child(typeAt).Text() : std::string("Variant");
    const Node typeElement = typeAt >= 0 ? element.Child(typeAt) : Node();
    // With the type first, each name has its own dimensions and initial
    // value, up to the next name; otherwise what follows a name applies to
    // it and every name after it. Found from the end, once.
    const bool typeFirst = typeAt == 0;
    // following[i] is stored before child i is looked at, so it holds the nearest Array and Init
    // after i. With the type first, [Type, a, Array d, b, Init v] gives a the dimensions d and no
    // value, and b the value v. Otherwise, [a, b, Type, Init x] gives both a and b the value x.
    std::vector<std::pair<Node, Node>> following(static_cast<size_t>(count));
    Node array;
    Node init;
    for (int i = count - 1; i >= 0; --i) {
        following[static_cast<size_t>(i)] = {array, init};
        Node child = element.Child(i);
        switch (child.Kind()) {
            case El::Ident:
                if (typeFirst) array = init = Node();
                break;
            case El::Array:
                array = child;
                break;
            case El::Init:
                init = child;
                break;
            default:
                break;
        }
    }
    for (int i = 0; i < count; ++i) {
        Node ident = element.Child(i);
        if (ident.Kind() != El::Ident) continue;
        const auto& [identArray, identInit] = following[static_cast<size_t>(i)];
        BuildVariable(ident, typeText, typeElement, identArray, identInit, element, script, list,
                      proc);
    }
}

// The position is copied just after Start(ident) because the later Start calls move position_ to
// the type, dimensions and initializer.
void Builder::BuildVariable(Node ident, const std::string& typeText, Node typeElement, Node array,
                            Node init, Node element, TscScope& script, TscStatement& list,
                            TscProcVariable* proc) {
    Start(ident);
    const std::string name = ident.Text();
    const std::string identPos = Position();
    CheckRedeclared(name, script);
    const std::string typeName = ResolveTypeName(typeText);
    if (typeElement) Start(typeElement);
    TscTypeKind kind = TypeKind(typeName, script);
    Variant initial = InitialValue(kind);
    TscArrayHelper* helper = nullptr;
    if (array) {
        Start(array);
        std::vector<runtime::TVarArrayBound> bounds;
        int64_t elements = 1;
        for (int d = 0; d < array.Count(); ++d) {
            Node dim = array.Child(d);
            if (dim.Kind() != El::Dim) continue;
            Start(dim);
            std::vector<int32_t> ends;
            for (int e = 0; e < dim.Count(); ++e) {
                if (dim.Child(e).Kind() != El::Expr) continue;
                // Only the first two expressions of a dimension are used. A dimension with none is
                // skipped.
                ends.push_back(
                    BuildConstantExpression(dim.Child(e), script)->GetValue().AsInteger());
            }
            if (ends.empty()) continue;
            // One bound n means 0..n-1, e.g. [5] gives low 0 and count 5. Two bounds are
            // inclusive, e.g. [2, 4] gives count 3. A count of zero is accepted; only a negative
            // count throws.
            const int64_t low = ends.size() >= 2 ? ends[0] : 0;
            const int64_t high = ends.size() >= 2 ? ends[1] : int64_t{ends[0]} - 1;
            const int64_t count = high - low + 1;
            if (count < 0) {
                throw runtime::EVariantArrayCreateError(runtime::SVarArrayCreate);
            }
            elements *= count;
            // The arrays are made now, and a procedure's afresh at each
            // call: together they must fit the program's memory.
            const auto fitting = static_cast<int64_t>(script.Run().MemoryLimit() / sizeof(Variant));
            // elements is the running product of the dimension counts. arrayElements_ totals all
            // arrays built so far, and both are compared with the limit after each dimension.
            if (elements > fitting || elements + arrayElements_ > fitting) Fail(Msg::ArrayTooLarge);
            // Each entry holds the low bound and the element count, not the high bound.
            bounds.push_back({static_cast<int32_t>(low), static_cast<int32_t>(count)});
        }
        // With no usable dimension the array gets a single element at index 0. The three-dimension
        // limit is checked only after the size checks.
        if (bounds.empty()) bounds.push_back({0, 1});
        if (bounds.size() > 3) Fail(Msg::TooManyDimensions);
        arrayElements_ += elements;
        initial = Variant::CreateArray(bounds, runtime::varVariant);
        auto created = std::make_unique<TscArrayHelper>(std::string(), typeName, kind,
                                                        static_cast<int>(bounds.size()));
        // The helper is added to the scope without a name and is reached only through the
        // variable's LinkedItem. It keeps the element type while the variable itself becomes
        // fskArray.
        helper = &script.Add(std::string(), std::move(created));
        kind = fskArray;
    }
    std::unique_ptr<TscVariable> variable;
    if (kind == fskChar || kind == fskString)
        variable = std::make_unique<TscStringVariable>(name, typeName, kind);
    else
        variable = std::make_unique<TscVariable>(name, typeName, kind);
    variable->Value = initial;
    variable->LinkedItem = helper;
    variable->SourcePos = identPos;
    variable->SourceUnit = unit_;
    TscVariable& added = script.Add(name, std::move(variable));
    // Locals are registered with their starting value as well as added to the scope.
    if (proc != nullptr) proc->AddLocal(added, initial);

    // Unlike a parameter default, the initializer may be any expression. It becomes an assignment
    // appended to the block's statement list and runs when the block runs, not now. An Init with
    // no Expr is ignored.
    if (init) {
        Node expression = FirstChild(init, El::Expr);
        if (!expression) return;
        std::unique_ptr<TscExpression> value = BuildExpression(expression, script);
        Start(init);
        if (!AssignCompatible(added, *value, script)) FailTypes(added, *value);
        auto statement =
            std::make_unique<TscAssignmentStmt>(script, element.Attribute("pos"), unit_);
        statement->TargetDesignator = VariableDesignator(added, script);
        statement->ValueExpr = std::move(value);
        statement->Prepare();
        list.Add(std::move(statement));
    }
}

void Builder::BuildConst(Node element, TscScope& script, TscStatement& list) {
    Start(element);
    Node ident = FirstChild(element, El::Ident);
    Node expression = FirstChild(element, El::Expr);
    // A node missing its name or expression declares nothing and raises no error.
    if (!ident || !expression) return;
    Start(ident);
    const std::string name = ident.Text();
    const std::string identPos = Position();
    CheckRedeclared(name, script);
    std::unique_ptr<TscExpression> value = BuildExpression(expression, script);
    // The constant takes its declared type and kind from the expression. It is read-only either
    // way, but IsConstant is set only when the value is known now.
    auto constant = std::make_unique<TscVariable>(name, value->DeclTypeName, value->Kind);
    constant->ReadOnly = true;
    constant->SourcePos = identPos;
    constant->SourceUnit = unit_;
    if (value->IsPure()) {
        constant->Value = value->GetValue();
        constant->IsConstant = true;
        script.Add(name, std::move(constant));
        return;
    }
    // Compiling runs no host code: a constant that calls something gets its
    // value when its block runs.
    TscVariable& added = script.Add(name, std::move(constant));
    list.Add(std::make_unique<ConstInitStmt>(script, element.Attribute("pos"), unit_, added,
                                             std::move(value)));
}

// unit_ is swapped so that positions and errors name the used unit. It is restored only on a
// normal return: if building throws, unit_ still names the used unit, and BuildProgram records
// that unit.
void Builder::BuildUses(Node element, TscScope& script, TscProcVariable* proc) {
    const std::string savedUnit = unit_;
    unit_ = element.Unit();
    std::string text;
    // Stored intermediate text for the unit takes precedence. It is parsed from XML and its node 0
    // is built as a block in the caller's scope. Otherwise any Program children of the uses node
    // are built inline.
    if (parser_->Script().GetILUnitText(unit_, text) && !text.empty()) {
        TscXMLDocument document;
        document.LoadFromString(text);
        const std::unique_ptr<IntermediateForm> form = IntermediateForm::FromXml(document.Root());
        // The position outlives the form when building stops in it.
        struct KeepOnExit {
            // keep is declared after form, so its destructor runs first, while the form still
            // exists, whether building returns or throws.
            Builder& builder;
            ~KeepOnExit() { builder.KeepPosition(builder.position_); }
        } keep{*this};
        BuildBlock(Node(*form, 0), script, proc);
    } else {
        for (int i = 0; i < element.Count(); ++i)
            if (element.Child(i).Kind() == El::Program) BuildBlock(element.Child(i), script, proc);
    }
    unit_ = savedUnit;
}

}  // namespace script::builder
