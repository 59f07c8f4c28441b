/*
 * Tests for the toolbar item tree: changes to children and properties, the notices each change
 * broadcasts to listeners, option inheritance, radio groups, shortcut search through link chains,
 * action links, deferred clicks, streaming and image lists. Recorder registers one listener on an
 * item and turns every TBarItemChange into a text line, and Take drains those lines so each check
 * sees only the notices of the step just made. NewItem builds items owned by a plain TComponent
 * and optionally appends them to a parent. Most tests run tables of cases under SCOPED_TRACE, so a
 * failure names the case that broke.
 */
#include "controls/toolbar/items/baritem.h"

#include <gtest/gtest.h>

#include "controls/toolbar/items/deferredclick.h"
#include "runtime/objectstream.h"
#include "runtime/properties.h"
#include "runtime/streams.h"

namespace toolbar {
namespace {

// Indexes the table by the kind's value, so kind must be one of the ten values 0 to 9 and the
// names must stay in the order of those values.
const char* KindName(TBarItemChangedKind kind) {
    static const char* const names[] = {"begin",  "end",      "inserted", "deleting", "repaint",
                                        "resize", "recreate", "subitems", "images",   "name"};
    return names[kind];
}

// Writes every notice an item broadcasts as "kind index item-name".
struct Recorder {
    // Lines collected since the last Take, in the order the notices arrived.
    std::vector<std::string> log;
    // Registers this recorder as the listener's tag together with code, so the same recorder can
    // listen twice under different codes. The callback captures item by reference. A relayed
    // insert of X that reaches Root through Group is logged as "inserted 0 X via Group"; a
    // negative index or a null item leaves that part out.
    void Listen(TBarCustomItem& item, int code = 0) {
        item.RegisterListener({this, code, [this, &item](const TBarItemChange& c) {
                                   std::string line = KindName(c.Kind);
                                   if (c.Index >= 0) line += " " + std::to_string(c.Index);
                                   if (c.Item != nullptr) line += " " + c.Item->Name();
                                   if (c.Relayed) line += " via " + c.Ancestor->Name();
                                   log.push_back(line);
                               }});
    }
    // std::exchange hands back the lines and leaves the log empty, so the next Take holds only
    // later notices.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
};

// The owner owns the item and frees it when it goes. With a parent, the item is appended through
// Add, so the parent's listeners hear that insertion.
TBarCustomItem& NewItem(runtime::TComponent& owner, const char* name, TBarCustomItem* parent) {
    auto& item = runtime::NewComponent<TBarCustomItem>(owner);
    item.SetName(name);
    if (parent != nullptr) parent->Add(&item);
    return item;
}

using Log = std::vector<std::string>;

// Insert, Delete, Move, Items and Remove must reject bad indexes and duplicates with EBarItemError
// and send no notice in that case. Each successful change is checked against the exact notices it
// broadcasts.
TEST(BarItemTree, InsertDeleteMoveAndTheirNotices) {
    Recorder rec;  // outlives the items it hears
    runtime::TComponent owner(nullptr);
    TBarCustomItem& root = NewItem(owner, "Root", nullptr);
    rec.Listen(root);
    TBarCustomItem& a = NewItem(owner, "A", &root);
    TBarCustomItem& b = NewItem(owner, "B", nullptr);
    root.Insert(1, &b);  // Insert at Count appends
    // Each insertion is wrapped in its own begin and end, and the index is where the child now
    // sits: A at 0, then B at 1.
    EXPECT_EQ(rec.Take(), (Log{"begin", "inserted 0 A", "end", "begin", "inserted 1 B", "end"}));

    // Each entry runs one operation that must throw EBarItemError with the given message. With
    // Count at 2, indexes 0 and 1 are valid, and Insert may also use 2; 3 and -1 fail.
    struct Fault {
        const char* name;
        std::function<void()> run;
        const char* message;
    } faults[] = {
        {"twice", [&] { root.Insert(0, &a); }, "Toolbar item already inserted"},
        {"past end", [&] { root.Insert(3, &NewItem(owner, "C", nullptr)); },
         "Toolbar item index out of range"},
        {"negative", [&] { root.Insert(-1, &NewItem(owner, "D", nullptr)); },
         "Toolbar item index out of range"},
        {"delete", [&] { root.Delete(2); }, "Toolbar item index out of range"},
        {"move", [&] { root.Move(0, 2); }, "Toolbar item index out of range"},
        {"items", [&] { root.Items(2); }, "Toolbar item index out of range"},
    };
    // ADD_FAILURE is reached only when run returns without throwing.
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        try {
            f.run();
            ADD_FAILURE() << "no error";
        } catch (const EBarItemError& e) {
            EXPECT_EQ(e.Message(), f.message);
        }
    }
    // The failed calls leave both children where they were and broadcast nothing, not even a
    // begin. The items C and D made inside the lambdas stay loose, owned by owner.
    EXPECT_EQ(root.Count(), 2);
    EXPECT_EQ(rec.Take(), Log{});

