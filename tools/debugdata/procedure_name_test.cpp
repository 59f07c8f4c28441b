/*
 * Checks SplitDemangledName against a table of demangled names and the qualifier and procedure
 * each must yield, covering template return types, anonymous namespaces, lambdas, operators and
 * thunk prefixes.
 */
#include "procedure_name.h"

#include <gtest/gtest.h>

namespace {

// For "non-virtual thunk to Base::Run()" the scan ends the name at the first "(" outside brackets,
// walks back to the blank before "Base", and so drops the leading words and splits at the "::"
// before "Run".
TEST(ProcedureName, TheQualifierIsTheNamesOwnWithoutReturnTypeOrArguments) {
    // An empty expected qualifier means that no "::" outside brackets comes before the end of the
    // name.
    const struct {
        const char* name;
        const char* qualifier;
        const char* procedure;
    } cases[] = {
        {"crashreport::TFoo::Bar(int)", "crashreport::TFoo", "Bar(int)"},
        {"main", "", "main"},
        {"Recurse(int)", "", "Recurse(int)"},
        // A template function's name begins with its return type.
        {"void std::__invoke_impl<void, Foo>(std::__invoke_other, Foo&&)", "std",
         "__invoke_impl<void, Foo>(std::__invoke_other, Foo&&)"},
        {"std::vector<int, std::allocator<int> > ns::make<int>(unsigned long)", "ns",
         "make<int>(unsigned long)"},
        {"unsigned int Count<char>(char const*)", "", "Count<char>(char const*)"},
        {"std::vector<int, std::allocator<int> >::push_back(int const&)",
         "std::vector<int, std::allocator<int> >", "push_back(int const&)"},
        {"(anonymous namespace)::worker(void*)", "(anonymous namespace)", "worker(void*)"},
        {"crashtest::Sequence()::{lambda(void*)#1}::_FUN(void*)", "crashtest",
         "Sequence()::{lambda(void*)#1}::_FUN(void*)"},
        // Operators whose names read as brackets, and conversions.
        {"Point::operator<(Point const&) const", "Point", "operator<(Point const&) const"},
        {"Point::operator()(int)", "Point", "operator()(int)"},
        {"Point::operator->()", "Point", "operator->()"},
        {"std::ostream& ns::operator<< <int>(std::ostream&, Box<int> const&)", "ns",
         "operator<< <int>(std::ostream&, Box<int> const&)"},
        {"Text::operator std::__cxx11::basic_string<char>() const", "Text",
         "operator std::__cxx11::basic_string<char>() const"},
        {"Pool::operator new(unsigned long)", "Pool", "operator new(unsigned long)"},
        {"non-virtual thunk to Base::Run()", "Base", "Run()"},
    };
    // The procedure runs from after the split to the end of the whole string, so the parameters
    // and any trailing "const" stay with it.
    for (const auto& c : cases) {
        const debugdata::TQualifiedName parts = debugdata::SplitDemangledName(c.name);
        EXPECT_EQ(parts.Qualifier, c.qualifier) << c.name;
        EXPECT_EQ(parts.Procedure, c.procedure) << c.name;
    }
}

}  // namespace
