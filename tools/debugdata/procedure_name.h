#pragma once

// How a report names a function: its qualifier (namespaces and classes)
// and its procedure, taken from the function's demangled name.

#include <string>
#include <string_view>

namespace debugdata {

struct TQualifiedName {
    // "crashreport::TFoo"; empty for a function of the global namespace.
    std::string Qualifier;
    // "Bar(int)": the name with its template arguments and parameters.
    std::string Procedure;
};

// Splits a demangled name at the last "::" of its qualified name: outside
// template arguments, parameters and lambdas, before an operator's name,
// after a template function's return type (which is left out).
TQualifiedName SplitDemangledName(std::string_view name);

}  // namespace debugdata