    root.Move(1, 1);  // its own index: nothing, no notice
    EXPECT_EQ(rec.Take(), Log{});
    // A move is a delete followed by an insert inside one outer begin and end: B leaves index 1
    // and comes back at index 0.
    root.Move(1, 0);
    EXPECT_EQ(rec.Take(), (Log{"begin", "deleting 1 B", "begin", "inserted 0 B", "end", "end"}));
    EXPECT_EQ(root.Items(0), &b);
    EXPECT_EQ(root.IndexOf(&a), 1);

    // Remove sends only "deleting" with the old index, without the begin and end that Insert and
    // Move add, and it clears the child's parent.
    root.Remove(&a);
    EXPECT_EQ(rec.Take(), Log{"deleting 1 A"});
    EXPECT_EQ(a.Parent(), nullptr);
    root.Remove(&a);  // absent: nothing
    EXPECT_EQ(rec.Take(), Log{});

    // Destroying a parent destroys its children first.
    TBarCustomItem& sub = NewItem(owner, "Sub", &b);
    (void)sub;
    // Counted after Sub exists, so deleting B must free B and Sub, two components in all.
    const int before = owner.ComponentCount();
    delete &b;
    EXPECT_EQ(owner.ComponentCount(), before - 2);
    // Root's listener hears only B leaving Root; Sub leaving B is not relayed to it.
    EXPECT_EQ(rec.Take(), Log{"deleting 0 B"});
    // A was removed earlier and B is gone, so Root is empty.
    EXPECT_EQ(root.Count(), 0);
}

// An item placed in its own subtree would make a loop that the destructor
// follows without end; a stream can ask for it by naming an existing item
// as a child of one of its descendants.
TEST(BarItemTree, AnItemNeverBecomesItsOwnAncestor) {
    runtime::TComponent owner(nullptr);
    TBarCustomItem& root = NewItem(owner, "Root", nullptr);
    TBarCustomItem& a = NewItem(owner, "A", &root);
    TBarCustomItem& b = NewItem(owner, "B", &a);
    TBarCustomItem& lone = NewItem(owner, "Lone", nullptr);

    // Every entry would put an item under itself or under one of its own descendants, and all four
    // are refused with the same message as a second insertion.
    struct Fault {
        const char* name;
        std::function<void()> run;
    } faults[] = {
        {"insert itself", [&] { lone.Insert(0, &lone); }},
        {"insert its root", [&] { b.Insert(0, &root); }},
        {"parent itself", [&] { a.SetParentComponent(&a); }},
        {"parent its child", [&] { a.SetParentComponent(&b); }},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        try {
            f.run();
            ADD_FAILURE() << "no error";
        } catch (const EBarItemError& e) {
            EXPECT_EQ(e.Message(), "Toolbar item already inserted");
        }
        // After each refusal the whole tree is checked: A under Root and B under A are the only
        // two links.
        EXPECT_EQ(root.Parent(), nullptr);
        EXPECT_EQ(a.Parent(), &root);
        EXPECT_EQ(b.Parent(), &a);
        EXPECT_EQ(lone.Parent(), nullptr);
        EXPECT_EQ(root.Count() + a.Count() + b.Count() + lone.Count(), 2);
    }

    b.SetParentComponent(&root);  // up the tree is a sound move
    EXPECT_EQ(b.Parent(), &root);
    // B leaves A and is appended after A, so Root holds two children and A none.
    EXPECT_EQ(root.Count(), 2);
    EXPECT_EQ(a.Count(), 0);
}

// The steps run in order on one item, so each step starts from the state the previous one left.
TEST(BarItemTree, PropertyNoticesResizeOnlyWhenTheSizeCanChange) {
    Recorder rec;  // outlives the items it hears
    runtime::TComponent owner(nullptr);
    TBarCustomItem& root = NewItem(owner, "Root", nullptr);
    TBarCustomItem& item = NewItem(owner, "I", &root);
    rec.Listen(root);
    struct Step {
        const char* name;
        std::function<void()> change;
        Log notices;
    } steps[] = {
        {"image -1 to 0", [&] { item.SetImageIndex(0); }, {"resize I"}},
        {"image 0 to 0", [&] { item.SetImageIndex(0); }, {}},
        {"image 2", [&] { item.SetImageIndex(2); }, {"repaint I"}},
        {"image 2 to 5", [&] { item.SetImageIndex(5); }, {"repaint I"}},
        {"image 5 to -1", [&] { item.SetImageIndex(-1); }, {"resize I"}},
        {"caption", [&] { item.SetCaption(u"&Open"); }, {"resize I"}},
        {"enabled", [&] { item.SetEnabled(false); }, {"repaint I"}},
        {"visible", [&] { item.SetVisible(false); }, {"resize I"}},
        {"radio", [&] { item.SetRadioItem(true); }, {"repaint I"}},
        {"display", [&] { item.SetDisplayMode(nbdmTextOnly); }, {"resize I"}},
        {"hint", [&] { item.SetHint(u"h"); }, {}},
        {"shortcut", [&] { item.SetShortCut(0x4053); }, {}},
        {"options", [&] { item.SetOptions({tboShowHint}); }, {}},
        {"bold", [&] { item.SetOptions({tboDefault}); }, {"resize I"}},
        {"rename", [&] { item.SetName("Renamed"); }, {"name Renamed"}},
        {"same name", [&] { item.SetName("Renamed"); }, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        EXPECT_EQ(rec.Take(), s.notices);
    }
}

// A listener that unregisters itself or another listener during a broadcast must not break that
// broadcast or the ones after it.
TEST(BarItemTree, AListenerMayLeaveDuringItsCall) {
    runtime::TComponent owner(nullptr);
    TBarCustomItem& root = NewItem(owner, "Root", nullptr);
    std::vector<std::string> calls;
    // Only the addresses of the four ints are used, as four distinct listener tags; their values
    // are never read.
    int tags[4];
    auto listen = [&](int i, std::function<void()> extra) {
        // i and extra are captured by value, because the lambda outlives each call of listen.
        root.RegisterListener({&tags[i], 0, [&calls, i, extra](const TBarItemChange&) {
                                   calls.push_back("L" + std::to_string(i));
                                   if (extra) extra();
                               }});
    };
    listen(0, nullptr);
    listen(1, [&] { root.UnregisterListener(&tags[1], 0); });  // itself
    listen(2, [&] { root.UnregisterListener(&tags[0], 0); });  // one already called
    listen(3, nullptr);
    // In the first broadcast all four run: L1 leaving itself and L2 removing L0, which has already
    // run, do not skip L3.
    root.NotifyListeners(ickRepaint, -1, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"L0", "L1", "L2", "L3"}));
    calls.clear();
    // L0 and L1 were removed during the first broadcast, so only L2 and L3 remain.
    root.NotifyListeners(ickRepaint, -1, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"L2", "L3"}));

    // The last listener leaving frees the list during the broadcast;
    // the broadcast stops without touching it.
    calls.clear();
    // Empties the list, so the two listeners added next are the only ones.
    root.UnregisterListener(&tags[3], 0);
    root.UnregisterListener(&tags[2], 0);
    // L0 removes itself and L1, which would run next, so L1 is never called and the list becomes
    // empty mid-broadcast.
    listen(0, [&] {
        root.UnregisterListener(&tags[0], 0);
        root.UnregisterListener(&tags[1], 0);
    });
    listen(1, nullptr);
    root.NotifyListeners(ickRepaint, -1, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"L0"}));

    // A listener registered twice is called once and stays until it left twice.
    calls.clear();
    // Two registrations under the same tag and code: one Unregister leaves it in place, the first
    // broadcast still calls it only once, and after the second Unregister the last broadcast calls
    // nothing.
    listen(3, nullptr);
    listen(3, nullptr);
    root.UnregisterListener(&tags[3], 0);
    root.NotifyListeners(ickRepaint, -1, nullptr);
    root.UnregisterListener(&tags[3], 0);
    root.NotifyListeners(ickRepaint, -1, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"L3"}));
}

