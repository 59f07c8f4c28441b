#include "procedure_name.h"

#include <cctype>

namespace debugdata {

namespace {

constexpr std::string_view anonymous = "(anonymous namespace)";
constexpr std::string_view operatorWord = "operator";

bool opens(char c) {
    return c == '<' || c == '(' || c == '[' || c == '{';
}

bool closes(char c) {
    return c == '>' || c == ')' || c == ']' || c == '}';
}

bool identifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Whether the word "operator" starts at i (and is a word of its own).
bool operatorAt(std::string_view name, size_t i) {
    if (name.substr(i, operatorWord.size()) != operatorWord) return false;
    if (i > 0 && identifierChar(name[i - 1])) return false;
    const size_t after = i + operatorWord.size();
    return after >= name.size() || !identifierChar(name[after]);
}

// Where the qualified name ends: at "operator" when the function is one
// (its name follows, with characters that would read as brackets), else at
// the parameter list. The name's length when it has neither.
size_t nameEnd(std::string_view name) {
    int depth = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name.substr(i, anonymous.size()) == anonymous) {
            i += anonymous.size() - 1;
            continue;
        }
        if (depth == 0 && operatorAt(name, i)) return i;
        const char c = name[i];
        if (c == '(' && depth == 0) return i;
        if (opens(c)) ++depth;
        if (closes(c)) --depth;
    }
    return name.size();
}

// Where the qualified name ending at `end` starts: after the return type's
// blank, going back over balanced brackets.
size_t nameStart(std::string_view name, size_t end) {
    int depth = 0;
    size_t k = end;
    while (k > 0) {
        if (k >= anonymous.size() &&
            name.substr(k - anonymous.size(), anonymous.size()) == anonymous) {
            k -= anonymous.size();
            continue;
        }
        const char c = name[k - 1];
        if (depth == 0 && c == ' ') break;
        if (closes(c)) ++depth;
        if (opens(c)) --depth;
        --k;
    }
    return k;
}

}  // namespace

TQualifiedName SplitDemangledName(std::string_view name) {
    const size_t end = nameEnd(name);
    const size_t start = nameStart(name, end);
    // The last "::" outside brackets within the qualified name.
    size_t split = std::string_view::npos;
    int depth = 0;
    for (size_t i = start; i + 1 < end; ++i) {
        if (name.substr(i, anonymous.size()) == anonymous) {
            i += anonymous.size() - 1;
            continue;
        }
        const char c = name[i];
        if (opens(c)) ++depth;
        if (closes(c)) --depth;
        if (depth == 0 && c == ':' && name[i + 1] == ':') split = i++;
    }
    if (split == std::string_view::npos) return {{}, std::string(name.substr(start))};
    return {std::string(name.substr(start, split - start)), std::string(name.substr(split + 2))};
}

}  // namespace debugdata
