/*
 * Registers host classes, constants and enums with a script from static tables of rows.
 * DeclareClasses walks each ClassRow and hands its MemberRows to DeclareMember, which turns a row
 * into a constructor, method, property, event or indexed property. Each member's read and write
 * HostHandlers are wrapped in lambdas that pack the instance, member name, caller and value into a
 * HostCall. The TFunctions constructor declares the constants and enums first, then the class
 * tables in a fixed order, and RegisterClassesModule registers a factory for that module.
 */
#include "script/classes_rtti.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "runtime/properties.h"

#include "script/classes_rtti_internal.h"

namespace script::classes {

namespace {

using runtime::Variant;

constexpr ConstRow kConstants[] = {
    {"fmCreate", 65535},     {"fmOpenRead", 0},        {"fmOpenWrite", 1},
    {"fmOpenReadWrite", 2},  {"fmShareExclusive", 16}, {"fmShareDenyWrite", 32},
    {"fmShareDenyNone", 64}, {"soFromBeginning", 0},   {"soFromCurrent", 1},
    {"soFromEnd", 2},
};
// Pins the table at ten rows, so adding or removing a constant also means changing this count.
static_assert(std::size(kConstants) == 10);

constexpr EnumRow kEnums[] = {
    {"TDuplicates", "dupIgnore, dupAccept, dupError"},
    {"TPrinterOrientation", "poPortrait, poLandscape"},
};

bool IsWrite(const std::string& memberName) {
    // True only for a name longer than four characters ending in ".SET": "Items.SET" matches,
    // ".SET" alone does not.
    return memberName.size() > 4 && memberName.compare(memberName.size() - 4, 4, ".SET") == 0;
}

void DeclareMember(TscClassVariable& cls, const MemberRow& row) {
    // The handlers are copied out so the lambdas capture only them and never refer back to the
    // row.
    const HostHandler read = row.read;
    const HostHandler write = row.write;
    const auto method = [read](runtime::TObject* instance, const runtime::TClassInfo*,
                               const std::string& name, TscMethodHelper& caller) {
        return read(HostCall{instance, name, &caller});
    };
    switch (row.kind) {
        case MemberKind::Constructor:
            cls.DeclareConstructorEx(row.text, method);
            break;
        case MemberKind::Method:
            cls.DeclareMethodEx(row.text, method);
            break;
        case MemberKind::Property: {
            TscPropSetEvent setter;
            // With no write handler the setter stays empty.
            if (write != nullptr)
                setter = [write](runtime::TObject* instance, const runtime::TClassInfo*,
                                 const std::string& name, const Variant& value) {
                    (void)write(HostCall{instance, name, nullptr, &value});
                };
            cls.DeclareProperty(
                std::string(row.text), row.typeName,
                [read](runtime::TObject* instance, const runtime::TClassInfo*,
                       const std::string& name) {
                    return read(HostCall{instance, name});
                },
                std::move(setter));
            break;
        }
        case MemberKind::Event:
            cls.DeclareEvent(std::string(row.text), row.eventClass);
            break;
        case MemberKind::Indexed:
        case MemberKind::DefaultIndexed: {
            const auto indexed = [read, write](runtime::TObject* instance,
                                               const runtime::TClassInfo*, const std::string& name,
                                               TscMethodHelper& caller) {
                // One callback serves both directions: names ending in ".SET" write, every other
                // name reads.
                if (!IsWrite(name)) return read(HostCall{instance, name, &caller});
                // The value sits one past the declared parameters, after the indices: with one
                // index parameter, the index is parameter 0 and the value parameter 1.
                const Variant value = caller.GetParamValue(caller.ParamCount());
                return write(HostCall{instance, name, &caller, &value});
            };
            // Missing a write handler is what makes an indexed or default property read-only.
            const bool readOnly = write == nullptr;
            if (row.kind == MemberKind::DefaultIndexed)
                cls.DeclareDefaultProperty(row.text, row.indexTypes, row.typeName, indexed,
                                           readOnly);
            else
                cls.DeclareIndexedProperty(row.text, row.indexTypes, row.typeName, indexed,
                                           readOnly);
            break;
        }
    }
}

}  // namespace

void DeclareClasses(TscScript& script, std::span<const ClassRow> classes) {
    for (const ClassRow& row : classes) {
        // A null result means the class is already known; its existing members are left untouched.
        TscClassVariable* cls = script.DeclareClass(row.classInfo(), row.ancestor);
        // A class the script knows already keeps its members.
        if (cls == nullptr) continue;
        for (const MemberRow& member : row.members) DeclareMember(*cls, member);
    }
}

Variant ConstructedInstance(const HostCall& call) {
    // A host call with no instance is treated as an abstract class and raises EInvalidOperation
    // instead of returning a null object.
    if (call.instance == nullptr)
        throw runtime::EInvalidOperation("Cannot create an instance of an abstract class");
    return ObjectValue(call.instance);
}

void DeclareConstants(TscScript& script, std::span<const ConstRow> constants) {
    for (const ConstRow& c : constants) script.DeclareConst(c.name, "Integer", Variant(c.value));
}

void DeclareEnums(TscScript& script, std::span<const EnumRow> enums) {
    for (const EnumRow& e : enums) script.DeclareEnum(e.typeName, e.names);
}

void DeclareEnumSets(TscScript& script, std::span<const EnumRow> sets) {
    for (const EnumRow& e : sets) script.DeclareEnumSet(e.typeName, e.names);
}

TFunctions::TFunctions(TscScript& script) : TscRTTIModule(script) {
    DeclareConstants(script, kConstants);
    DeclareEnums(script, kEnums);
    DeclareClasses(script, ObjectAndListClasses());
    DeclareClasses(script, StreamAndComponentClasses());
    DeclareClasses(script, XmlClasses());
}

void RegisterClassesModule() {
    RegisterModuleClass(&NewModule<TFunctions>);
}

}  // namespace script::classes