// A notice inside an inline group reaches the group's parent marked as relayed, and it reaches it
// again through every inline item whose LinkSubitems points at that group.
TEST(BarItemTree, InlineGroupsAndLinksRelayUpward) {
    Recorder rec;  // outlives the items it hears
    runtime::TComponent owner(nullptr);
    TBarCustomItem& root = NewItem(owner, "Root", nullptr);
    TBarCustomItem& group = NewItem(owner, "Group", &root);
    // OR-ing the flag into the current style keeps the item's other style bits.
    group.SetItemStyle(group.ItemStyle() | styleInlineGroup);
    TBarCustomItem& other = NewItem(owner, "Other", &root);
    other.SetItemStyle(other.ItemStyle() | styleInlineGroup);
    other.SetLinkSubitems(&group);
    rec.Listen(root);
    NewItem(owner, "X", &group);
    // Once for the group itself, once for the item that links to it.
    EXPECT_EQ(rec.Take(), (Log{"begin via Group", "begin via Other", "inserted 0 X via Group",
                               "inserted 0 X via Other", "end via Group", "end via Other"}));
    other.SetLinkSubitems(&other);  // itself means none
    EXPECT_EQ(other.LinkSubitems(), nullptr);
    // Dropping the link is itself broadcast as a subitems notice relayed through Other.
    EXPECT_EQ(rec.Take(), Log{"subitems via Other"});
}

