/*
 * Tests of TGtWideStringList: splitting and joining text, the rules of a sorted list, change
 * events around updates, objects kept beside their strings, stream encodings, assignment to and
 * from 8-bit string lists, and the "Strings" component property. Lines and Bytes turn a list or a
 * memory stream into plain values that one EXPECT_EQ can compare. StringsValue and
 * ReadStringsProperty build a property record and feed it through a TReader. Each test makes its
 * own lists, so no test depends on another.
 */
#include "controls/tree/widestrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/exceptions.h"
#include "runtime/objectstream.h"
#include "runtime/streams.h"
#include "runtime/stringlist.h"

namespace controls::tree {
namespace {

// Reads every string through Strings(index), so the whole list can be compared in one expectation.
std::vector<std::u16string> Lines(const TGtWideStrings& list) {
    std::vector<std::u16string> lines;
    for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
    return lines;
}

// The whole content of the stream, whatever its current position.
std::string Bytes(runtime::TMemoryStream& stream) {
    return std::string(static_cast<const char*>(stream.Memory()),
                       static_cast<size_t>(stream.Size()));
}

TEST(GtWideStringList, TextSplitsAtEveryKindOfBreak) {
    struct Case {
        std::u16string text;
        std::vector<std::u16string> lines;
    };
    // Traces: "x\n\ry" ends "x" at the LF, then the lone CR ends an empty line, giving three
    // lines. In "a\r\n\r\n" the final CR LF ends the last line and starts no new one. The explicit
    // length 5 keeps the zero unit, and splitting stops there, before "c".
    const Case cases[] = {
        {u"x\ry\nz", {u"x", u"y", u"z"}},
        {u"x\n\ry", {u"x", u"", u"y"}},
        {u"a\r\n\r\n", {u"a", u""}},
        {u"a\r\n", {u"a"}},
        {std::u16string(u"a\nb\0c", 5), {u"a", u"b"}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        TGtWideStringList list;
        list.SetTextStr(c.text);
        EXPECT_EQ(Lines(list), c.lines);
    }
    // GetTextStr puts CR LF after every string, the empty last one included, so it comes back as
    // "a\r\n\r\n".
    TGtWideStringList list;
    list.Add(u"a");
    list.Add(u"");
    EXPECT_EQ(list.GetTextStr(), u"a\r\n\r\n");
    EXPECT_EQ(std::u16string(list.GetText().get()), u"a\r\n\r\n");
}

// Sort keeps both "b" entries; SetSorted(true) only marks the list as sorted, which Find and Add
// then rely on.
TEST(GtWideStringList, SortedListsFindAddAndRefuse) {
    TGtWideStringList list;
    list.Add(u"c");
    list.Add(u"b");
    list.Add(u"a");
    list.Add(u"b");
    list.Sort();
    EXPECT_EQ(Lines(list), (std::vector<std::u16string>{u"a", u"b", u"b", u"c"}));
    list.SetSorted(true);
    int index = -1;
    // The first of the two "b" entries, because Duplicates is not gtDupAccept.
    EXPECT_TRUE(list.Find(u"b", index));
    EXPECT_EQ(index, 1);
    // "bb" falls between "b" and "c", so the insertion point is 3.
    EXPECT_FALSE(list.Find(u"bb", index));
    EXPECT_EQ(index, 3);
    // gtDupIgnore returns the index of the existing match and adds nothing.
    EXPECT_EQ(list.Add(u"b"), 1);  // gtDupIgnore
    EXPECT_EQ(list.Count(), 4);
    list.SetDuplicates(gtDupError);
    EXPECT_THROW(list.Add(u"c"), runtime::EStringListError);
    list.SetDuplicates(gtDupAccept);
    // The comparison puts "B" before "a". Under gtDupAccept it goes in at 0, which moves "c" to
    // index 4.
    EXPECT_EQ(list.Add(u"B"), 0);
    EXPECT_EQ(list.IndexOf(u"c"), 4);
    // Insert and SetStrings could put a string out of order, so a sorted list refuses both.
    try {
        list.Insert(0, u"x");
        ADD_FAILURE();
    } catch (const runtime::EStringListError& e) {
        EXPECT_EQ(e.Message(), "Operation not allowed on sorted list");
    }
    EXPECT_THROW(list.SetStrings(0, u"x"), runtime::EStringListError);
    // The list holds five strings; the message carries the bad index.
    try {
        (void)list.Strings(9);
        ADD_FAILURE();
    } catch (const runtime::EStringListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (9)");
    }
}

TEST(GtWideStringList, EventsFireOutsideUpdatesOnly) {
    TGtWideStringList list;
    std::vector<std::string> events;
    list.OnChanging = [&](runtime::TObject*) { events.push_back("changing"); };
    list.OnChange = [&](runtime::TObject*) { events.push_back("change"); };
    // Outside an update, each edit fires one Changing before it and one Change after it.
    list.Add(u"a");
    EXPECT_EQ(events, (std::vector<std::string>{"changing", "change"}));
    events.clear();
    // Inside BeginUpdate and EndUpdate, the three edits together produce a single pair of events.
    list.BeginUpdate();
    list.Add(u"b");
    list.Add(u"c");
    // Moves "a" from the front to the end.
    list.Move(0, 2);
    list.EndUpdate();
    EXPECT_EQ(events, (std::vector<std::string>{"changing", "change"}));
    EXPECT_EQ(Lines(list), (std::vector<std::u16string>{u"b", u"c", u"a"}));
    events.clear();
    // The second Clear finds the list empty and fires nothing, so only two events are logged.
    list.Clear();
    list.Clear();  // empty: no events
    EXPECT_EQ(events.size(), 2u);
}

// Objects stay beside their strings through every change of places, and a
// list that never had one answers none for every string; strings of every
// length around what a slot keeps read back whole.
TEST(GtWideStringList, ObjectsAndStringsKeepTogether) {
    // "sixsix" fills the six inline units exactly, and "seven77" is one unit longer.
    runtime::TObject a, b;
    TGtWideStringList list;
    for (const char16_t* s : {u"one", u"sixsix", u"seven77", u"a much longer string", u""})
        list.Add(s);
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Objects(i), nullptr);
    list.SetObjects(1, &a);
    // Trace: first(b), one, sixsix(a), seven77, long, empty; after Exchange(1, 3): first(b),
    // seven77, sixsix(a), one, long, empty; Move(4, 0) brings the long string to the front, and
    // Delete(5) drops the empty string.
    list.InsertObject(0, u"first", &b);
    list.Exchange(1, 3);
    list.Move(4, 0);
    list.Delete(5);
    EXPECT_EQ(Lines(list), (std::vector<std::u16string>{u"a much longer string", u"first",
                                                        u"seven77", u"sixsix", u"one"}));
    const std::vector<runtime::TObject*> objects{nullptr, &b, nullptr, &a, nullptr};
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Objects(i), objects[i]) << i;
    // Sorting moves each object with its string, so the pairs are looked up again by IndexOf.
    list.Sort();
    EXPECT_EQ(list.Objects(list.IndexOf(u"first")), &b);
    EXPECT_EQ(list.Objects(list.IndexOf(u"sixsix")), &a);
    EXPECT_EQ(list.Objects(list.IndexOf(u"one")), nullptr);
    // A string put over itself, from its own storage.
    list.SetStrings(0, list.View(0).substr(2));
    EXPECT_EQ(list.Strings(0), u"much longer string");
    // Clear drops the objects too, so the string added afterwards has none.
    list.Clear();
    list.Add(u"again");
    EXPECT_EQ(list.Objects(0), nullptr);
    // One of its strings added while the full slots move to make room.
    list.Add(u"two");
    // The view points into the list's own storage, yet Add still copies "again" whole.
    list.Add(list.View(0));
    EXPECT_EQ(Lines(list), (std::vector<std::u16string>{u"again", u"two", u"again"}));
}

TEST(GtWideStringList, StreamsKeepTheirEncoding) {
    struct Case {
        std::string bytes;
        std::vector<std::u16string> lines;
        bool unicode;
        std::string saved;
    };
    // The FE FF case reads big-endian units and saves as FF FE little-endian. A stream with no
    // final line break still gets CR LF after its last line when saved. An empty stream saves
    // nothing.
    const Case cases[] = {
        {std::string("\xFE\xFF\x00h\x04\x10\x00\r\x00\n", 10),
         {u"h\u0410"},
         true,
         std::string("\xFF\xFEh\x00\x10\x04\r\x00\n\x00", 10)},
        {std::string("\xFF\xFEh\x00\x10\x04", 6),
         {u"h\u0410"},
         true,
         std::string("\xFF\xFEh\x00\x10\x04\r\x00\n\x00", 10)},
        {"caf\xE9\r\nx", {u"caf\u00E9", u"x"}, false, "caf\xE9\r\nx\r\n"},
        {"", {}, false, ""},
        {"z", {u"z"}, false, "z\r\n"},
    };
    for (const Case& c : cases) {
        runtime::TMemoryStream in;
        in.WriteBuffer(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        // Rewinds the stream, so LoadFromStream reads it from the start.
        in.SetPosition(0);
        TGtWideStringList list;
        list.LoadFromStream(in);
        EXPECT_EQ(Lines(list), c.lines);
        EXPECT_EQ(list.UnicodeText(), c.unicode);
        runtime::TMemoryStream out;
        list.SaveToStream(out);
        EXPECT_EQ(Bytes(out), c.saved);
    }
}

TEST(GtWideStringList, AssignsToAndFromEightBitLists) {
    runtime::TObject marker;
    runtime::TStringList ansi;
    ansi.AddObject("caf\xE9", &marker);
    ansi.Add("two");
    TGtWideStringList wide;
    wide.Add(u"old");
    // Assign replaces "old" and takes the 8-bit list's objects along with its strings.
    wide.Assign(ansi);
    EXPECT_EQ(Lines(wide), (std::vector<std::u16string>{u"caf\u00E9", u"two"}));
    EXPECT_EQ(wide.Objects(0), &marker);

    TGtWideStringList copy;
    // Through the TPersistent overload, from another wide list.
    copy.Assign(&wide);
    EXPECT_TRUE(copy.Equals(wide));
    EXPECT_EQ(copy.Objects(0), &marker);

    runtime::TStringList back;
    copy.SetStrings(1, u"\u0410");  // no 8-bit form
    copy.AssignTo(back);
    // The string with no 8-bit form comes out as '?'.
    EXPECT_EQ(back.Text(), "caf\xE9\r\n?\r\n");
    EXPECT_EQ(back.Objects(0), &marker);
    // A null source is refused with EConvertError.
    EXPECT_THROW(copy.Assign(static_cast<const runtime::TPersistent*>(nullptr)),
                 runtime::EConvertError);
}

// The "Strings" property: a list value holding one wide string per line.
std::string StringsValue(const std::string& items) {
    // Puts the items between an opening byte and a closing zero byte, as the written property
    // shows.
    return std::string("\x01", 1) + items + std::string("\x00", 1);
}

void ReadStringsProperty(TGtWideStrings& list, const std::string& value) {
    // The property name, with its length 7 in front, followed by the value.
    const std::string property = std::string("\x07Strings", 8) + value;
    runtime::TMemoryStream stream;
    stream.WriteBuffer(property.data(), static_cast<int64_t>(property.size()));
    stream.SetPosition(0);
    runtime::TReader reader(stream);
    reader.ReadProperty(list);
}

TEST(GtWideStringList, StringsPropertyRoundTripsAndRejectsOtherValues) {
    TGtWideStringList list;
    list.Add(u"a\u0410");
    list.Add(u"");
    runtime::TMemoryStream stream;
    {
        // The block ends the writer's life before Bytes reads the stream.
        runtime::TWriter writer(stream);
        list.DefineProperties(writer);
    }
    const std::string written = Bytes(stream);
    const std::string expected = std::string("\x07Strings\x01", 9) +
                                 std::string(
                                     "\x12\x02\x00\x00\x00"
                                     "a\x00\x10\x04",
                                     9) +
                                 std::string("\x12\x00\x00\x00\x00", 5) + std::string(1, '\0');
    EXPECT_EQ(written, expected);

    TGtWideStringList empty;
    runtime::TMemoryStream none;
    {
        runtime::TWriter writer(none);
        empty.DefineProperties(writer);
    }
    // An empty list writes no property at all, not even its name.
    EXPECT_EQ(none.Size(), 0);

    TGtWideStringList back;
    back.Add(u"stale");
    // Skips the 8-byte name so that ReadStringsProperty adds it back. Reading replaces "stale".
    ReadStringsProperty(back, written.substr(8));
    EXPECT_TRUE(back.Equals(list));

    struct Case {
        std::string items;
        std::vector<std::u16string> lines;  // empty with ok false: EReadError
        bool ok;
    };
    // 8-bit string values with one-byte or four-byte lengths are accepted. Integers, negative or
    // oversized lengths and cut-off data all raise EReadError.
    const Case cases[] = {
        {std::string("\x06\x02"
                     "ab",
                     4),
         {u"ab"},
         true},
        {std::string("\x0C\x01\x00\x00\x00\xE9", 6), {u"\u00E9"}, true},
        {std::string("\x92\x01\x00\x00\x00z\x00", 7), {u"z"}, true},          // high bit ignored
        {std::string("\x02\x05", 2), {}, false},                              // an Int8
        {std::string("\x14\x01\x00\x00\x00\x00\x00\x00\x00", 9), {}, false},  // Int64
        {std::string("\x12\xFF\xFF\xFF\xFF", 5), {}, false},                  // negative length
        {std::string("\x12\xFF\xFF\xFF\x7F", 5), {}, false},                  // beyond the stream
        {std::string("\x06\x09"
                     "ab",
                     4),
         {},
         false},  // truncated
    };
    for (const Case& c : cases) {
        TGtWideStringList read;
        if (c.ok) {
            ReadStringsProperty(read, StringsValue(c.items));
            EXPECT_EQ(Lines(read), c.lines);
        } else {
            EXPECT_THROW(ReadStringsProperty(read, StringsValue(c.items)), runtime::EReadError);
        }
    }
    TGtWideStringList bad;
    try {
        // The message must contain the list's own read-error text.
        ReadStringsProperty(bad, StringsValue(std::string("\x02\x05", 2)));
    } catch (const runtime::EReadError& e) {
        EXPECT_NE(e.Message().find("Error while reading wide strings list"), std::string::npos)
            << e.Message();
    }
}

}  // namespace
}  // namespace controls::tree
