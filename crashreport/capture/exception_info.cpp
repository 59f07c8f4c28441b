/*
 * Builds the exception descriptions of a crash report from three sources: an exception held in a
 * std::exception_ptr, a processor fault code, and a hang. A thrown object's class chain comes from
 * its C++ type information, walked through the Itanium ABI type-info classes from the class itself
 * toward its root, with names demangled and stripped of namespaces. A fault code is looked up in a
 * fixed table of class chains and messages. ClassName and InheritsFrom read the chain, whose first
 * entry is the class itself.
 */
#include "crashreport/capture/exception_info.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "runtime/exceptions.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

// A processor fault and the exception class that stands for it.
struct FaultClass {
    uint32_t code;
    // From the class itself to the root; several codes share one chain and message.
    std::vector<std::string> classes;
    const char* message;
};

// Built once, on the first call, as a function-local static.
const std::vector<FaultClass>& faultClasses() {
    static const std::vector<FaultClass> table = {
        {0xC0000005, {"EAccessViolation", "EExternal", "Exception"}, "Access violation"},
        {0xC0000094, {"EDivByZero", "EIntError", "EExternal", "Exception"}, "Division by zero"},
        {0xC0000095, {"EIntOverflow", "EIntError", "EExternal", "Exception"}, "Integer overflow"},
        {0xC000008C, {"ERangeError", "EIntError", "EExternal", "Exception"}, "Range check error"},
        {0xC00000FD, {"EStackOverflow", "EExternal", "Exception"}, "Stack overflow"},
        {0xC000008E,
         {"EZeroDivide", "EMathError", "EExternal", "Exception"},
         "Floating point division by zero"},
        {0xC0000091,
         {"EOverflow", "EMathError", "EExternal", "Exception"},
         "Floating point overflow"},
        {0xC0000093,
         {"EUnderflow", "EMathError", "EExternal", "Exception"},
         "Floating point underflow"},
        {0xC0000090,
         {"EInvalidOp", "EMathError", "EExternal", "Exception"},
         "Invalid floating point operation"},
        {0xC000008D,
         {"EInvalidOp", "EMathError", "EExternal", "Exception"},
         "Invalid floating point operation"},
        {0xC000008F,
         {"EInvalidOp", "EMathError", "EExternal", "Exception"},
         "Invalid floating point operation"},
        {0xC0000092,
         {"EInvalidOp", "EMathError", "EExternal", "Exception"},
         "Invalid floating point operation"},
        {0xC0000096, {"EPrivilege", "EExternal", "Exception"}, "Privileged instruction"},
        {0xC000001D, {"EExternalException", "EExternal", "Exception"}, "Illegal instruction"},
    };
    return table;
}

std::string demangle(const char* name) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, which std::free releases here. On a non-zero
    // status or a null result, the mangled name is returned as it was.
    std::unique_ptr<char, void (*)(void*)> text(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

std::string hex16(uint64_t value) {
    // Addresses in the access-violation message are given with a width of 16.
    return runtime::IntToHex(static_cast<int64_t>(value), 16);
}

}  // namespace

const std::string& TExceptionDescription::ClassName() const {
    // A static empty string lets a reference be returned when no class is known.
    static const std::string none;
    return Classes.empty() ? none : Classes.front();
}

bool TExceptionDescription::InheritsFrom(const std::string& name) const {
    // Both sides are trimmed and upper-cased, so " eaccessviolation " matches "EAccessViolation".
    const std::string wanted = runtime::UpperCase(runtime::Trim(name));
    for (const std::string& c : Classes) {
        if (runtime::UpperCase(runtime::Trim(c)) == wanted) return true;
    }
    return false;
}

std::string PlainClassName(const std::type_info& type) {
    std::string name = demangle(type.name());
    // Template arguments may hold "::" of their own: cut them first.
    const size_t angle = name.find('<');
    if (angle != std::string::npos) name.resize(angle);
    // For "ns::Box<std::string>", the cut at '<' leaves "ns::Box", and the text after the last
    // "::" gives "Box".
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::vector<std::string> ClassChain(const std::type_info& type) {
    std::vector<std::string> chain;
    const std::type_info* current = &type;
    // Only the first base of each class is followed, for at most 32 entries. A type without class
    // type info, such as a thrown int, gives just its own name.
    while (current != nullptr && chain.size() < 32) {
        chain.push_back(PlainClassName(*current));
        if (const auto* single = dynamic_cast<const abi::__si_class_type_info*>(current)) {
            current = single->__base_type;
        } else if (const auto* multiple = dynamic_cast<const abi::__vmi_class_type_info*>(current);
                   multiple != nullptr && multiple->__base_count > 0) {
            current = multiple->__base_info[0].__base_type;
        } else {
            current = nullptr;
        }
    }
    return chain;
}

TExceptionDescription DescribeLanguageException(const std::exception_ptr& exception,
                                                const std::type_info* thrownType) {
    TExceptionDescription d;
    if (!exception) return d;
    try {
        std::rethrow_exception(exception);
    } catch (const runtime::Exception& e) {
        d.Classes = ClassChain(typeid(e));
        // The class library names its classes itself.
        if (!d.Classes.empty()) d.Classes.front() = e.ClassName();
        d.Message = e.Message();
        d.HasMessage = true;
    } catch (const std::exception& e) {
        d.Classes = ClassChain(typeid(e));
        d.Message = e.what();
        d.HasMessage = true;
    } catch (...) {
        // Other objects give only a class chain and no message. __cxa_current_exception_type names
        // the type being handled, and thrownType is used when it gives none.
        const std::type_info* type = abi::__cxa_current_exception_type();
        if (type == nullptr) type = thrownType;
        if (type != nullptr) d.Classes = ClassChain(*type);
    }
    // Valid only when some class was found; a null exception_ptr returns the default description.
    d.Valid = !d.Classes.empty();
    return d;
}

TExceptionDescription DescribeFault(uint32_t code, uint64_t address, const std::string& moduleName,
                                    uint64_t accessKind, uint64_t accessAddress) {
    TExceptionDescription d;
    // A fault always yields a valid description with a message, even for a code missing from the
    // table.
    d.Valid = true;
    d.HasMessage = true;
    for (const FaultClass& f : faultClasses()) {
        if (f.code != code) continue;
        d.Classes = f.classes;
        d.Message = f.message;
        break;
    }
    if (d.Classes.empty()) {
        d.Classes = {"EExternalException", "EExternal", "Exception"};
        // Unknown codes fall back to the generic chain, with the code shown in 8 hex digits.
        d.Message = "External exception " + runtime::IntToHex(code, 8);
    }
    // The code the table pairs with "Access violation" also gets its addresses. accessKind 1 reads
    // as Write, 8 as Execution and any other value as Read, giving "Access violation at address
    // <hex> in module 'm'. Write of address <hex>". The module part is left out when the name is
    // empty.
    if (code == 0xC0000005) {
        const char* kind = accessKind == 1 ? "Write" : accessKind == 8 ? "Execution" : "Read";
        d.Message += " at address " + hex16(address) +
                     (moduleName.empty() ? "" : " in module '" + moduleName + "'") + ". " + kind +
                     " of address " + hex16(accessAddress);
    }
    return d;
}

TExceptionDescription DescribeHang(const std::string& frozenText) {
    // A hang becomes a frozen-application exception whose message is the given text unchanged.
    TExceptionDescription d;
    d.Valid = true;
    d.HasMessage = true;
    d.Classes = {"EFrozenApplication", "Exception"};
    d.Message = frozenText;
    return d;
}

}  // namespace crashreport