// An item's effective options combine its own options with those inherited from its parent, minus
// the options it masks.
TEST(BarItemTree, EffectiveOptions) {
    runtime::TComponent owner(nullptr);
    TBarCustomItem& root = NewItem(owner, "Root", nullptr);
    TBarCustomItem& child = NewItem(owner, "C", &root);
    TBarCustomItem& grandchild = NewItem(owner, "G", &child);

    root.SetOptions({tboToolbarSize});
    EXPECT_EQ(root.Options(), TBarItemOptions{});  // alone it is dropped
    root.SetOptions({tboDefault, tboShowHint, tboToolbarStyle, tboToolbarSize});
    // The child inherits everything from Root except tboDefault.
    EXPECT_EQ(child.EffectiveOptions(),
              (TBarItemOptions{tboShowHint, tboToolbarStyle, tboToolbarSize}));
    // The grandchild gets the same set, since the child adds and masks nothing yet.
    EXPECT_EQ(grandchild.EffectiveOptions(), child.EffectiveOptions());

    child.SetMaskOptions({tboToolbarStyle});  // the size goes with the style
    // Masking the style removes tboToolbarSize as well, for the child and for the grandchild below
    // it.
    EXPECT_EQ(child.EffectiveOptions(), TBarItemOptions{tboShowHint});
    EXPECT_EQ(grandchild.EffectiveOptions(), TBarItemOptions{tboShowHint});
    child.SetOptions({tboDefault});
    // tboDefault set on the child itself counts for the child but, as the next check shows, does
    // not pass down.
    EXPECT_EQ(child.EffectiveOptions(), (TBarItemOptions{tboDefault, tboShowHint}));
    EXPECT_EQ(grandchild.EffectiveOptions(), TBarItemOptions{tboShowHint});  // never inherited
    grandchild.SetInheritOptions(false);
    // With inheritance off, the grandchild has only its own options, and it has none.
    EXPECT_EQ(grandchild.EffectiveOptions(), TBarItemOptions{});

    // A child moved under another parent takes that parent's options.
    TBarCustomItem& loose = NewItem(owner, "L", nullptr);
    // Without a parent there is nothing to inherit.
    EXPECT_EQ(loose.EffectiveOptions(), TBarItemOptions{});
    child.Add(&loose);
    // Once added under C, L takes C's effective options at once.
    EXPECT_EQ(loose.EffectiveOptions(), TBarItemOptions{tboShowHint});
}

// Checking an item with a non-zero group index unchecks the other members of that group under the
// same parent.
TEST(BarItemTree, GroupCheck) {
    runtime::TComponent owner(nullptr);
    TBarCustomItem& root = NewItem(owner, "Root", nullptr);
    TBarCustomItem* items[5];
    // Trace of the loop: I1 unchecks I0, then I4 unchecks I1; I2 is alone in group 4 and I3 has
    // group 0, so both stay checked.
    const int groups[5] = {3, 3, 4, 0, 3};
    for (int i = 0; i < 5; ++i) {
        items[i] = &NewItem(owner, ("I" + std::to_string(i)).c_str(), &root);
        items[i]->SetGroupIndex(groups[i]);
        items[i]->SetChecked(true);
    }
    EXPECT_FALSE(items[0]->Checked());
    EXPECT_FALSE(items[1]->Checked());
    EXPECT_TRUE(items[2]->Checked());  // another group
    EXPECT_TRUE(items[3]->Checked());  // no group
    EXPECT_TRUE(items[4]->Checked());
    // Checking I1 again unchecks I4, the other member of group 3 still checked.
    items[1]->SetChecked(true);
    EXPECT_FALSE(items[4]->Checked());
    // Joining a group while checked unchecks the group's members.
    items[3]->SetGroupIndex(3);
    EXPECT_FALSE(items[1]->Checked());
    // The item that joined keeps its own check.
    EXPECT_TRUE(items[3]->Checked());
    // Group 0 unchecks nothing.
    TBarCustomItem& zero = NewItem(owner, "Z", &root);
    // I2 leaves group 4 for group 0, so checking Z, which was never given a group index, must
    // leave I2 checked.
    items[2]->SetGroupIndex(0);
    zero.SetChecked(true);
    EXPECT_TRUE(items[2]->Checked());
}

// A chain root -> L1 -> ... -> Ln by LinkSubitems, whose last item holds
// a child with the shortcut.
TEST(BarItemShortCuts, LinkChainsAndCycles) {
    // The key value is used only as a shortcut to match; the same form is shown as "Ctrl+S" in
    // ShortCutDisplayText.
    constexpr TBarShortCut kKey = 0x4000 | 'K';
    // The two lengths pin the search depth: at the end of 25 links the target is found, at the end
    // of 26 it is not.
    for (int links : {25, 26}) {
        SCOPED_TRACE(links);
        runtime::TComponent owner(nullptr);
        std::vector<TBarCustomItem*> chain{&NewItem(owner, "L0", nullptr)};
        for (int i = 1; i <= links; ++i) {
            chain.push_back(&NewItem(owner, ("L" + std::to_string(i)).c_str(), nullptr));
            chain[i - 1]->SetLinkSubitems(chain[i]);
        }
        TBarCustomItem& target = NewItem(owner, "T", chain.back());
        target.SetShortCut(kKey);
        // top starts at a non-null value so the check below proves the search overwrites it.
        TBarCustomItem* top = &target;
        TBarCustomItem* found = chain[0]->FindShortCutItem(kKey, top);
        EXPECT_EQ(found, links <= 25 ? &target : nullptr);
        // top comes back null in both cases, whether or not the target was found.
        EXPECT_EQ(top, nullptr);
    }

    // A submenu whose LinkSubitems points back at an ancestor: every item is
    // visited once, and a key nobody has ends with nothing.
    runtime::TComponent owner(nullptr);
    TBarCustomItem& root = NewItem(owner, "Root", nullptr);
    TBarCustomItem& menu = NewItem(owner, "Menu", &root);
    TBarCustomItem& back = NewItem(owner, "Back", &menu);
    // Back links to Root, which holds Menu, which holds Back, so following links goes round in a
    // loop.
    back.SetLinkSubitems(&root);
    TBarCustomItem& deep = NewItem(owner, "Deep", &menu);
    TBarCustomItem& leaf = NewItem(owner, "Leaf", &deep);
    leaf.SetShortCut(kKey);
    TBarCustomItem* top = nullptr;
    EXPECT_EQ(root.FindShortCutItem(kKey, top), &leaf);
    // top is the child of Root under which the found item lies.
    EXPECT_EQ(top, &menu);
    // An absent key ends with null despite the loop, and RunShortCut then reports false.
    EXPECT_EQ(root.FindShortCutItem(0x4000 | 'Q', top), nullptr);
    EXPECT_FALSE(root.RunShortCut(0x4000 | 'Q'));
}

