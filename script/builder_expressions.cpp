// The builder's expressions and sets.

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/strings.h"
#include "script/builder_internal.h"
#include "script/conversions.h"
#include "script/tokenizer.h"

namespace script::builder {

// ---- expressions ------------------------------------------------------------------------------

std::unique_ptr<TscExpression> Builder::BuildExpression(Node element, TscScope& script) {
    // Called before anything else at each level, so nested expressions built through designators
    // and sub-expressions pass the depth check before any node is read.
    CheckDepth();
    Start(element);
    auto expression = std::make_unique<TscExpression>(script);
    expression->SourcePos = position_;
    expression->SetPosition(position_);
    AddExpressionChildren(element, *expression, script);
    // Finish reports a problem as a non-empty string; that string goes to KeepPosition before the
    // failure, so the incompatible-types error is raised with it.
    const std::string error = expression->Finish();
    if (!error.empty()) {
        KeepPosition(error);
        Fail(Msg::IncompatibleTypes);
    }
    return expression;
}

// Array bounds and parameter defaults: computed now, so they may not call
// anything.
std::unique_ptr<TscExpression> Builder::BuildConstantExpression(Node element, TscScope& script) {
    std::unique_ptr<TscExpression> expression = BuildExpression(element, script);
    if (!expression->IsPure()) {
        // Building the children moved the position to the last child read, so it is reset to the
        // expression's start before the error is raised.
        Start(element);
        Fail(Msg::ConstantExpressionExpected);
    }
    return expression;
}

// Nested Expr children are flattened into the same expression, so a parenthesised group adds its
// tokens to one stream rather than building a sub-expression.
void Builder::AddExpressionChildren(Node element, TscExpression& expression, TscScope& script) {
    CheckDepth();
    const int count = element.Count();
    for (int i = 0; i < count; ++i) {
        Node child = element.Child(i);
        Start(child);
        switch (child.Kind()) {
            case El::Op: {
                expression.SetPosition(position_);
                // Operators come in lower case mostly, and escaped only
                // when they hold "<" or ">".
                std::string_view text = child.RawText();
                std::string lower;
                // Only text with '&' or an upper-case letter is decoded and lower-cased, so an
                // operator such as "AND" becomes "and" and other text is used as it stands.
                if (std::any_of(text.begin(), text.end(),
                                [](char c) { return c == '&' || (c >= 'A' && c <= 'Z'); })) {
                    lower = runtime::LowerCase(child.Text());
                    text = lower;
                }
                // A dangling operator left by an abandoned comparison.
                if (i + 1 == count && text != ")") break;
                expression.AddOperator(text);
                break;
            }
            case El::Number:
            case El::String:
                expression.AddConstant(LiteralToVariant(child.Text()));
                break;
            case El::Dsgn:
                expression.AddDesignator(BuildDesignator(child, script, 0));
                break;
            case El::New:
                if (child.Count() > 0)
                    expression.AddDesignator(BuildDesignator(child.Child(0), script, 1));
                break;
            case El::Set:
                expression.AddSet(BuildSet(child, script));
                break;
            case El::Expr:
                AddExpressionChildren(child, expression, script);
                break;
            default:
                break;
        }
    }
}

std::unique_ptr<TscSetExpression> Builder::BuildSet(Node element, TscScope& script) {
    Start(element);
    auto set = std::make_unique<TscSetExpression>();
    for (int i = 0; i < element.Count(); ++i) {
        Node child = element.Child(i);
        const El kind = child.Kind();
        // Entries are added in child order, and a Range adds a null entry, so a range shows up as
        // its two bound expressions with the null marker in the position the Range child held.
        if (kind == El::Expr)
            set->AddEntry(BuildExpression(child, script));
        else if (kind == El::Range)
            set->AddEntry(nullptr);
    }
    return set;
}

std::string Builder::SourceText(Node element) const {
    // Gives text only when a parser is present and unit_ is empty; otherwise, or when either
    // position attribute is missing, the result is empty.
    if (!parser_ || !unit_.empty()) return {};
    const std::string from = element.Attribute("pos");
    const std::string to = element.Attribute("pos1");
    if (from.empty() || to.empty()) return {};
    TscParser& tokenizer = parser_->Tokenizer();
    const int begin = tokenizer.LineColumnToOffset(SourcePosToPoint(from));
    const int end = tokenizer.LineColumnToOffset(SourcePosToPoint(to));
    // Offsets are 1-based and end is exclusive: begin 5, end 9 copies characters 5 to 8, and end
    // may be at most Size() + 1.
    if (begin < 1 || end < begin || end > tokenizer.Size() + 1) return {};
    std::string text;
    text.reserve(static_cast<size_t>(end - begin));
    for (int p = begin; p < end; ++p) text += tokenizer.CharAt(p);
    return text;
}

}  // namespace script::builder
