/*
 * Tests of the XML document model through its public interfaces: name tables, document creation,
 * node lifetime and parent links, tree editing, text and typed values, attribute getters under two
 * locales, and CDATA and binary content. Each test builds its own documents, mostly with NewDoc,
 * and checks results through XML(), Text(), DumpTree or the error text that ErrorOf catches. No
 * state is shared between tests; the locale test changes format settings only inside a scope
 * object.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "runtime/exceptions.h"
#include "runtime/locale.h"
#include "runtime/strings.h"
#include "xml/document.h"
#include "xml/test_trees.h"
#include "xml/values.h"

namespace xml {
namespace {

using testing::DumpMode;
using testing::DumpTree;
using testing::ErrorOf;

// An empty document (no root name), version 1.0, UTF-8, with a 16-bucket name table of its own, so
// it never shares the default table that CreateXmlDocument uses when given none.
Ref<IXmlDocument> NewDoc() {
    return CreateXmlDocument(u"", "1.0", "UTF-8", CreateNameTable(16));
}

TEST(XmlNameTable, StartsWithTheFixedNamesAndInternsTheRest) {
    // Zero buckets is included because a table is expected to keep at least one bucket; small
    // counts make the 200 names below collide in the same buckets.
    for (int buckets : {0, 1, 16, 4096}) {
        Ref<IXmlNameTable> names = CreateNameTable(buckets);
        const char16_t* fixed[] = {u"#text", u"#cdata-section", u"#comment", u"#document", u"xml"};
        // Ids 0 to 4 are the fixed names in this order, so the first name interned afterwards,
        // "a", gets 5 and "A" gets 6.
        for (int id = 0; id < 5; ++id) {
            EXPECT_EQ(names->GetID(fixed[id]), id);
            EXPECT_EQ(names->GetName(id), fixed[id]);
        }
        // The empty name has no id (-1), and ids with no name give an empty string rather than an
        // error.
        EXPECT_EQ(names->GetID(u""), -1);
        EXPECT_EQ(names->GetName(-1), u"");
        EXPECT_EQ(names->GetName(1000), u"");
        int32_t a = names->GetID(u"a");
        EXPECT_EQ(a, 5);
        EXPECT_EQ(names->GetID(u"A"), 6);  // case counts
        for (int i = 0; i < 200; ++i)
            names->GetID(u"name" + std::u16string(1, char16_t(u'0' + i % 64)) + char16_t(i));
        EXPECT_EQ(names->GetID(u"a"), a);
        // A character beyond the basic plane is two surrogate units; looking it up twice must give
        // one id.
        EXPECT_EQ(names->GetID(u"\U0001F600"), names->GetID(u"\U0001F600"));
    }
}

// Documents made without a table share one default table; an empty root name makes no document
// element, and XML() writes the declaration with the encoding given.
TEST(XmlDocument, DocumentsWithoutTableShareTheDefaultOne) {
    Ref<IXmlDocument> a = CreateXmlDocument(u"", "1.0", "windows-1251");
    Ref<IXmlDocument> b = CreateXmlDocument(u"root", "1.0", "windows-1251");
    EXPECT_EQ(a->NameTable().get(), b->NameTable().get());
    EXPECT_NE(NewDoc()->NameTable().get(), a->NameTable().get());
    EXPECT_EQ(b->XML(), u"<?xml version=\"1.0\" encoding=\"windows-1251\"?><root/>");
    EXPECT_EQ(b->DocumentElement()->NodeName(), u"root");
    EXPECT_FALSE(a->DocumentElement());
}

// The parent link never outlives the parent: nodes and lists that the
// caller still holds lose it when the parent goes or lets go of them.
TEST(XmlLifetime, ParentLinksNeverDangle) {
    // Declared outside the block so that they outlive the document and root released at its end.
    Ref<IXmlElement> kept;
    Ref<IXmlNodeList> keptList;
    Ref<IXmlNode> grandChild;
    {
        Ref<IXmlDocument> doc = NewDoc();
        Ref<IXmlElement> root = doc->AppendElement(u"root");
        kept = root->AppendElement(u"child");
        grandChild = kept->AppendText(u"text");
        keptList = root->ChildNodes();
        EXPECT_EQ(kept->ParentNode().get(), static_cast<IXmlNode*>(root.get()));
        EXPECT_EQ(kept->OwnerDocument().get(), doc.get());
    }
    // The document and root are gone, so the kept child has neither parent nor owner; the list
    // still holds the child.
    EXPECT_FALSE(kept->ParentNode());
    EXPECT_FALSE(kept->OwnerDocument());
    EXPECT_EQ(keptList->Count(), 1);
    EXPECT_EQ(keptList->Item(0)->NodeName(), u"child");
    EXPECT_FALSE(keptList->Item(0)->ParentNode());
    // The grandchild's parent is the kept child, which is still alive, so that link stays.
    EXPECT_EQ(grandChild->ParentNode().get(), static_cast<IXmlNode*>(kept.get()));
    EXPECT_EQ(kept->XML(), u"<child>text</child>");
    // Out-of-range indexes on either side give null instead of throwing.
    EXPECT_FALSE(keptList->Item(1));
    EXPECT_FALSE(keptList->Item(-1));

    Ref<IXmlDocument> doc = NewDoc();
    Ref<IXmlElement> a = doc->AppendElement(u"a");
    Ref<IXmlElement> b = doc->AppendElement(u"b");
    Ref<IXmlElement> shared = a->AppendElement(u"shared");
    // The node stays in a's child list as well, but its parent is now b.
    b->AppendChild(shared);  // in two lists, parent b
    // Removing it from a, which is not its parent, returns its index there (0) and leaves the
    // parent link to b; only removal by b clears it, and a second removal returns -1 for not
    // found.
    EXPECT_EQ(a->RemoveChild(shared), 0);
    EXPECT_EQ(shared->ParentNode().get(), static_cast<IXmlNode*>(b.get()));
    EXPECT_EQ(b->RemoveChild(shared), 0);
    EXPECT_FALSE(shared->ParentNode());
    EXPECT_EQ(b->RemoveChild(shared), -1);
}

// The nodes that a load makes share blocks of memory: any of them kept
// after its document, moved into another or changed stays whole, whatever
// the order in which the others go.
TEST(XmlLifetime, NodesOfALoadedDocumentOutliveIt) {
    // 20000 elements, each with a narrow attribute n and an attribute w whose first character does
    // not fit a byte, so both the narrow and the wide packing of values are exercised in nodes a
    // load makes.
    std::u16string text = u"<r>";
    for (int i = 0; i < 20000; ++i) {
        const std::u16string n = runtime::AnsiToWide(std::to_string(i));
        text += u"<e n='" + n + u"' w='\u0416" + n + u"'>t" + n + u"</e>";
    }
    text += u"</r>";
    Ref<IXmlDocument> source = NewDoc();
    source->LoadXML(text);
    // The same checks run on a document read from text and on one read from the binary form of the
    // source.
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        Ref<IXmlDocument> doc = NewDoc();
        if (binary)
            doc->LoadBinaryXML(source->BinaryXML());
        else
            doc->LoadXML(text);
        std::vector<Ref<IXmlNode>> kept;
        Ref<IXmlNodeList> items = doc->DocumentElement()->ChildNodes();
        // Keeps every 997th element and its text child: elements 0, 997 up to 19940, 21 of them,
        // so kept holds 42 entries with the element at even and its text at odd positions.
        for (int i = 0; i < items->Count(); i += 997) {
            kept.push_back(items->Item(i));
            kept.push_back(items->Item(i)->ChildNodes()->Item(0));
        }
        Ref<IXmlDocument> other = NewDoc();
        // kept[2] is element 997; moving it into another document must leave it whole after its
        // first document goes.
        other->AppendChild(kept[2]);
        items.reset();
        doc.reset();
        // kept[4] is element 1994 and kept[6] element 2991; both are changed after their document
        // has been released.
        kept[4]->SetAttr(u"n", u"changed");
        kept[6]->AppendText(u"more");
        for (size_t k = 0; k < kept.size(); k += 2) {
            // Entry k is element k / 2 * 997, e.g. k = 6 gives 2991, and entry k + 1 its text
            // "t2991".
            const std::string n = std::to_string(k / 2 * 997);
            const std::u16string wide = runtime::AnsiToWide(n);
            EXPECT_EQ(kept[k]->GetAttr(u"w", u""), u"\u0416" + wide) << n;
            EXPECT_EQ(kept[k + 1]->Text(), u"t" + wide) << n;
        }
        EXPECT_EQ(kept[4]->GetAttr(u"n", u""), u"changed");
        EXPECT_EQ(kept[6]->Text(), u"t" + runtime::AnsiToWide(std::to_string(3 * 997)) + u"more");
        // Half go from the front, the rest from the back.
        kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(kept.size() / 2));
        while (!kept.empty()) kept.pop_back();
        // Checked after every kept handle has been released from the vector, in the order the two
        // statements above give.
        EXPECT_EQ(other->DocumentElement()->GetAttr(u"n", u""), u"997");
    }
}

// 200000 levels is far beyond the nesting cap of 1000, so every writer and the text getter must
// refuse the tree with an error instead of overflowing the stack.
TEST(XmlLifetime, DeepTreesAreFreedAndRefusedWithoutRecursion) {
    Ref<IXmlDocument> doc = NewDoc();
    Ref<IXmlNode> node = doc;
    // Each AppendElement returns the new child, so node walks one level deeper per step.
    for (int i = 0; i < 200000; ++i) node = node->AppendElement(u"deep");
    node->SetText(u"x");
    EXPECT_EQ(ErrorOf([&] { (void)doc->XML(); }), "XML nesting is too deep.");
    EXPECT_EQ(ErrorOf([&] { (void)doc->Text(); }), "XML nesting is too deep.");
    EXPECT_EQ(ErrorOf([&] { (void)doc->BinaryXML(); }), "XML nesting is too deep.");
    // The handle to the deepest node goes first, then the document; releasing the chain must not
    // recurse once per level.
    node.reset();
    doc.reset();  // frees 200000 levels
}

TEST(XmlTree, InsertsMovesAndRemovesChildren) {
    Ref<IXmlDocument> doc = NewDoc();
    Ref<IXmlElement> root = doc->AppendElement(u"r");
    Ref<IXmlNode> a = root->AppendChild(doc->CreateElement(u"a"));
    Ref<IXmlNode> c = root->AppendChild(doc->CreateElement(u"c"));
    root->InsertBefore(doc->CreateElement(u"b"), c);
    // A null reference node makes InsertBefore append at the end.
    root->InsertBefore(doc->CreateText(u"end"), nullptr);
    EXPECT_EQ(root->XML(), u"<r><a/><b/><c/>end</r>");
    // ReplaceChild returns the node it took out and clears that node's parent; given a node that
    // is no longer a child, it returns null.
    Ref<IXmlNode> old = root->ReplaceChild(doc->CreateComment(u"was a"), a);
    EXPECT_EQ(old.get(), a.get());
    EXPECT_FALSE(a->ParentNode());
    EXPECT_FALSE(root->ReplaceChild(doc->CreateElement(u"x"), a));
    EXPECT_EQ(root->XML(), u"<r><!--was a--><b/><c/>end</r>");
    // After the replace the children are the comment, b, c and "end", so c is removed from index
    // 2.
    EXPECT_EQ(root->RemoveChild(c), 2);
    EXPECT_EQ(root->ChildNodes()->Count(), 3);
    root->RemoveAllChildren();
    EXPECT_EQ(root->XML(), u"<r/>");

    // Inserting a node into itself, or into any node below it, throws, whether by AppendChild or
    // by InsertBefore.
    EXPECT_EQ(ErrorOf([&] { root->AppendChild(root); }), "A node cannot be inserted into itself.");
    Ref<IXmlElement> inner = root->AppendElement(u"inner")->AppendElement(u"deeper");
    EXPECT_EQ(ErrorOf([&] { inner->AppendChild(root); }), "A node cannot be inserted into itself.");
    EXPECT_EQ(ErrorOf([&] { inner->InsertBefore(root, nullptr); }),
              "A node cannot be inserted into itself.");
}

TEST(XmlTree, CreatedNodesAndTheirInterfaces) {
    Ref<IXmlDocument> doc = NewDoc();
    struct Row {
        Ref<IXmlNode> node;
        TXmlNodeType type;
        std::u16string name;
    };
    // One row per node type with its expected node name; only the node of the matching type may
    // answer each As cast.
    const Row rows[] = {
        {doc->CreateElement(u"e"), ntElement, u"e"},
        {doc->CreateText(u"t"), ntText, u"#text"},
        {doc->CreateCDATASection(u"d"), ntCDATASection, u"#cdata-section"},
        {doc->CreateComment(u"c"), ntComment, u"#comment"},
        {doc->CreateProcessingInstruction(u"pi", "data"), ntProcessingInstruction, u"pi"},
        {doc, ntDocument, u"#document"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.node->NodeType(), row.type);
        EXPECT_EQ(row.node->NodeName(), row.name);
        EXPECT_EQ(bool(row.node->AsElement()), row.type == ntElement);
        EXPECT_EQ(bool(row.node->AsText()), row.type == ntText);
        EXPECT_EQ(bool(row.node->AsCDATASection()), row.type == ntCDATASection);
        EXPECT_EQ(bool(row.node->AsComment()), row.type == ntComment);
        EXPECT_EQ(bool(row.node->AsProcessingInstruction()), row.type == ntProcessingInstruction);
        // Created nodes not yet inserted report no owner document; the document reports itself.
        EXPECT_EQ(row.node->OwnerDocument().get(), row.type == ntDocument ? doc.get() : nullptr);
    }
}

TEST(XmlText, ElementTextAndTypedValues) {
    Ref<IXmlDocument> doc = NewDoc();
    Ref<IXmlElement> e = doc->AppendElement(u"e");
    // A fresh element's DataType is varOleStr while its TypedValue is a varString value, and its
    // text is empty.
    EXPECT_EQ(e->DataType(), runtime::varOleStr);
    EXPECT_EQ(e->TypedValue().Type(), runtime::varString);
    EXPECT_EQ(e->Text(), u"");

    e->SetTypedValue(Variant(2.5));
    EXPECT_EQ(e->DataType(), runtime::varDouble);
    EXPECT_EQ(e->TypedValue().AsDouble(), 2.5);
    EXPECT_EQ(e->Text(), u"2.5");

    // Text joins the text and CDATA of all descendants, skipping comments and processing
    // instructions, and adding children sets DataType back to varOleStr.
    e->AppendText(u"a");
    e->AppendComment(u"skipped");
    e->AppendElement(u"inner")->AppendCDATA(u"b");
    e->AppendProcessingInstruction(u"pi", "skipped");
    EXPECT_EQ(e->Text(), u"ab");
    EXPECT_EQ(e->DataType(), runtime::varOleStr);
    EXPECT_EQ(e->TypedValue().AsWideString(), u"ab");
    EXPECT_EQ(doc->Text(), u"ab");

    // SetText replaces every child and keeps the text on the element itself, so no child node
    // remains.
    e->SetText(u"plain");
    EXPECT_EQ(e->ChildNodes()->Count(), 0);
    EXPECT_EQ(e->Text(), u"plain");

    Ref<IXmlText> t = e->AppendText(u"x");
    // A text node keeps a typed value until SetText gives it plain text again.
    t->SetTypedValue(Variant(int32_t{5}));
    EXPECT_EQ(t->DataType(), runtime::varInteger);
    EXPECT_EQ(t->Text(), u"5");
    t->SetText(u"6");
    EXPECT_EQ(t->DataType(), runtime::varOleStr);

    Ref<IXmlComment> c = doc->CreateComment(u"c");
    // A comment turns the typed value into text ("1" for true) but keeps no data type.
    c->SetTypedValue(Variant(true));
    EXPECT_EQ(c->Text(), u"1");
    EXPECT_EQ(c->DataType(), runtime::varOleStr);

    // A document given text holds it as a single text child, which XML() writes with no
    // declaration.
    doc->SetText(u"only");
    EXPECT_EQ(doc->XML(), u"only");
    EXPECT_EQ(doc->ChildNodes()->Item(0)->NodeType(), ntText);
}

TEST(XmlTree, ChildTextSelectAndFind) {
    Ref<IXmlDocument> doc = NewDoc();
    Ref<IXmlElement> root = doc->AppendElement(u"root");
    root->AppendElement(u"item")->SetAttr(u"id", u"1");
    // A comment whose text is "item" is no element, so SelectNodes below finds only the two item
    // elements.
    root->AppendComment(u"item");
    root->AppendElement(u"item")->SetIntAttr(u"id", 2);
    Ref<IXmlElement> other = root->AppendElement(u"other");
    other->SetText(u"text of other");
    other->SetAttr(u"id", u"abc");

    EXPECT_EQ(root->GetChildText(u"other", u"def"), u"text of other");
    EXPECT_EQ(root->GetChildText(u"missing", u"def"), u"def");
    root->SetChildText(u"other", u"changed");
    // A missing child is made at the end: after item, comment, item and other it is at index 4.
    root->SetChildText(u"fresh", u"new");
    EXPECT_EQ(root->GetChildText(u"other", u""), u"changed");
    EXPECT_EQ(root->ChildNodes()->Item(4)->XML(), u"<fresh>new</fresh>");

    Ref<IXmlNodeList> items = root->SelectNodes(u"item");
    EXPECT_EQ(items->Count(), 2);
    EXPECT_EQ(items->Item(1)->ParentNode().get(), static_cast<IXmlNode*>(root.get()));
    items.reset();
    EXPECT_EQ(root->FindElement(u"item")->ParentNode().get(), static_cast<IXmlNode*>(root.get()));
    EXPECT_EQ(root->SelectNodes(u"nothing")->Count(), 0);
    EXPECT_EQ(root->SelectSingleNode(u"other")->Text(), u"changed");
    EXPECT_FALSE(root->SelectSingleNode(u"nothing"));
    // Only a plain XML name is accepted as a path; steps, attributes, predicates, wildcards, empty
    // text and names starting with a digit or '-' all throw.
    for (std::u16string bad : {u"a/b", u"", u"1a", u"@id", u"item[1]", u"*", u"-a"}) {
        EXPECT_EQ(ErrorOf([&] { root->SelectNodes(bad); }), "Unsupported XPath expression.");
        EXPECT_EQ(ErrorOf([&] { root->SelectSingleNode(bad); }), "Unsupported XPath expression.");
    }
    // A valid name that matches nothing gives null, not an error.
    EXPECT_TRUE(root->SelectSingleNode(u"_x.y-z:w") == nullptr);

    EXPECT_EQ(root->FindElement(u"item")->GetAttr(u"id"), u"1");
    // The value is compared to the attribute by type: integer 2 matches "2" set by SetIntAttr, and
    // a string matches by text.
    EXPECT_EQ(root->FindElement(u"item", u"id", Variant(int32_t{2}))->GetIntAttr(u"id"), 2);
    EXPECT_EQ(root->FindElement(u"item", u"id", Variant(u"1"))->GetAttr(u"id"), u"1");
    EXPECT_FALSE(root->FindElement(u"item", u"id", Variant(int32_t{3})));
    EXPECT_FALSE(root->FindElement(u"item", u"nope", Variant(int32_t{1})));
    EXPECT_FALSE(root->FindElement(u"missing"));
    // Values that cannot be compared count as no match.
    EXPECT_FALSE(root->FindElement(u"other", u"id", Variant(int32_t{1})));
    EXPECT_FALSE(root->FindElement(u"other", u"id", Variant::Null()));
    EXPECT_TRUE(root->FindElement(u"other", u"id", Variant(u"abc")));
    EXPECT_FALSE(doc->CreateElement(u"leaf")->FindElement(u"x"));
}

// Setting an existing name replaces its value in place, so "a" keeps position 0 after being set
// again last.
TEST(XmlAttributes, StoreReplaceAndRemoveInOrder) {
    Ref<IXmlElement> e = NewDoc()->AppendElement(u"e");
    e->SetAttr(u"a", u"1");
    e->SetIntAttr(u"b", 2);
    e->SetFloatAttr(u"c", 3.5);
    e->SetAttr(u"a", u"one");
    EXPECT_EQ(e->AttrCount(), 3);
    EXPECT_EQ(e->AttrName(0), u"a");
    EXPECT_EQ(e->AttrType(u"b"), runtime::varInteger);
    EXPECT_EQ(e->AttrType(u"c"), runtime::varDouble);
    // A missing attribute reports varOleStr as its type.
    EXPECT_EQ(e->AttrType(u"missing"), runtime::varOleStr);
    EXPECT_EQ(e->XML(), u"<e a=\"one\" b=\"2\" c=\"3.5\"/>");
    e->RemoveAttr(u"a");
    // Removing a name that is not there does nothing.
    e->RemoveAttr(u"missing");
    EXPECT_EQ(e->XML(), u"<e b=\"2\" c=\"3.5\"/>");
    EXPECT_EQ(e->AttrNameID(5), -1);
    EXPECT_EQ(e->AttrName(-1), u"");
    e->RemoveAllAttrs();
    EXPECT_EQ(e->AttrCount(), 0);
    // With no attribute left, GetVarAttr returns the given default.
    EXPECT_EQ(e->GetVarAttr(u"b", Variant(int32_t{9})).AsInteger(), 9);
}

TEST(XmlAttributes, TypedGettersConvertUnderEachLocale) {
    runtime::TFormatSettings german = runtime::DefaultFormatSettings();
    german.DecimalSeparator = ',';
    german.ThousandSeparator = '.';
    const runtime::TDateTime date =
        runtime::EncodeDate(2024, 3, 5) + runtime::EncodeTime(15, 7, 9, 0);

    struct IntRow {
        Variant value;
        int32_t expected;
    };
    const IntRow ints[] = {
        {Variant(u"42"), 42},
        {Variant(u" -7 "), -7},
        {Variant(u"$1F"), 31},
        {Variant(2.6), 3},
        {Variant(true), -1},
        {Variant(int64_t{12}), 12},
        {Variant(std::string("8")), 8},
    };
    struct BoolRow {
        Variant value;
        bool expected;
    };
    const BoolRow bools[] = {
        {Variant(u"True"), true},     {Variant(u"false"), false}, {Variant(u"TRUE"), true},
        {Variant(u"0"), false},       {Variant(u"1"), true},      {Variant(u"-1"), true},
        {Variant(int32_t{0}), false}, {Variant(true), true},
    };
    struct FloatRow {
        Variant value;
        double expected;
    };
    const FloatRow floats[] = {
        {Variant(u"1,5"), 1.5},
        {Variant(u"1.5"), 1.5},
        {Variant(int32_t{3}), 3.0},
        {Variant(0.25), 0.25},
        {Variant::FromDate(date), date},
        {Variant(u"2024-03-05T15-07-09"), date},
        {Variant(std::string("-2,25")), -2.25},
    };
    for (const auto& settings : {runtime::DefaultFormatSettings(), german}) {
        SCOPED_TRACE(std::string(1, settings.DecimalSeparator));
        // The scope applies the settings for one pass of the loop; the first pass uses the
        // defaults, the second a comma as decimal separator.
        runtime::ScopedFormatSettings scope(settings);
        Ref<IXmlElement> e = NewDoc()->AppendElement(u"e");
        // A decimal text in the locale's own notation is rounded.
        const std::u16string sep(1, static_cast<char16_t>(settings.DecimalSeparator));
        // A decimal text in the current notation is rounded half to even: 2.5 gives 2 and 3.5
        // gives 4.
        e->SetAttr(u"v", u"2" + sep + u"5");
        EXPECT_EQ(e->GetIntAttr(u"v", 99), 2);
        e->SetAttr(u"v", u"3" + sep + u"5");
        EXPECT_EQ(e->GetIntAttr(u"v", 99), 4);
        // Strings are trimmed and may be hex with '$' ("$1F" is 31), doubles round (2.6 gives 3),
        // and true reads as -1.
        for (const IntRow& row : ints) {
            e->SetVarAttr(u"v", row.value);
            EXPECT_EQ(e->GetIntAttr(u"v", 99), row.expected)
                << testing::Printable(XmlVarToStr(row.value));
        }
        for (const BoolRow& row : bools) {
            e->SetVarAttr(u"v", row.value);
            // The default passed is the opposite of the expected result, so returning the default
            // can never pass.
            EXPECT_EQ(e->GetBoolAttr(u"v", !row.expected), row.expected)
                << testing::Printable(XmlVarToStr(row.value));
        }
        for (const FloatRow& row : floats) {
            // Both "1,5" and "1.5" read as 1.5 under either separator, and a date-and-time text
            // with '-' between its time fields reads as that date value.
            e->SetVarAttr(u"v", row.value);
            EXPECT_NEAR(e->GetFloatAttr(u"v", -1), row.expected, 1e-9)
                << testing::Printable(XmlVarToStr(row.value));
        }
        // Written by SetVarAttr as a date, saved as text and read back.
        Ref<IXmlDocument> copy = NewDoc();
        Ref<IXmlElement> dated = copy->AppendElement(u"k");
        dated->SetVarAttr(u"Date", Variant::FromDate(date));
        // The document is written as text and read back, so the date attribute goes through its
        // text form; the check allows one second, 1/86400 of a day.
        copy->LoadXML(copy->XML());
        EXPECT_NEAR(copy->DocumentElement()->GetFloatAttr(u"Date", 0), date, 1.0 / 86400);

        EXPECT_EQ(e->GetIntAttr(u"missing", 5), 5);
        EXPECT_TRUE(e->GetBoolAttr(u"missing", true));
        EXPECT_EQ(e->GetFloatAttr(u"missing", 0.5), 0.5);
        EXPECT_EQ(e->GetAttr(u"missing", u"def"), u"def");
        // Empty or non-numeric text throws rather than returning the default, which is used only
        // when the attribute is absent.
        for (std::u16string bad : {u"abc", u"1x", u""}) {
            e->SetAttr(u"v", bad);
            EXPECT_THROW(e->GetIntAttr(u"v", 0), runtime::Exception) << testing::Printable(bad);
            EXPECT_THROW(e->GetFloatAttr(u"v", 0), runtime::Exception) << testing::Printable(bad);
        }
        e->SetAttr(u"v", u"yes");
        EXPECT_THROW(e->GetBoolAttr(u"v", false), runtime::Exception);
    }
}

TEST(XmlAttributes, HexEnumAndRequiredAttributes) {
    Ref<IXmlElement> e = NewDoc()->AppendElement(u"item");
    struct HexRow {
        std::u16string text;
        int32_t value;
    };
    // Up to eight hex digits, either case; "FFFFFFFF" wraps to -1 in 32 bits.
    const HexRow hexes[] = {{u"FF", 255},      {u"ff", 255},
                            {u"0", 0},         {u"7fffffff", INT32_MAX},
                            {u"FFFFFFFF", -1}, {u"00000010", 16}};
    for (const HexRow& row : hexes) {
        e->SetAttr(u"h", row.text);
        EXPECT_EQ(e->GetHexAttr(u"h", 1), row.value) << testing::Printable(row.text);
    }
    // Empty text, non-hex digits, nine digits, a '$' or "0x" prefix, a sign and a leading space
    // all throw EConvertError.
    for (std::u16string bad : {u"", u"1G", u"123456789", u"$FF", u"-1", u"0x10", u" 1"}) {
        e->SetAttr(u"h", bad);
        EXPECT_THROW(e->GetHexAttr(u"h", 0), runtime::EConvertError) << testing::Printable(bad);
    }
    EXPECT_EQ(e->GetHexAttr(u"none", 7), 7);
    // The width is a minimum: 255 in 4 digits is "00FF", while -1 in 2 digits still needs all
    // eight.
    e->SetHexAttr(u"h", 255, 4);
    EXPECT_EQ(e->GetAttr(u"h"), u"00FF");
    e->SetHexAttr(u"h", -1, 2);
    EXPECT_EQ(e->GetAttr(u"h"), u"FFFFFFFF");

    const std::array<std::u16string_view, 3> levels{u"Low", u"Medium", u"High"};
    // Enum values match regardless of case, so "medium" is index 1.
    e->SetAttr(u"Level", u"medium");
    EXPECT_EQ(e->GetEnumAttr(u"Level", levels, 0), 1);
    EXPECT_EQ(e->NeedEnumAttr(u"Level", levels), 1);
    // GetEnumAttr returns the default when the attribute is absent, but throws when it holds no
    // listed value; NeedEnumAttr and NeedAttr throw when it is absent.
    EXPECT_EQ(e->GetEnumAttr(u"Other", levels, 2), 2);
    e->SetAttr(u"Level", u"Extreme");
    EXPECT_EQ(ErrorOf([&] { e->GetEnumAttr(u"Level", levels, 0); }),
              "Attribute \"Level\" of the XML element \"item\" has wrong value.\r\n");
    EXPECT_EQ(ErrorOf([&] { e->NeedEnumAttr(u"Other", levels); }), "Attribute not found \"Other\"");
    EXPECT_EQ(ErrorOf([&] { e->NeedAttr(u"Name"); }), "Attribute is not specified \"Name\"");
    e->SetIntAttr(u"Name", 12);
    EXPECT_EQ(e->NeedAttr(u"Name"), u"12");
}

TEST(XmlElement, CDATAAndBinaryContent) {
    Ref<IXmlDocument> doc = NewDoc();
    Ref<IXmlElement> e = doc->AppendElement(u"e");
    e->AppendText(u"old");
    e->AppendElement(u"kept");
    e->AppendCDATA(u"old too");
    // Replaces the text and CDATA children and keeps the element child; each "]]>" splits the data
    // so that one section ends with "]" and the next starts with "]>", which Text joins back to
    // the original.
    e->ReplaceTextByCDATASection(u"a]]>b]]>c");
    EXPECT_EQ(DumpTree(*e, DumpMode::Typed), "E e\n  E kept\n  D a]\n  D ]>b]\n  D ]>c\n");
    EXPECT_EQ(e->Text(), u"a]]>b]]>c");
    EXPECT_EQ(e->XML(), u"<e><kept/><![CDATA[a]]]><![CDATA[]>b]]]><![CDATA[]>c]]></e>");

    std::string bytes;
    // All 256 byte values, from 255 down to 0, so every byte must survive the round trip.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(255 - i);
    // The binary data replaces the text with one node beside the kept element; the test checks
    // only that the stored text contains a CRLF line break.
    e->ReplaceTextByBinaryData(bytes.data(), bytes.size(), 64);
    EXPECT_EQ(e->ChildNodes()->Count(), 2);
    EXPECT_EQ(e->GetTextAsBinaryData(), bytes);
    EXPECT_NE(e->Text().find(u"\r\n"), std::u16string::npos);
}

TEST(XmlDocument, NewDocumentReplacesTheContent) {
    Ref<IXmlDocument> doc = NewDoc();
    doc->AppendComment(u"gone");
    doc->SetAttr(u"kept", u"yes");
    // NewDocument drops the earlier children; the first child becomes the declaration, whose text
    // is the version and encoding pair.
    Ref<IXmlElement> root = doc->NewDocument("1.0", "windows-1251", u"Project");
    EXPECT_EQ(doc->XML(), u"<?xml version=\"1.0\" encoding=\"windows-1251\"?><Project/>");
    EXPECT_EQ(doc->DocumentElement().get(), root.get());
    EXPECT_EQ(doc->ChildNodes()->Item(0)->Text(), u"version=\"1.0\" encoding=\"windows-1251\"");
}

}  // namespace
}  // namespace xml