// RunShortCut opens each submenu on the way to the item before clicking: File's popup runs first,
// then File is clicked, then Save.
TEST(BarItemShortCuts, RunShortCutRunsThePopupsAndClicksOnce) {
    constexpr TBarShortCut kKey = 0x4000 | 'S';
    runtime::TComponent owner(nullptr);
    TBarCustomItem& root = NewItem(owner, "Root", nullptr);
    TBarCustomItem& file = NewItem(owner, "File", &root);
    TBarCustomItem& save = NewItem(owner, "Save", &file);
    save.SetShortCut(kKey);
    std::vector<std::string> events;
    file.OnPopup = [&](TBarCustomItem* sender, bool fromLink) {
        events.push_back("popup " + sender->Name() + (fromLink ? " link" : ""));
    };
    file.OnClick = [&](runtime::TObject*) { events.push_back("click File"); };
    save.OnClick = [&](runtime::TObject*) { events.push_back("click Save"); };
    EXPECT_TRUE(root.RunShortCut(kKey));
    EXPECT_EQ(events, (std::vector<std::string>{"popup File", "click File", "click Save"}));

    // Each case's popup handler changes Save while the search is under way; result and saveClicks
    // say whether the key still runs Save afterwards.
    struct Case {
        const char* name;
        std::function<void()> inPopup;
        bool result;
        int saveClicks;
    } cases[] = {
        {"hides", [&] { save.SetVisible(false); }, false, 0},
        {"disables", [&] { save.SetEnabled(false); }, false, 0},
        {"moves it under the root", [&] { file.Remove(&save), root.Add(&save); }, true, 1},
        {"takes it out", [&] { file.Remove(&save); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with Save under File, visible and enabled, whatever the previous case
        // did.
        if (save.Parent() != nullptr) save.Parent()->Remove(&save);
        file.Add(&save);
        save.SetVisible(true);
        save.SetEnabled(true);
        int popups = 0, clicks = 0;
        // c is captured by reference; it stays valid because the handler is replaced in each
        // iteration before c changes.
        file.OnPopup = [&](TBarCustomItem*, bool) {
            ++popups;
            c.inPopup();
        };
        // Drops the earlier handler that writes into events, so only the counters change here.
        file.OnClick = nullptr;
        save.OnClick = [&](runtime::TObject*) { ++clicks; };
        EXPECT_EQ(root.RunShortCut(kKey), c.result);
        EXPECT_EQ(clicks, c.saveClicks);
        EXPECT_LE(popups, 2);  // at most one search again, never a loop
    }

    // A handler that moves the target back and forth every time still ends.
    if (save.Parent() != nullptr) save.Parent()->Remove(&save);
    file.Add(&save);
    TBarCustomItem& other = NewItem(owner, "Other", &root);
    int popups = 0;
    // Each popup moves Save between Other and File in turn, so it is never where the last search
    // found it.
    auto bounce = [&](TBarCustomItem*, bool) {
        ++popups;
        save.Parent()->Remove(&save);
        (popups % 2 ? other : file).Add(&save);
    };
    file.OnPopup = bounce;
    other.OnPopup = bounce;
    root.RunShortCut(kKey);
    EXPECT_LT(popups, 10);

    // A disabled item on the way ends with false.
    if (save.Parent() != nullptr) save.Parent()->Remove(&save);
    file.Add(&save);
    // No popup handler here, so the only thing in the way is File being disabled.
    file.OnPopup = nullptr;
    file.SetEnabled(false);
    EXPECT_FALSE(root.RunShortCut(kKey));
}

// An action as the item sees it.
class FakeLink : public IBarActionLink {
  public:
    // Keeps the action pointer without owning it.
    explicit FakeLink(runtime::TComponent* action) : action_(action) {}
    runtime::TComponent* LinkedAction() const override { return action_; }
    // Values always come from the public values field, which the test edits directly.
    bool HasValues() const override { return true; }
    TBarActionValues Values() const override { return values; }
    // Reports every property as linked on the action side, so whether the item follows the action
    // depends only on the item.
    bool BaseLinked(TBarLinkedProperty) const override { return true; }
    // Tells the action's own execute handler apart by the handler's name alone; ClickPrecedence
    // builds handlers with a chosen name for this.
    bool IsOnExecute(const runtime::TNotifyEvent& handler) const override {
        return handler.Name() == "ActionExecute";
    }
    // Counts runs and reports the action as executed.
    bool ExecuteAction(runtime::TComponent*) override {
        ++executed;
        return true;
    }
    // Runs the hook a test installed, if any, so a test can change the action's values during an
    // update.
    void UpdateAction() override {
        if (onUpdate) onUpdate();
    }
    // Returns true and leaves the hint as it is.
    bool HintHook(std::u16string&) override { return true; }

    TBarActionValues values;
    int executed = 0;
    std::function<void()> onUpdate;

  private:
    runtime::TComponent* action_;
};

class LinkedItem : public TBarCustomItem {
  public:
    using TBarCustomItem::TBarCustomItem;
    // Points at the link made last; the item owns that link through the unique_ptr returned below.
    FakeLink* link = nullptr;
    // Copied into every link the item creates, so set these before SetAction.
    TBarActionValues initial;

  protected:
    std::unique_ptr<IBarActionLink> CreateActionLink(runtime::TComponent* action) override {
        auto made = std::make_unique<FakeLink>(action);
        made->values = initial;
        link = made.get();
        return made;
    }
};

TEST(BarItemActions, ValuesFollowTheActionUnlessSetOnTheItem) {
    runtime::TComponent owner(nullptr);
    auto& action = runtime::NewComponent<runtime::TComponent>(owner);
    auto& item = runtime::NewComponent<LinkedItem>(owner);
    item.initial.Caption = u"Open";
    item.initial.Enabled = false;
    item.initial.ShortCut = 0x4F;
    // Linking the action copies the link's values onto the item: caption, enabled state and
    // shortcut.
    item.SetAction(&action);
    EXPECT_EQ(item.Caption(), u"Open");
    EXPECT_FALSE(item.Enabled());
    EXPECT_EQ(item.ShortCut(), 0x4F);
    EXPECT_TRUE(item.IsActionLinked(lpCaption));

    // A caption set on the item wins over the action's next one.
    item.SetCaption(u"Mine");
    // A caption set directly on the item breaks the caption's tie to the action.
    EXPECT_FALSE(item.IsActionLinked(lpCaption));
    TBarActionValues next = item.link->values;
    next.Caption = u"Open...";
    next.Enabled = true;
    // The new values are passed to ActionValueChanging first and stored on the link only
    // afterwards.
    item.ActionValueChanging(lpCaption, next);
    item.ActionValueChanging(lpEnabled, next);
    item.link->values = next;
    EXPECT_EQ(item.Caption(), u"Mine");
    // Enabled is still linked, so it follows the action to true while the caption stays the item's
    // own.
    EXPECT_TRUE(item.Enabled());

    // The action's update disables the item.
    item.link->onUpdate = [&] {
        TBarActionValues off = item.link->values;
        off.Enabled = false;
        item.ActionValueChanging(lpEnabled, off);
        item.link->values = off;
    };
    // Reaches the link's UpdateAction, which here runs onUpdate and turns Enabled off.
    item.InitiateActionUpdate();
    EXPECT_FALSE(item.Enabled());

    // Freeing the action drops the link.
    delete &action;
    EXPECT_EQ(item.Action(), nullptr);
}

// A click runs the item's own OnClick when it has one that is not the action's execute handler,
// and otherwise runs the action; a disabled item runs neither.
TEST(BarItemActions, ClickPrecedence) {
    struct Case {
        const char* name;
        bool withAction;
        const char* handlerName;  // nullptr: no OnClick
        bool enabled;
        int handlerRuns, actionRuns;
    } cases[] = {
        {"no action", false, "Mine", true, 1, 0},
        {"no action, no handler", false, nullptr, true, 0, 0},
        {"own handler beats the action", true, "Mine", true, 1, 0},
        {"the action's own handler runs the action", true, "ActionExecute", true, 0, 1},
        {"action without handler", true, nullptr, true, 0, 1},
        {"disabled", true, "Mine", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runtime::TComponent owner(nullptr);
        auto& action = runtime::NewComponent<runtime::TComponent>(owner);
        auto& item = runtime::NewComponent<LinkedItem>(owner);
        if (c.withAction) item.SetAction(&action);
        int runs = 0;
        if (c.handlerName != nullptr)
            item.OnClick =
                runtime::TNotifyEvent([&](runtime::TObject*) { ++runs; }, nullptr, c.handlerName);
        item.SetEnabled(c.enabled);
        item.SetAutoCheck(true);
        item.Click();
        EXPECT_EQ(runs, c.handlerRuns);
        // Without SetAction no link was ever made, so link stays null and counts as zero runs.
        EXPECT_EQ(item.link ? item.link->executed : 0, c.actionRuns);
        EXPECT_EQ(item.Checked(), c.enabled);  // AutoCheck toggles before either
    }
}

// A posted click runs at most once, and a click posted for an item that is freed before it runs is
// dropped.
TEST(BarItemDeferredClicks, RunOnceAndDroppedWhenTheItemWentFirst) {
    runtime::TComponent owner(nullptr);
    TBarCustomItem& a = NewItem(owner, "A", nullptr);
    TBarCustomItem& b = NewItem(owner, "B", nullptr);
    int clicksA = 0, clicksB = 0;
    a.OnClick = [&](runtime::TObject*) { ++clicksA; };
    b.OnClick = [&](runtime::TObject*) { ++clicksB; };
    // Each post returns the slot that RunDeferredClick takes later, together with the same first
    // argument used when posting.
    const int slotA = PostDeferredClick(&a, 1);
    const int slotB = PostDeferredClick(&b, 1);
    EXPECT_EQ(DeferredClickSlotCount(), 2);
    // Freeing B voids its pending slot.
    delete &b;
    RunDeferredClick(1, slotB);  // voided: nothing runs
    RunDeferredClick(1, slotA);
    RunDeferredClick(1, slotA);  // already taken
    RunDeferredClick(1, 7);      // out of range
    EXPECT_EQ(clicksA, 1);
    EXPECT_EQ(clicksB, 0);
    // Both slots are free again: the one that ran and the voided one.
    EXPECT_EQ(DeferredClickSlotCount(), 0);
    // A freed slot is used again.
    EXPECT_EQ(PostDeferredClick(&a, 0), 0);
    // The click posted just above is left pending at the end of the test.
    const int live = LiveObjectCount();
    EXPECT_GE(live, 1);
}

// Streams an item tree out and back into a fresh root.
std::string WriteTree(TBarCustomItem& root) {
    runtime::TMemoryStream stream;
    runtime::WriteComponentToStream(stream, root);
    return std::string(static_cast<const char*>(stream.Memory()),
                       static_cast<size_t>(stream.Size()));
}

TEST(BarItemStreams, CaptionsAndHintsAreWideAndReadFromEightBitValues) {
    // Registration lets reading create items from the class names in the stream.
    RegisterBarItemClasses();
    TBarRootItem root(nullptr);
    root.SetName("Root");
    auto& file = runtime::NewComponent<TBarCustomItem>(root);
    file.SetName("File");
    root.Add(&file);
    // A caption outside 8-bit characters, plus an ampersand, must survive writing and reading.
    file.SetCaption(u"&\u0424\u0430\u0439\u043B");
    file.SetHint(u"Files|Everything about files");
    file.SetOptions({tboShowHint});
    // Owned by Root but placed under File, so it is written as File's child.
    auto& sep = runtime::NewComponent<TBarSeparatorItem>(root);
    sep.SetName("Sep");
    file.Add(&sep);
    // Left with an empty caption on purpose for the check below.
    auto& empty = runtime::NewComponent<TBarCustomItem>(root);
    empty.SetName("Empty");
    file.Add(&empty);
    // The search pattern below is given an explicit length of 13 because it holds NUL bytes, which
    // a plain C string would cut off.
    const std::string bytes = WriteTree(root);
    // An empty caption is written all the same.
    EXPECT_NE(bytes.find(std::string("\x07"
                                     "Caption\x12\0\0\0\0",
                                     13)),
              std::string::npos);

    runtime::TMemoryStream in;
    in.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // The position goes back to 0 after writing, or reading would start at the end of the data.
    in.SetPosition(0);
    TBarRootItem copy(nullptr);
    runtime::ReadComponentFromStream(in, copy);
    ASSERT_EQ(copy.Count(), 1);
    TBarCustomItem* f = copy.Items(0);
    EXPECT_EQ(f->Caption(), file.Caption());
    EXPECT_EQ(f->Hint(), file.Hint());
    EXPECT_EQ(f->Options(), TBarItemOptions{tboShowHint});
    ASSERT_EQ(f->Count(), 2);
    // The child comes back as a separator, so the class name in the stream decides the type that
    // is created.
    EXPECT_NE(dynamic_cast<TBarSeparatorItem*>(f->Items(0)), nullptr);
    // Writing the copy gives the same bytes, the round trip the fuzzer also checks.
    EXPECT_EQ(WriteTree(copy), bytes);

    // A layout holding 8-bit strings for them still loads.
    runtime::TMemoryStream old;
    {
        // Builds a stream by hand: the root's class name and name with an empty property list,
        // then one child whose Caption and Hint are written with WriteString, closed by the list
        // ends. The writer lives in its own block and ends before the stream is read.
        runtime::TWriter w(old);
        w.WriteSignature();
        w.WritePrefix(0, -1);
        w.WriteStr("TBarRootItem");
        w.WriteStr("Old");
        w.WriteListEnd();
        w.WritePrefix(0, -1);
        w.WriteStr("TBarCustomItem");
        w.WriteStr("Item");
        w.WriteStr("Caption");
        w.WriteString("Save \xE9");
        w.WriteStr("Hint");
        // 300 characters, more than a one-byte length can count, and it still loads whole.
        w.WriteString(std::string(300, 'h'));
        w.WriteListEnd();
        w.WriteListEnd();
        w.WriteListEnd();
    }
    old.SetPosition(0);
    TBarRootItem fromOld(nullptr);
    runtime::ReadComponentFromStream(old, fromOld);
    ASSERT_EQ(fromOld.Count(), 1);
    // The 8-bit byte is read as the wide character of the same value.
    EXPECT_EQ(fromOld.Items(0)->Caption(), u"Save \u00E9");
    EXPECT_EQ(fromOld.Items(0)->Hint(), std::u16string(300, u'h'));
}

// An image list component that items use as it is.
class TFakeImages : public runtime::TComponent, public IBarImageList {
  public:
    using runtime::TComponent::TComponent;
    // The item reaches the component behind the list through this, as streaming by name needs.
    runtime::TComponent* Component() override { return this; }
    int Width() const override { return 16; }
    int Height() const override { return 16; }
    // Records each change link so the test can count the registrations.
    void RegisterChanges(TBarImageChangeLink* link) override { links.push_back(link); }
    // std::erase removes every entry equal to link.
    void UnRegisterChanges(TBarImageChangeLink* link) override { std::erase(links, link); }
    void Draw(TBarPaintContext&, int, int, int, bool) override {}
    std::vector<TBarImageChangeLink*> links;
};

// Images and SubMenuImages are published, can be set through the property system, stream as the
// list's name and are cleared when the list is freed.
TEST(BarItemStreams, ImageListsArePublishedAndStreamedByName) {
    RegisterBarItemClasses();
    Recorder rec;
    TBarRootItem root(nullptr);
    root.SetName("Root");
    auto& images = runtime::NewComponent<TFakeImages>(root);
    images.SetName("Imgs");
    auto& item = runtime::NewComponent<TBarCustomItem>(root);
    item.SetName("I");
    root.Add(&item);
    rec.Listen(root);
    rec.Listen(item, 1);  // the submenu images are the item's own news
    const runtime::TPropInfo* own = runtime::GetPropInfo(item, "Images");
    const runtime::TPropInfo* sub = runtime::GetPropInfo(item, "SubMenuImages");
    ASSERT_NE(own, nullptr);
    ASSERT_NE(sub, nullptr);
    EXPECT_NE(runtime::GetPropInfo(item, "Action"), nullptr);
    runtime::SetObjectProp(item, *own, &images);
    // Setting through property info reaches the same setters, shown by the getters below.
    runtime::SetObjectProp(item, *sub, &images);
    EXPECT_EQ(item.Images(), &images);
    EXPECT_EQ(item.SubMenuImages(), &images);
    EXPECT_EQ(runtime::GetObjectProp(item, *own), &images);
    // One change link for each property that holds the list.
    EXPECT_EQ(images.links.size(), 2u);
    // The lines of both listeners go into one log in the order they arrived.
    EXPECT_EQ(rec.Take(), (Log{"resize I", "images"}));
    // A component that is no image list leaves the item without one.
    runtime::TComponent other(nullptr);
    // other does not implement IBarImageList, so the property is left empty instead of holding it.
    runtime::SetObjectProp(item, *sub, &other);
    EXPECT_EQ(item.SubMenuImages(), nullptr);
    // Restored, so both properties are written below.
    runtime::SetObjectProp(item, *sub, &images);

    // Written by name, and found again among the components of the root
    // that reads them.
    const std::string bytes = WriteTree(root);
    EXPECT_NE(bytes.find("Imgs"), std::string::npos);
    runtime::TMemoryStream in;
    in.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    in.SetPosition(0);
    TBarRootItem copy(nullptr);
    // Made before reading, so the names in the stream can be found among copy's components.
    auto& copyImages = runtime::NewComponent<TFakeImages>(copy);
    copyImages.SetName("Imgs");
    runtime::ReadComponentFromStream(in, copy);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.Items(0)->Images(), &copyImages);
    EXPECT_EQ(copy.Items(0)->SubMenuImages(), &copyImages);

    // A list that goes leaves no item pointing at it.
    delete &images;
    EXPECT_EQ(item.Images(), nullptr);
    EXPECT_EQ(item.SubMenuImages(), nullptr);
    // Freeing the list clears both properties, and these four notices arrive in this order.
    EXPECT_EQ(rec.Take(), (Log{"images", "images", "resize I", "images"}));
}

TEST(BarItemText, ShortCutDisplayText) {
    runtime::TComponent owner(nullptr);
    TBarCustomItem& item = NewItem(owner, "I", nullptr);
    item.SetCaption(u"Open\tCtrl+O+");
    item.SetShortCut(0x4000 | 'S');
    // Text after a Tab in the caption wins over the shortcut key itself.
    EXPECT_EQ(item.ShortCutDisplayText(), u"Ctrl+O+");  // the Tab wins
    item.SetCaption(u"Open");
    EXPECT_EQ(item.ShortCutDisplayText(), u"Ctrl+S");
    item.SetShortCut(0);
    // No shortcut and no Tab give an empty text.
    EXPECT_EQ(item.ShortCutDisplayText(), u"");
}

TEST(BarItemTree, AControlItemFreesItsControlUnlessToldNotTo) {
    runtime::TComponent owner(nullptr);
    struct Case {
        const char* name;
        bool dontFree;
        bool controlFirst;
        int left;  // components of the owner left after the item went
    } cases[] = {
        {"freed with the item", false, false, 0},
        {"kept when told", true, false, 1},
        {"already gone", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& control = runtime::NewComponent<runtime::TComponent>(owner);
        // The item is owned by owner and is handed the control at construction.
        auto* item = new TBarControlItem(&owner, &control);
        item->SetDontFreeControl(c.dontFree);
        if (c.controlFirst) {
            delete &control;
            // Freeing the control first clears the item's pointer to it.
            EXPECT_EQ(item->Control(), nullptr);
        }
        delete item;
        EXPECT_EQ(owner.ComponentCount(), c.left);
        // Frees whatever was left, so each case starts with an empty owner and left counts only
        // its own components.
        owner.DestroyComponents();
    }
}

}  // namespace
}  // namespace toolbar
