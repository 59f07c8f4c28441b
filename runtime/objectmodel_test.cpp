// Class information, published properties, events, components and script
// handles.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/classinfo.h"
#include "runtime/exceptions.h"
#include "runtime/handles.h"
#include "runtime/objectmodel_test_classes.h"
#include "runtime/properties.h"
#include "runtime/strings.h"
#include "runtime/variant.h"

namespace objtest {
namespace {

// A class that declares no class information of its own.
class TUndeclared : public TSample {
  public:
    using TSample::TSample;
};

// Records its destruction into a shared log.
class TLogged : public TComponent {
  public:
    // The log is borrowed, not owned: the vector must outlive every TLogged made with it, because
    // the destructor writes into it.
    TLogged(TComponent* owner, std::vector<std::string>* log) : TComponent(owner), log_(log) {}
    // Records Name() as it is at destruction, so a rename after construction is what the log
    // shows; the ownership test reads this log to see the order in which an owner frees its
    // components.
    ~TLogged() override { log_->push_back(Name()); }

  private:
    std::vector<std::string>* log_;
};

// A component whose constructor fails after the component part was made.
class TFailing : public TComponent {
  public:
    // The throw comes after the TComponent base is fully built, so the base destructor runs during
    // unwinding; the failed-constructor test checks that this leaves no entry behind in the owner.
    explicit TFailing(TComponent* owner) : TComponent(owner) { throw EAbort("no"); }
};

// Returns true only when `access` throws an E (or a type derived from it); no exception, or any
// other exception, gives false, so a table row fails when the wrong error is raised.
template <typename E>
bool Raises(const std::function<void()>& access) {
    try {
        access();
    } catch (const E&) {
        return true;
    } catch (...) {
        // Another error is not the one asked about.
    }
    return false;
}

// SetUp runs before every test so that FindClass and GetClass can see the sample classes; doing
// this repeatedly depends on re-registering the same class being accepted, which the registry test
// checks.
class ObjectModel : public ::testing::Test {
  protected:
    void SetUp() override { RegisterTestClasses(); }
};

// `declared` chooses the declaration-order list; otherwise the class's alphabetical list is used,
// and both include inherited properties.
std::vector<std::string> PropertyNames(const TClassInfo& info, bool declared) {
    std::vector<std::string> names;
    for (const TPropInfo* prop : declared ? info.PropertiesInDeclarationOrder() : info.Properties())
        names.push_back(prop->Name());
    return names;
}

// ---- class information and registry ----------------------------------------------------

TEST_F(ObjectModel, ClassInformationNamesParentsAndAncestry) {
    TSampleRoot root(nullptr);
    TUndeclared undeclared(nullptr);
    EXPECT_EQ(root.ClassName(), "TSampleRoot");
    EXPECT_EQ(root.ClassInfo().Parent()->Name(), "TSampleContainer");
    EXPECT_TRUE(root.InheritsFrom(ClassInfoOf<TComponent>()));
    EXPECT_TRUE(root.InheritsFrom(ClassInfoOf<TObject>()));
    // InheritsFrom only walks up the parent chain, so a class is not counted as inheriting from a
    // class derived from it.
    EXPECT_FALSE(TSample(nullptr).InheritsFrom(ClassInfoOf<TSampleContainer>()));
    // Without a declaration of its own a class reports its nearest ancestor's.
    EXPECT_EQ(undeclared.ClassName(), "TSample");
    EXPECT_EQ(TObject().ClassName(), "TObject");
    EXPECT_EQ(ClassInfoOf<TComponent>().Parent()->Name(), "TPersistent");
}

TEST_F(ObjectModel, RegistryFindsClassesByNameWithoutCase) {
    // The lookup ignores case and returns the very object ClassInfoOf gives, so address comparison
    // is enough to identify a class.
    EXPECT_EQ(FindClass("tsampleROOT"), &ClassInfoOf<TSampleRoot>());
    EXPECT_EQ(FindClass("TNoSuchClass"), nullptr);
    // Where FindClass answers nullptr, GetClass raises EClassNotFound instead.
    EXPECT_THROW(GetClass("TNoSuchClass"), EClassNotFound);
    EXPECT_NO_THROW(RegisterClassInfo<TSample>());  // again: nothing
    // Another class under a taken name is refused.
    static const TClassInfo impostor = TClassBuilder<TUndeclared, TSample>("TSample").Build();
    // The impostor reuses the name "TSample" for another class; registration raises EStreamError
    // and the registry keeps the first class under that name.
    EXPECT_THROW(RegisterClassInfo(impostor), EStreamError);
    EXPECT_EQ(FindClass("TSample"), &ClassInfoOf<TSample>());
}

TEST_F(ObjectModel, FactoriesMakeConstructedObjects) {
    const TClassInfo& sample = GetClass("TSample");
    // Create hands the caller sole ownership; the object has no owner.
    std::unique_ptr<TObject> unowned = sample.Create();
    auto* created = dynamic_cast<TSample*>(unowned.get());
    ASSERT_NE(created, nullptr);
    // 120 and "Tahoma" are what TSample's constructor sets, so seeing them proves that the factory
    // ran the real constructor.
    EXPECT_EQ(created->Width(), 120);  // constructor ran
    EXPECT_EQ(created->Font()->Name(), "Tahoma");
    EXPECT_EQ(created->Owner(), nullptr);

    TSampleRoot root(nullptr);
    // The returned reference belongs to root, which frees it; it also becomes root's first
    // component.
    TComponent& owned = sample.CreateComponent(root);
    EXPECT_EQ(owned.Owner(), &root);
    EXPECT_EQ(root.Components(0), &owned);

    EXPECT_TRUE(ClassInfoOf<TPersistent>().Create() != nullptr);
    // TCollection needs an item factory: it has no class factory.
    const TClassInfo& collection = GetClass("TCollection");
    // A class without a factory raises EInvalidOperation from Create rather than returning null;
    // CreateComponent raises the same error for TPersistent, which is not a component class.
    EXPECT_FALSE(collection.CanCreate());
    EXPECT_THROW(collection.Create(), EInvalidOperation);
    EXPECT_THROW(ClassInfoOf<TPersistent>().CreateComponent(root), EInvalidOperation);
}

// ---- published properties ----------------------------------------------------------------

TEST_F(ObjectModel, PropertiesAreListedAlphabeticallyWithInheritedOnes) {
    // Inherited names such as Name and Tag are merged into one alphabetical list along with the
    // class's own.
    const std::vector<std::string> sorted = PropertyNames(ClassInfoOf<TSampleRoot>(), false);
    EXPECT_EQ(sorted,
              (std::vector<std::string>{
                  "Align",      "Big",         "Buddy",     "Caption", "Count",      "Data",
                  "Flags",      "Font",        "Letter",    "Name",    "OnClick",    "OnCloseQuery",
                  "OnKeyPress", "OnMouseDown", "Options",   "Ratio",   "Scale",      "Small",
                  "Tag",        "Text",        "Transient", "Visible", "WideLetter", "Width"}));
    // Declaration order keeps ancestors first.
    const std::vector<std::string> declared = PropertyNames(ClassInfoOf<TSample>(), true);
    EXPECT_EQ(declared[0], "Name");
    EXPECT_EQ(declared[1], "Tag");
    EXPECT_EQ(declared[2], "Width");

    // FindProperty ignores case; the info found through TSampleRoot still names TSample as its
    // declaring class.
    const TPropInfo* width = ClassInfoOf<TSampleRoot>().FindProperty("WIDTH");
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->Name(), "Width");
    EXPECT_EQ(&width->DeclaringClass(), &ClassInfoOf<TSample>());
    EXPECT_EQ(ClassInfoOf<TSample>().FindProperty("Nope"), nullptr);
}

TEST_F(ObjectModel, PropertyKindsAndTypeInformation) {
    const TClassInfo& info = ClassInfoOf<TSample>();
    // Integer subranges such as SmallInt and Cardinal all report tkInteger and differ only by type
    // name, so each row checks both the kind and the type name.
    struct Row {
        const char* prop;
        TTypeKind kind;
        const char* typeName;
    };
    const Row rows[] = {
        {"Width", tkInteger, "Integer"},
        {"Small", tkInteger, "SmallInt"},
        {"Flags", tkInteger, "Cardinal"},
        {"Big", tkInt64, "Int64"},
        {"Letter", tkChar, "Char"},
        {"WideLetter", tkWChar, "WideChar"},
        {"Align", tkEnumeration, "TSampleAlign"},
        {"Visible", tkEnumeration, "Boolean"},
        {"Options", tkSet, "TSampleOptions"},
        {"Ratio", tkFloat, "Double"},
        {"Scale", tkFloat, "Single"},
        {"Caption", tkLString, "string"},
        {"Text", tkWString, "WideString"},
        {"Data", tkVariant, "Variant"},
        {"Buddy", tkClass, "TSample"},
        {"Font", tkClass, "TSampleFont"},
        {"OnClick", tkMethod, "TNotifyEvent"},
        {"OnMouseDown", tkMethod, "TMouseEvent"},
    };
    for (const Row& row : rows) {
        // SCOPED_TRACE names the row in any failure; an ASSERT failing inside the loop ends the
        // whole test at the first missing property.
        SCOPED_TRACE(row.prop);
        const TPropInfo* prop = info.FindProperty(row.prop);
        ASSERT_NE(prop, nullptr);
        EXPECT_EQ(prop->Kind(), row.kind);
        EXPECT_EQ(prop->PropType().Name(), row.typeName);
    }
    const TTypeInfo& align = info.FindProperty("Align")->PropType();
    // EnumNames lists values in ordinal order, so saClient is 3; EnumValue matches names without
    // regard to case.
    EXPECT_EQ(align.EnumNames(),
              (std::vector<std::string>{"saNone", "saTop", "saBottom", "saClient"}));
    EXPECT_EQ(align.EnumValue("SACLIENT"), 3);
    EXPECT_EQ(info.FindProperty("Options")->PropType().ElementType()->Name(), "TSampleOption");
    const TTypeInfo& mouse = info.FindProperty("OnMouseDown")->PropType();
    // For method types, Params lists each parameter's name, its type and whether it is passed by
    // reference (IsVar).
    ASSERT_EQ(mouse.Params().size(), 5u);
    EXPECT_EQ(mouse.Params()[2].Name, "Shift");
    EXPECT_EQ(mouse.Params()[2].Type->Name(), "TShiftState");
    const TTypeInfo& key = info.FindProperty("OnKeyPress")->PropType();
    // The key is passed by reference (char&), so a handler can change it, while the sender
    // parameter cannot.
    EXPECT_TRUE(key.Params()[1].IsVar);
    EXPECT_FALSE(key.Params()[0].IsVar);
    EXPECT_FALSE(info.FindProperty("Count")->IsWritable());
}

TEST_F(ObjectModel, WideKeyPressCarriesTheWholeCharacter) {
    const TTypeInfo& wide = TWideKeyPressEvent::StaticTypeInfo();
    EXPECT_EQ(wide.Name(), "TWideKeyPressEvent");
    ASSERT_EQ(wide.Params().size(), 2u);
    EXPECT_EQ(wide.Params()[1].Type->Name(), "WideChar");
    EXPECT_TRUE(wide.Params()[1].IsVar);

    // The event takes a plain lambda; WideUpChar turns the lowercase letter into its uppercase
    // form.
    TWideKeyPressEvent onKey = [](TObject*, char16_t& key) { key = WideUpChar(key); };
    char16_t key = u'\u0436';  // outside every 8-bit reach of code page 1252
    onKey(nullptr, key);
    EXPECT_EQ(key, u'\u0416');

    // Handlers of the 8-bit event do not fit, and the other way round.
    TKeyPressEvent narrow = [](TObject*, char&) {};
    // Building an event from another event's method record checks the parameter types, so char
    // against char16_t raises EPropertyError in both directions.
    EXPECT_THROW(TWideKeyPressEvent{narrow.ToMethod()}, EPropertyError);
    EXPECT_THROW(TKeyPressEvent{onKey.ToMethod()}, EPropertyError);
}

TEST_F(ObjectModel, PropertiesReadAndWriteThroughVariants) {
    TSample sample(nullptr);
    TSample other(nullptr);
    // The expected value's Variant type is compared as well, so each row fixes the type a
    // conversion must produce as well as its value.
    struct Row {
        const char* prop;
        Variant written;
        Variant expected;
    };
    // Every row writes to the same object in order, so later rows overwrite earlier ones. "1234"
    // parses to 1234, an Int64 of 4000000000 reads back from the Cardinal as uint32, "xyz" keeps
    // only 'x', ordinal 66 reads back as "B", enumerations and sets accept names as well as
    // numbers ({soItalic, soUnderline} is 6), and an empty Variant clears Buddy to kNilHandle.
    const Row rows[] = {
        {"Width", Variant(int32_t{-7}), Variant(int32_t{-7})},
        {"Small", Variant("1234"), Variant(int32_t{1234})},
        {"Flags", Variant(int64_t{4000000000}), Variant(uint32_t{4000000000u})},
        {"Big", Variant(int64_t{1} << 40), Variant(int64_t{1} << 40)},
        {"Letter", Variant("xyz"), Variant("x")},
        {"Letter", Variant(int32_t{66}), Variant("B")},
        {"WideLetter", Variant(u"\u0416"), Variant(u"\u0416")},
        {"Align", Variant(int32_t{2}), Variant(int32_t{2})},
        {"Align", Variant("saClient"), Variant(int32_t{3})},
        {"Visible", Variant(false), Variant(false)},
        {"Options", Variant(int32_t{5}), Variant(int32_t{5})},
        {"Options", Variant("[soItalic, soUnderline]"), Variant(int32_t{6})},
        {"Ratio", Variant(2.5), Variant(2.5)},
        {"Scale", Variant(0.5), Variant(0.5)},
        {"Caption", Variant(u"wide to 8-bit"), Variant("wide to 8-bit")},
        {"Text", Variant("8-bit to wide"), Variant(u"8-bit to wide")},
        {"Data", Variant(u"anything"), Variant(u"anything")},
        {"Buddy", Variant(HandleOf(&other)), Variant(HandleOf(&other))},
        {"Buddy", Variant(), Variant(kNilHandle)},
        {"Tag", Variant(int32_t{9}), Variant(int32_t{9})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.prop);
        SetPropValue(sample, row.prop, row.written);
        const Variant read = GetPropValue(sample, row.prop);
        EXPECT_EQ(read.Type(), row.expected.Type());
        // On failure, VarToStr prints what was actually read.
        EXPECT_TRUE(read == row.expected) << VarToStr(read);
    }
    // The values left by the last Align and Options rows are read back through the typed getters.
    EXPECT_EQ(sample.Options(), (TSampleOptions{soItalic, soUnderline}));
    EXPECT_EQ(GetEnumProp(sample, RequirePropInfo(sample, "Align")), "saClient");
    // GetSetProp joins element names with commas and no brackets or spaces, unlike the bracketed
    // form that the write accepted.
    EXPECT_EQ(GetSetProp(sample, RequirePropInfo(sample, "Options")), "soItalic,soUnderline");
    // Count cannot be written, but it can be read.
    EXPECT_EQ(GetPropValue(sample, "Count").AsInteger(), 42);
}

TEST_F(ObjectModel, BadPropertyAccessIsRefused) {
    TSample sample(nullptr);
    TSampleFont font;
    const TObjectHandle fontHandle = HandleOf(&font);
    // Each case pairs an access with the Raises instantiation for its expected error; storing a
    // function pointer lets one table hold a different error type per row.
    const struct {
        const char* what;
        std::function<void()> access;
        bool (*raises)(const std::function<void()>&);
    } cases[] = {
        {"unknown property", [&] { GetPropValue(sample, "Nope"); }, Raises<EPropertyError>},
        {"read-only property", [&] { SetPropValue(sample, "Count", Variant(int32_t{1})); },
         Raises<EPropertyError>},
        {"event through Variant", [&] { GetPropValue(sample, "OnClick"); }, Raises<EPropertyError>},
        {"string as ordinal", [&] { GetOrdProp(sample, RequirePropInfo(sample, "Caption")); },
         Raises<EPropertyError>},
        {"property of another class", [&] { GetOrdProp(font, RequirePropInfo(sample, "Width")); },
         Raises<EPropertyError>},
        {"SmallInt out of range", [&] { SetPropValue(sample, "Small", Variant(int32_t{40000})); },
         Raises<ERangeError>},
        {"enumeration out of range", [&] { SetPropValue(sample, "Align", Variant(int32_t{4})); },
         Raises<ERangeError>},
        {"set beyond its elements", [&] { SetPropValue(sample, "Options", Variant(int32_t{8})); },
         Raises<ERangeError>},
        {"unknown enumeration name", [&] { SetPropValue(sample, "Align", Variant("saLeft")); },
         Raises<EPropertyConvertError>},
        {"unknown set element", [&] { SetPropValue(sample, "Options", Variant("[soBold, soX]")); },
         Raises<EPropertyConvertError>},
        {"object of another class", [&] { SetPropValue(sample, "Buddy", Variant(fontHandle)); },
         Raises<EInvalidCast>},
        {"forged handle", [&] { SetPropValue(sample, "Buddy", Variant(int32_t{12345})); },
         Raises<EInvalidCast>},
        {"Single overflow", [&] { SetPropValue(sample, "Scale", Variant(1e300)); },
         Raises<EOverflow>},
    };
    // A case passes only if its own error type is raised.
    for (const auto& c : cases) EXPECT_TRUE(c.raises(c.access)) << c.what;
    // Nothing was changed by the refused writes.
    EXPECT_EQ(sample.Small(), 0);
    EXPECT_EQ(sample.Align(), saNone);
    EXPECT_EQ(sample.Buddy(), nullptr);
}

// ---- events ---------------------------------------------------------------------------------

TEST_F(ObjectModel, EventsAreSetCalledAndClearedByName) {
    TSampleRoot root(nullptr);
    // NewComponent builds the component with root as owner and returns a reference that root owns.
    TSample& button = NewComponent<TSample>(root);
    button.SetName("Button1");

    // The property name is matched without case; ToMethod yields the untyped method record, which
    // SetMethodProp checks against the event's type before storing.
    SetMethodProp(button, "onclick", TNotifyEvent(&root, &TSampleRoot::SampleClick).ToMethod());
    ASSERT_TRUE(button.OnClick);
    button.OnClick(&button);
    EXPECT_EQ(root.Log, (std::vector<std::string>{"click Button1"}));
    // Data() of the stored method is the object that the handler is bound to.
    EXPECT_EQ(GetMethodProp(button, "OnClick").Data(), &root);

    // A var parameter travels back to the caller.
    SetMethodProp(button, "OnKeyPress",
                  TKeyPressEvent(&root, &TSampleRoot::SampleKeyPress).ToMethod());
    char key = 'q';
    // SampleKeyPress rewrites 'q' to 'Z' through the reference.
    button.OnKeyPress(&button, key);
    EXPECT_EQ(key, 'Z');

    // After clearing, both the typed event and the method record read by name report nothing
    // assigned.
    ClearMethodProp(button, "OnClick");
    EXPECT_FALSE(button.OnClick);
    EXPECT_FALSE(GetMethodProp(button, "OnClick").IsAssigned());

    // A handler of another parameter list is refused and the event kept.
    EXPECT_THROW(SetMethodProp(button, "OnKeyPress",
                               TNotifyEvent(&root, &TSampleRoot::SampleClick).ToMethod()),
                 EPropertyError);
    EXPECT_TRUE(button.OnKeyPress);
    // Handlers match by parameter list: a notify handler fits any notify-shaped event.
    TNotifyEvent lambda([&](TObject*) { root.Log.push_back("lambda"); });
    SetMethodProp(button, "OnClick", lambda.ToMethod());
    button.OnClick(nullptr);
    EXPECT_EQ(root.Log.back(), "lambda");
}

TEST_F(ObjectModel, DestroyingAHolderClearsTheHandlersItAttached) {
    // The button has no owner; only the holder's destruction can clear its events.
    TSample button(nullptr);
    auto holder = std::make_unique<TSampleRoot>(nullptr);
    SetMethodProp(button, "OnClick",
                  TNotifyEvent(holder.get(), &TSampleRoot::SampleClick).ToMethod());
    SetMethodProp(button, "OnMouseDown",
                  TMouseEvent(holder.get(), &TSampleRoot::SampleMouseDown).ToMethod());
    // Destroying the holder empties every event of the button whose handler is bound to it.
    holder.reset();
    EXPECT_FALSE(button.OnClick);
    EXPECT_FALSE(button.OnMouseDown);
    // Calling an empty event does nothing.
    button.OnClick(&button);  // nothing to call: no crash

    // A handler replaced by another holder's stays when the first holder dies.
    auto first = std::make_unique<TSampleRoot>(nullptr);
    TSampleRoot second(nullptr);
    SetMethodProp(button, "OnClick",
                  TNotifyEvent(first.get(), &TSampleRoot::SampleClick).ToMethod());
    // The handler bound to first is replaced, so first's destruction must leave this event alone.
    SetMethodProp(button, "OnClick", TNotifyEvent(&second, &TSampleRoot::SampleClick).ToMethod());
    first.reset();
    ASSERT_TRUE(button.OnClick);
    button.OnClick(&button);
    // The one call lands in second's log.
    EXPECT_EQ(second.Log.size(), 1u);

    // The target may die first; the holder's end then touches nothing.
    auto target = std::make_unique<TSample>(nullptr);
    // Second's handler on target stays recorded while target is destroyed first; second's own
    // destruction at the end of the test must not reach the freed target.
    SetMethodProp(*target, "OnClick", TNotifyEvent(&second, &TSampleRoot::SampleClick).ToMethod());
    target.reset();
}

// ---- components -------------------------------------------------------------------------------

TEST_F(ObjectModel, OwnerKeepsOrderFindsByNameAndFreesLastToFirst) {
    // Declared outside the block so the destructors can still write into it when root goes.
    std::vector<std::string> log;
    {
        TSampleRoot root(nullptr);
        for (const char* name : {"First", "Second", "Third"})
            NewComponent<TLogged>(root, &log).SetName(name);
        ASSERT_EQ(root.ComponentCount(), 3);
        EXPECT_EQ(root.Components(1)->Name(), "Second");
        EXPECT_EQ(root.Components(2)->ComponentIndex(), 2);
        // FindComponent ignores case; an empty name matches no component.
        EXPECT_EQ(root.FindComponent("THIRD"), root.Components(2));
        EXPECT_EQ(root.FindComponent(""), nullptr);
        // Components(i) indexes the owner's list, so an index equal to the count raises
        // EListError.
        EXPECT_THROW(root.Components(3), EListError);
        // "first" collides with "First" because names are compared without case, and "1st" is not
        // a valid name; both are refused and the name is kept.
        EXPECT_THROW(root.Components(1)->SetName("first"), EComponentError);
        EXPECT_THROW(root.Components(1)->SetName("1st"), EComponentError);
        EXPECT_EQ(root.Components(1)->Name(), "Second");
        // Changing only the case of a component's own name is not a collision.
        root.Components(1)->SetName("SECOND");  // only its own name in another case
    }
    // Components are freed last to first, in the reverse of the order they were added.
    EXPECT_EQ(log, (std::vector<std::string>{"Third", "SECOND", "First"}));
}

TEST_F(ObjectModel, ReferencesAreClearedWhenTheReferencedComponentGoes) {
    TSampleRoot root(nullptr);
    TSample& a = NewComponent<TSample>(root);
    auto* b = &NewComponent<TSample>(root);
    a.SetBuddy(b);
    // Deleting an owned component directly takes it out of its owner, and its siblings' references
    // to it are cleared.
    delete b;  // leaves its owner, whose components hear of it
    EXPECT_EQ(a.Buddy(), nullptr);
    EXPECT_EQ(root.ComponentCount(), 1);

    // Across owners through FreeNotification.
    auto elsewhere = std::make_unique<TSample>(nullptr);
    // This component has no owner, so only the notification link set up with the reference can
    // clear Buddy.
    a.SetBuddy(elsewhere.get());
    elsewhere.reset();
    EXPECT_EQ(a.Buddy(), nullptr);

    // Removing hands ownership back; inserting takes it again.
    std::unique_ptr<TComponent> removed = root.RemoveComponent(a);
    EXPECT_EQ(removed->Owner(), nullptr);
    EXPECT_EQ(root.ComponentCount(), 0);
    TSampleRoot other(nullptr);
    // The object stays where it is, so the reference `a` stays valid after the move to another
    // owner.
    other.InsertComponent(std::move(removed));
    EXPECT_EQ(a.Owner(), &other);
    // A component that root no longer owns cannot be removed from it again.
    EXPECT_THROW(root.RemoveComponent(a), EComponentError);
}

TEST_F(ObjectModel, AFailedConstructorLeavesNothingInTheOwner) {
    TSampleRoot root(nullptr);
    // The exception comes out of NewComponent, and the owner's count shows that no entry was left
    // behind for the half-built component.
    EXPECT_THROW(NewComponent<TFailing>(root), EAbort);
    EXPECT_EQ(root.ComponentCount(), 0);
}

// ---- handles ------------------------------------------------------------------------------------

TEST_F(ObjectModel, HandlesResolveLiveObjectsOnly) {
    // A null pointer and kNilHandle map to each other in both directions.
    EXPECT_EQ(HandleOf(nullptr), kNilHandle);
    EXPECT_EQ(ObjectOfHandle(kNilHandle), nullptr);

    auto sample = std::make_unique<TSample>(nullptr);
    const TObjectHandle handle = HandleOf(sample.get());
    EXPECT_GT(handle, 0);
    // Asking again for the same live object returns the same handle.
    EXPECT_EQ(HandleOf(sample.get()), handle);  // one handle per object
    EXPECT_EQ(ObjectOfHandle(handle), sample.get());
    // ObjectOfHandleAs checks the class: a TSample passes as a TComponent but raises EInvalidCast
    // as a TSampleFont.
    EXPECT_EQ(ObjectOfHandleAs<TComponent>(handle), sample.get());
    EXPECT_THROW(ObjectOfHandleAs<TSampleFont>(handle), EInvalidCast);

    sample.reset();
    // A handle whose object is gone raises EInvalidCast instead of returning nullptr.
    EXPECT_THROW(ObjectOfHandle(handle), EInvalidCast);  // dangling
    // A new object in the same slot gets another handle; the old one stays dead.
    TSample next(nullptr);
    const TObjectHandle nextHandle = HandleOf(&next);
    // Even if the new object lands at the freed address, it receives a different handle.
    EXPECT_NE(nextHandle, handle);
    EXPECT_THROW(ObjectOfHandle(handle), EInvalidCast);

    // Numbers that never were handles, and values no handle can have, whole.
    for (int64_t forged : {int64_t{1}, int64_t{-1}, int64_t{12345}, int64_t{INT32_MAX},
                           int64_t{nextHandle} + (int64_t{1} << 32), int64_t{nextHandle} + 1})
        EXPECT_THROW(ObjectOfHandle(forged), EInvalidCast) << forged;
}

TEST_F(ObjectModel, ScriptsFreeOnlyWhatTheyCreated) {
    TSample host(nullptr);
    const TObjectHandle hostHandle = HandleOf(&host);
    // A host object cannot be freed by a script, and it stays reachable; freeing kNilHandle does
    // nothing.
    EXPECT_THROW(FreeScriptObject(hostHandle), EInvalidOperation);
    EXPECT_EQ(ObjectOfHandle(hostHandle), &host);
    EXPECT_NO_THROW(FreeScriptObject(kNilHandle));

    // AdoptScriptObject takes ownership of the new object and returns its handle, marking the
    // object as script-owned.
    const TObjectHandle created = AdoptScriptObject(GetClass("TSample").Create());
    EXPECT_TRUE(IsScriptOwned(*ObjectOfHandle(created)));
    FreeScriptObject(created);
    EXPECT_THROW(ObjectOfHandle(created), EInvalidCast);
    // Once freed, the handle is dead, so a second free raises EInvalidCast.
    EXPECT_THROW(FreeScriptObject(created), EInvalidCast);  // freed twice

    // Taken over by the host, the object is no longer the script's to free.
    const TObjectHandle taken = AdoptScriptObject(GetClass("TSample").Create());
    // TakeScriptObject returns ownership to the host; the handle still resolves, but the script
    // can neither free the object nor take it again.
    std::unique_ptr<TObject> owned = TakeScriptObject(taken);
    EXPECT_EQ(ObjectOfHandle(taken), owned.get());
    EXPECT_THROW(FreeScriptObject(taken), EInvalidOperation);
    EXPECT_THROW(TakeScriptObject(taken), EInvalidOperation);

    // A component a script created with an owner: freeable by the script,
    // and leaves its owner when freed.
    TSampleRoot root(nullptr);
    // The component belongs to root, so the host cannot take it, yet the script may free it, which
    // removes it from root.
    const TObjectHandle child = AdoptScriptComponent(GetClass("TSample").CreateComponent(root));
    EXPECT_THROW(TakeScriptObject(child), EInvalidOperation);
    FreeScriptObject(child);
    EXPECT_EQ(root.ComponentCount(), 0);
}

// What host objects hold for a script is charged to the account current
// while it runs: refused beyond the limit, or charged and then refused for
// memory already taken; moved whole to another account; given back when the
// object goes or the host takes it over. The objects the script made and
// still owns are freed with their account's program; the host's and those
// an owner holds stay.
TEST_F(ObjectModel, HostObjectsChargeTheCurrentAccount) {
    // Both accounts have a limit of 1000; they are released explicitly at the end of the test.
    VariantMemoryAccount* account = VariantMemoryAccount::Create(1000);
    VariantMemoryAccount* other = VariantMemoryAccount::Create(1000);
    auto sample = std::make_unique<TSample>(nullptr);
    // With no account current, a charge records nothing on the object.
    ChargeObject(*sample, 100);  // no account current: nothing
    EXPECT_EQ(ObjectCharge(*sample), 0u);
    {
        VariantMemoryAccount::Scope scope(account);
        ChargeObject(*sample, 600);
        // 600 + 500 exceeds 1000, so ChargeObject refuses and the object keeps 600;
        // ChargeObjectHeld raises too but still charges, bringing Used to 1100.
        EXPECT_THROW(ChargeObject(*sample, 500), EOutOfMemory);
        EXPECT_EQ(ObjectCharge(*sample), 600u);
        EXPECT_THROW(ChargeObjectHeld(*sample, 500), EOutOfMemory);
        EXPECT_EQ(account->Used(), 1100u);
        // The refund is capped at the 1100 the object holds, so Used drops to 0.
        RefundObject(*sample, 2000);  // no more than it holds
        EXPECT_EQ(account->Used(), 0u);
        ChargeObject(*sample, 300);
    }
    {
        VariantMemoryAccount::Scope scope(other);
        // Charging under another account moves the object's whole charge of 300 there: 300 + 200
        // gives 500 on other and 0 on account.
        ChargeObject(*sample, 200);
        EXPECT_EQ(account->Used(), 0u);
        EXPECT_EQ(other->Used(), 500u);
    }
    // Destroying the object gives its 500 back to other.
    sample.reset();
    EXPECT_EQ(other->Used(), 0u);

    TSample host(nullptr);
    TSampleRoot root(nullptr);
    const TObjectHandle made = AdoptScriptObject(GetClass("TSample").Create());
    const TObjectHandle owned = AdoptScriptComponent(GetClass("TSample").CreateComponent(root));
    {
        VariantMemoryAccount::Scope scope(account);
        // The script-made object, the owned component and the host object each get 10, making 30.
        for (const TObjectHandle handle : {made, owned}) ChargeObject(*ObjectOfHandle(handle), 10);
        ChargeObject(host, 10);
    }
    EXPECT_EQ(account->Used(), 30u);
    // DischargeObject gives back the host object's 10.
    DischargeObject(host);
    EXPECT_EQ(account->Used(), 20u);
    // Only the object the script made and still owns is freed; the component that root holds
    // stays, and so does its 10.
    FreeScriptObjectsCharged(*account);
    EXPECT_THROW(ObjectOfHandle(made), EInvalidCast);
    EXPECT_EQ(root.ComponentCount(), 1);
    EXPECT_EQ(account->Used(), 10u);
    other->Release();
    account->Release();  // the owned component holds the last reference
}

}  // namespace
}  // namespace objtest
