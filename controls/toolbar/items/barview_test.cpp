/*
 * Exercises TBarView and its item viewers through two fakes: FakeCanvas returns fixed text
 * metrics, and FakeWindow records every invalidation, repaint, timer, focus event and hide the
 * view asks of it. Each test builds a tree of items under a TComponent owner with NewItem, wraps a
 * view around a parent item, then drives it by editing items, pressing keys, moving the pointer or
 * firing timers. It checks the viewer list through Names, viewer bounds, selections and the view's
 * tracking outcome. The Menus fixture chains three views (bar, popup, submenu) so key handling can
 * cross them. PopupOpenerScope swaps the global popup opener in for one test and clears it again
 * on destruction.
 */
#include "controls/toolbar/items/barview.h"

#include <gtest/gtest.h>

#include <map>

namespace toolbar {
namespace {

// Every character 7 pixels wide, text 18 high: a menu line is 22 high.
class FakeCanvas : public IBarMeasureCanvas {
  public:
    int TextWidth(std::u16string_view text) override { return 7 * static_cast<int>(text.size()); }
    int TextHeight() override { return 18; }
    // Zero leading keeps the menu line height at TextHeight + 4, which gives the 22 used
    // throughout.
    int ExternalLeading() override { return 0; }
    // Only consulted for rotated captions on vertical bars, where it adds to the width instead of
    // the height.
    int RotatedTextHeight() override { return 18; }
    void SetBold(bool) override {}
};

// Every override either answers from a public field or bumps a counter, so tests can set the
// window's state beforehand and read the view's requests afterwards.
class FakeWindow : public IBarViewWindow {
  public:
    bool HasHandle() const override { return true; }
    bool IsVisible() const override { return true; }
    gui::TSize ClientSize() const override { return client; }
    void Invalidate(const gui::TRect*, bool) override { ++invalidations; }
    std::unique_ptr<IBarMeasureCanvas> MeasureCanvas() override {
        return std::make_unique<FakeCanvas>();
    }
    bool IsPopupWindow() const override { return popup; }
    void StartTimer(int id, int ms) override { timers[id] = ms; }
    void StopTimer(int id) override { timers.erase(id); }
    void RepaintAfterLayout() override { ++repaints; }
    // Every control is reported showable at 40x20, so control items always lay out at that size.
    bool ControlShowable(runtime::TComponent*, gui::TSize& size) override {
        size = {40, 20};
        return true;
    }
    void SetControlBounds(runtime::TComponent*, const gui::TRect&) override {}
    // Reports the cursor as never over the window and leaves the point untouched.
    bool CursorOverWindow(gui::TPoint&) override { return false; }
    void NotifyFocusEvent(int childId) override { focusEvents.push_back(childId); }
    void HidePopup() override { ++hides; }

    bool popup = false;
    int hides = 0;
    gui::TSize client{200, 200};
    int invalidations = 0;
    int repaints = 0;
    // Keyed by the id the view passes to StartTimer, which is kViewTimerBase plus the view's timer
    // kind. StopTimer erases the entry, so an empty map means no timer is running.
    std::map<int, int> timers;
    std::vector<int> focusEvents;
};

// Extra style bits are ORed into the item's existing style, so its defaults survive. A null parent
// leaves the item free: such items serve as roots, as link targets, or are inserted later with
// Insert.
TBarCustomItem& NewItem(runtime::TComponent& owner, const char* name, TBarCustomItem* parent,
                        const char16_t* caption = u"", TBarItemStyle extra = 0) {
    auto& item = runtime::NewComponent<TBarCustomItem>(owner);
    item.SetName(name);
    item.SetCaption(caption);
    item.SetItemStyle(item.ItemStyle() | extra);
    if (parent != nullptr) parent->Add(&item);
    return item;
}

// A viewer above group level 0 gets its level appended. For example, "G1" is G shown one level
// deep through an inline group.
std::string Names(const TBarView& view) {
    std::string s;
    for (int i = 0; i < view.ViewerCount(); ++i) {
        if (!s.empty()) s += ' ';
        s += view.Viewers(i)->Item()->Name();
        if (view.Viewers(i)->GroupLevel() > 0) s += std::to_string(view.Viewers(i)->GroupLevel());
    }
    return s;
}

// L and M both link the same group, so its children must appear once after each of them. Each
// later edit to the group must be mirrored at both places.
TEST(BarViewTree, FollowsInsertsIntoInlineGroupsShownTwice) {
    FakeWindow window;
    runtime::TComponent owner(nullptr);
    TBarCustomItem& root = NewItem(owner, "Root", nullptr);
    TBarCustomItem& group = NewItem(owner, "Group", nullptr);
    NewItem(owner, "G", &group);
    NewItem(owner, "A", &root);
    NewItem(owner, "L", &root, u"", styleInlineGroup).SetLinkSubitems(&group);
    NewItem(owner, "B", &root);
    NewItem(owner, "M", &root, u"", styleInlineGroup).SetLinkSubitems(&group);
    TBarView view(&owner, nullptr, &root, &window, false, false, true);
    EXPECT_EQ(Names(view), "A L G1 B M G1");

    // Inserted into the group: each occurrence gets its viewer, in order.
    NewItem(owner, "H", &group);
    EXPECT_EQ(Names(view), "A L G1 H1 B M G1 H1");
    group.Insert(0, &NewItem(owner, "F", nullptr));
    EXPECT_EQ(Names(view), "A L F1 G1 H1 B M F1 G1 H1");
    EXPECT_TRUE(view.Validated());  // the layout followed at once

    // Deleting an inline group removes its viewer and those of its contents.
    delete root.Items(1);
    EXPECT_EQ(Names(view), "A B M F1 G1 H1");
    EXPECT_EQ(view.PriorityList()->size(), 6u);
    // The view's own parent item has no viewer in that view, so Find throws instead of returning
    // null.
    try {
        view.Find(&root);
        ADD_FAILURE();
    } catch (const EBarItemError& e) {
        EXPECT_EQ(e.Message(), "An item viewer associated the specified item could not be found");
    }

    // Moving a child moves its viewer.
    root.Move(0, 1);
    EXPECT_EQ(Names(view), "B A M F1 G1 H1");

    // A view whose parent item is destroyed keeps working without it.
    delete &root;
    EXPECT_EQ(view.ViewerCount(), 0);
    view.InvalidateLayout();
    view.EnsureLayout();
    EXPECT_EQ(view.ContentSize(), kEmptyViewSize);
}

TEST(BarViewTree, MeasuresMenuLinesAndCommitsOnlyChanges) {
    FakeWindow window;
    runtime::TComponent owner(nullptr);
    TBarCustomItem& root = NewItem(owner, "Root", nullptr);
    TBarCustomItem& open = NewItem(owner, "Open", &root, u"&Open");
    open.SetShortCut(0x4000 | 'O');
    NewItem(owner, "Wide", &root, u"A wider line");
    TBarView view(&owner, nullptr, &root, &window, false, false, false);
    view.EnsureLayout();
    // "Open": 4*7 + 22 + 6 + "Ctrl+O" 6*7 + 22 - 6 + 22; the wider line
    // (12*7 + 22 + 6 + 22 = 134) is narrower, so both are 136.
    EXPECT_EQ(view.Viewers(0)->BoundsRect, gui::BoundsRect(0, 0, 136, 22));
    EXPECT_EQ(view.Viewers(1)->BoundsRect, gui::BoundsRect(0, 22, 136, 22));
    // Relayout with unchanged sizes must not call RepaintAfterLayout. The caption edit changes the
    // width, so it costs exactly one repaint.
    const int repaints = window.repaints;
    view.Relayout();
    EXPECT_EQ(window.repaints, repaints);  // nothing changed
    open.SetCaption(u"&Open a project");
    EXPECT_EQ(window.repaints, repaints + 1);

    // At design time a change invalidates the window instead of painting
    // it at once.
    view.SetDesigning(true);
    // Going back to "&Open" restores the 136 width. The layout is validated at once, but the
    // window is only invalidated and no repaint is counted.
    const int invalidations = window.invalidations;
    open.SetCaption(u"&Open");
    EXPECT_EQ(window.repaints, repaints + 1);
    EXPECT_EQ(window.invalidations, invalidations + 1);
    EXPECT_TRUE(view.Validated());
    EXPECT_EQ(view.Viewers(0)->BoundsRect, gui::BoundsRect(0, 0, 136, 22));
}

TEST(BarViewOutcome, DefaultItemsSystemMenusAndEndingWithHiding) {
    FakeWindow window;
    window.popup = true;
    runtime::TComponent owner(nullptr);
    TBarCustomItem& root = NewItem(owner, "Root", nullptr);
    TBarCustomItem& hidden = NewItem(owner, "Hidden", &root, u"Hidden");
    TBarCustomItem& disabled = NewItem(owner, "Disabled", &root, u"Disabled");
    TBarSeparatorItem& separator = runtime::NewComponent<TBarSeparatorItem>(owner);
    root.Add(&separator);
    TBarCustomItem& plain = NewItem(owner, "Plain", &root, u"Plain");
    TBarCustomItem& chosen = NewItem(owner, "Chosen", &root, u"Chosen");
    // Four candidates carry tboDefault, and only Chosen passes every test in ExecuteDefaultItem.
    // Hidden is not visible and Disabled is not enabled. The separator is passed over, and Plain
    // lacks the option.
    for (TBarCustomItem* item : {&hidden, &disabled, &chosen}) item->SetOptions({tboDefault});
    separator.SetOptions({tboDefault});
    hidden.SetVisible(false);
    disabled.SetEnabled(false);
    (void)plain;
    TBarView view(&owner, nullptr, &root, &window, false, false, true);
    view.EnsureLayout();
    EXPECT_TRUE(ExecuteDefaultItem(view));
    EXPECT_EQ(view.Outcome().Action, toClickItem);
    EXPECT_EQ(view.Outcome().Target, &chosen);
    // Activate(true) moves the chosen viewer to the front of the priority list.
    EXPECT_EQ(view.PriorityList()->front(), view.Find(&chosen));
    chosen.SetOptions({});
    // With no remaining default item the scan finds nothing and returns false.
    EXPECT_FALSE(ExecuteDefaultItem(view));

    // The outcome carries the window handle and the character as given, with the system-menu
    // action.
    view.RequestSystemMenuOutcome(0x1234, 'f');
    EXPECT_EQ(view.Outcome().Action, toSystemMenu);
    EXPECT_EQ(view.Outcome().Window, 0x1234u);
    EXPECT_EQ(view.Outcome().Extra, 'f');

    // Ending the tracking stops every running view timer, so the window's timer map ends empty. It
    // sets the cancel outcome and hides the popup window once.
    view.StartTimer(vtScrollDown, kScrollTimerInterval);
    view.EndTrackingAndHide();
    EXPECT_EQ(view.Outcome().Action, toCancel);
    EXPECT_FALSE(view.TimerRunning(vtScrollDown));
    EXPECT_TRUE(window.timers.empty());
    EXPECT_EQ(window.hides, 1);
    // A toolbar's window is not a popup window: it stays.
    FakeWindow barWindow;
    // The same call on a non-popup window still cancels but never asks the window to hide.
    TBarView bar(&owner, nullptr, &root, &barWindow, true, false, false);
    bar.EndTrackingAndHide();
    EXPECT_EQ(barWindow.hides, 0);
    EXPECT_EQ(bar.Outcome().Action, toCancel);
}

// A menu bar with three entries, its first entry's popup and that popup's
// submenu's popup.
struct Menus {
    // Members are initialised in declaration order. The windows and owner come first so the items
    // and views can use them, and bar precedes popup, which precedes sub, because each names the
    // previous one as its parent view.
    FakeWindow barWindow, popupWindow, subWindow;
    runtime::TComponent owner{nullptr};
    TBarCustomItem& root = NewItem(owner, "Root", nullptr);
    TBarCustomItem& file = NewItem(owner, "File", &root, u"&File", styleSubmenu);
    TBarCustomItem& edit = NewItem(owner, "Edit", &root, u"&Edit", styleSubmenu);
    TBarCustomItem& help = NewItem(owner, "Help", &root, u"&Help", styleSubmenu);
    TBarCustomItem& open = NewItem(owner, "Open", &file, u"&Open");
    TBarCustomItem& recent = NewItem(owner, "Recent", &file, u"&Recent", styleSubmenu);
    TBarCustomItem& quit = NewItem(owner, "Quit", &file, u"&Quit");
    TBarCustomItem& one = NewItem(owner, "One", &recent, u"&1");
    TBarCustomItem& two = NewItem(owner, "Two", &recent, u"&2");
    TBarView bar{&owner, nullptr, &root, &barWindow, true, false, false};
    TBarView popup{&owner, &bar, &file, &popupWindow, false, false, false};
    TBarView sub{&owner, &popup, &recent, &subWindow, false, false, false};

    // Every key case starts from bar in tracking menu mode with File, Recent and One selected,
    // that is "File Recent One none".
    Menus() {
        bar.SetTrackingFlag(tsTracking, true);
        bar.SetTrackingFlag(tsMenuMode, true);
        for (TBarView* v : {&bar, &popup, &sub}) v->EnsureLayout();
        bar.Select(bar.Viewers(0), false);
        popup.Select(popup.Viewers(1), false);
        sub.Select(sub.Viewers(0), false);
    }
    // 'B' and 'P' pick the bar and the popup; any other letter falls to the submenu view.
    TBarView& Named(char c) { return c == 'B' ? bar : c == 'P' ? popup : sub; }
    static std::string SelectedName(const TBarView& v) {
        return v.Selected() != nullptr ? v.Selected()->Item()->Name() : "-";
    }
    // The action table is indexed by the outcome's action value, so its order must follow that
    // enumeration. HandleKey takes the key by reference, and a key left nonzero afterwards is
    // reported as unhandled.
    std::string State(uint16_t key) const {
        static const char* const actions[] = {"none", "cancel", "click", "help", "system"};
        const TBarTrackingOutcome& o = bar.Outcome();
        std::string s = SelectedName(bar) + " " + SelectedName(popup) + " " + SelectedName(sub) +
                        " " + actions[o.Action];
        if (o.Target != nullptr) s += ":" + o.Target->Name();
        if (o.Action == toHelpContext) s += ":" + std::to_string(o.Extra);
        if (!bar.HasTrackingFlag(tsMenuMode)) s += " left-menu-mode";
        if (key != 0) s += " unhandled";
        return s;
    }
};

TEST(BarViewKeys, KeyTable) {
    struct Case {
        char view;  // B: menu bar, P: first popup, S: second popup
        uint16_t key;
        bool shift;
        const char* state;  // bar, popup, sub selection; outcome; flags
    } cases[] = {
        {'B', kVkRight, false, "Edit Recent One none"},
        {'B', kVkLeft, false, "Help Recent One none"},  // cyclic
        {'B', kVkDown, false, "File Recent One none"},  // opens the popup: none opens here
        {'B', kVkEscape, false, "File Recent One cancel"},
        {'B', kVkF10, false, "File Recent One cancel"},
        {'B', kVkMenu, false, "File Recent One cancel"},
        {'P', kVkEscape, false, "File Recent One none left-menu-mode"},
        {'P', kVkLeft, false, "Help Recent One none"},
        {'P', kVkRight, false, "Edit Recent One none"},  // nothing opened: next entry
        {'P', kVkDown, false, "File Quit One none"},
        {'P', kVkUp, false, "File Open One none"},
        {'P', kVkTab, false, "File Quit One none"},
        {'P', kVkTab, true, "File Open One none"},
        {'P', kVkHome, false, "File Open One none"},
        {'P', kVkEnd, false, "File Quit One none"},
        {'S', kVkLeft, false, "File Recent One none"},  // closes only itself
        {'S', kVkEscape, false,
         "File Recent One none"},  // the popup closes it; the bar stays in menu mode
        {'S', kVkReturn, false, "File Recent One click:One"},
        {'S', kVkDown, false, "File Recent Two none"},
        {'S', kVkF1, false, "File Recent One help:7"},
        {'P', 'x', false, "File Recent One none unhandled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.view) + " key " + std::to_string(c.key));
        // A fresh fixture per case keeps selections, flags and outcomes from leaking between
        // cases.
        Menus m;
        // F1 in the submenu must report 7 with no target: the context is set on Recent, the item
        // the submenu shows, while the selected item One has none.
        m.recent.SetHelpContext(7);
        uint16_t key = c.key;
        runtime::TShiftState shift;
        if (c.shift) shift.Include(runtime::ssShift);
        m.Named(c.view).HandleKey(key, shift);
        EXPECT_EQ(m.State(key), c.state);
    }
}

TEST(BarViewKeys, VerticalToolbarsAndPopupsUnderThem) {
    Menus m;
    // The layout has to be redone after the orientation changes.
    m.bar.SetOrientation(boVertical);
    m.bar.EnsureLayout();
    uint16_t key = kVkDown;
    // On a vertical bar Down moves to the next entry (Edit) instead of opening File's popup.
    m.bar.HandleKey(key, {});
    EXPECT_EQ(m.State(key), "Edit Recent One none");
    key = kVkLeft;  // under a vertical toolbar Left closes the popup
    m.popup.HandleKey(key, {});
    EXPECT_EQ(m.State(key), "Edit Recent One none left-menu-mode");
}

TEST(BarViewKeys, FindAccelerator) {
    FakeWindow window;
    runtime::TComponent owner(nullptr);
    TBarCustomItem& root = NewItem(owner, "Root", nullptr);
    NewItem(owner, "Open", &root, u"&Open");
    NewItem(owner, "Options", &root, u"&Options");
    NewItem(owner, "Save", &root, u"Save");
    NewItem(owner, "Print", &root, u"&Print").SetEnabled(false);
    NewItem(owner, "Exit", &root, u"E&xit");
    NewItem(owner, "Hidden", &root, u"&Hidden").SetVisible(false);
    NewItem(owner, "Space", &root, u" space");
    NewItem(owner, "Empty", &root, u"");
    auto& sep = runtime::NewComponent<TBarSeparatorItem>(owner);
    sep.SetCaption(u"&Zed");
    root.Add(&sep);
    TBarView view(&owner, nullptr, &root, &window, false, false, false);
    struct Case {
        // from names the viewer to search after, or is null to search from the start. found is the
        // expected item name, or null when nothing should match.
        const char* from;
        char16_t ch;
        bool explicitOnly;
        const char* found;
        bool unique;
    } cases[] = {
        {nullptr, u'o', false, "Open", false},   {"Open", u'o', false, "Options", false},
        {"Options", u'O', false, "Open", false}, {nullptr, u'p', false, "Print", true},
        {nullptr, u's', false, "Save", true},    {nullptr, u's', true, nullptr, false},
        {nullptr, u'x', false, "Exit", true},    {nullptr, u'e', false, nullptr, false},
        {nullptr, u'h', false, nullptr, false},  {nullptr, u' ', false, nullptr, false},
        {nullptr, u'z', false, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.ch)) + (c.from ? c.from : ""));
        TBarItemViewer* from =
            c.from != nullptr ? view.Find(static_cast<TBarCustomItem*>(owner.FindComponent(c.from)))
                              : nullptr;
        // Starting from the opposite of the expected value proves that FindAccelerator writes the
        // flag in every case.
        bool unique = !c.unique;
        TBarItemViewer* found = view.FindAccelerator(from, c.ch, unique, c.explicitOnly);
        EXPECT_EQ(found != nullptr ? found->Item()->Name() : "", c.found ? c.found : "");
        EXPECT_EQ(unique, c.unique);
    }
}

TEST(BarViewScroll, StepsAndSelectionIntoView) {
    FakeWindow window;
    window.popup = true;
    runtime::TComponent owner(nullptr);
    TBarCustomItem& root = NewItem(owner, "Root", nullptr);
    for (int i = 0; i < 10; ++i) NewItem(owner, ("I" + std::to_string(i)).c_str(), &root, u"Item");
    TBarView view(&owner, nullptr, &root, &window, false, false, false);
    // Ten 22-high lines make 220, well over the 100 allowed, so the down arrow shows and lines
    // past the bottom band are hidden.
    view.SetMaxHeight(100);
    view.EnsureLayout();
    EXPECT_TRUE(view.ShowDownArrow());
    EXPECT_FALSE(view.Viewers(3)->Shown);
    view.ScrollStep(true);  // the item at 66-88 comes out of the bottom band
    EXPECT_EQ(view.ScrollOffset(), 7);
    EXPECT_TRUE(view.Viewers(3)->Shown);
    // The step is 7, so the item's bottom moves from 88 to 81.
    EXPECT_EQ(view.Viewers(3)->BoundsRect.Bottom, 81);
    EXPECT_TRUE(view.ShowUpArrow());

    view.Select(view.Viewers(9), false);
    view.ScrollSelectedIntoView();
    EXPECT_TRUE(view.Viewers(9)->Shown);
    // Item 9 spans 198 to 220, so showing its bottom at 100 means a scroll offset of 120, which
    // also ends the need for a down arrow.
    EXPECT_EQ(view.Viewers(9)->BoundsRect.Bottom, 100);
    EXPECT_FALSE(view.ShowDownArrow());

    // The up timer scrolls until the top item shows, then stops.
    view.StartTimer(vtScrollUp, kScrollTimerInterval);
    // The window timer carries the view timer kind offset by kViewTimerBase, at the requested
    // interval.
    EXPECT_EQ(window.timers[kViewTimerBase + vtScrollUp], 100);
    int steps = 0;
    // The cap of 50 keeps the loop finite if the timer never stopped itself.
    while (view.TimerRunning(vtScrollUp) && steps < 50) {
        view.TimerFired(vtScrollUp);
        ++steps;
    }
    EXPECT_FALSE(view.TimerRunning(vtScrollUp));
    EXPECT_TRUE(view.Viewers(0)->Shown);
    EXPECT_EQ(view.ScrollOffset(), 0);
    EXPECT_LE(steps, 11);
}

TEST(BarViewScroll, HoveringTheArrowsRunsTheirTimers) {
    FakeWindow window;
    window.popup = true;
    runtime::TComponent owner(nullptr);
    TBarCustomItem& root = NewItem(owner, "Root", nullptr);
    for (int i = 0; i < 10; ++i) NewItem(owner, ("I" + std::to_string(i)).c_str(), &root, u"Item");
    TBarView view(&owner, nullptr, &root, &window, false, false, false);
    view.SetMaxHeight(100);
    // The client height matches the maximum height, so the arrow bands lie at the top and bottom
    // of the 100 pixels.
    window.client = {200, 100};
    struct Step {
        bool over;
        gui::TPoint at;
        bool up, down;
        const char* selected;
    } steps[] = {
        {true, {10, 30}, false, false, "-"},  // hovering alone selects nothing
        {true, {10, 95}, false, true, "-"},   // the down band
        {true, {10, 40}, false, false, "-"},
        {false, {}, false, false, "-"},  // left the popup: nothing stays selected
    };
    for (const Step& s : steps) {
        view.TrackMouse(s.over ? &s.at : nullptr, false);
        EXPECT_EQ(view.TimerRunning(vtScrollUp), s.up);
        EXPECT_EQ(view.TimerRunning(vtScrollDown), s.down);
        EXPECT_EQ(view.Selected() ? view.Selected()->Item()->Name() : "-", s.selected);
    }
    // A press selects what is under the pointer; then hovering follows.
    const gui::TPoint second{10, 30};
    // Only a press selects: y 30 falls in the second 22-high line (22 to 44). After the press,
    // hovering at y 50 moves the selection to the third line.
    view.TrackMouse(&second, true);
    EXPECT_EQ(view.Selected(), view.Viewers(1));
    const gui::TPoint third{10, 50};
    view.TrackMouse(&third, false);
    EXPECT_EQ(view.Selected(), view.Viewers(2));
    // Hovering in the down band again scrolls to the end. Once an up arrow exists, hovering at y 5
    // lies in its band and starts the up timer.
    view.TrackMouse(&steps[1].at, false);
    int steps_ = 0;
    while (view.TimerRunning(vtScrollDown) && ++steps_ < 50) view.TimerFired(vtScrollDown);
    EXPECT_TRUE(view.ShowUpArrow());
    EXPECT_TRUE(view.Viewers(9)->Shown);
    const gui::TPoint top{10, 5};
    view.TrackMouse(&top, false);
    EXPECT_TRUE(view.TimerRunning(vtScrollUp));
}

TEST(BarViewSelection, FocusAnnouncementsAndMouseOpenTimers) {
    Menus m;
    m.popupWindow.popup = true;
    m.popupWindow.focusEvents.clear();
    m.popup.Select(m.popup.Viewers(2), false);
    // The reported child id is the viewer's index plus one: viewer 2, Quit, gives 3.
    EXPECT_EQ(m.popupWindow.focusEvents, std::vector<int>{3});
    // A submenu item chosen by the mouse starts the open timer at the menu delay.
    m.popup.Select(m.popup.Viewers(1), true);
    // A mouse selection of a submenu item (Recent) arms the open timer at the system menu delay.
    // Moving the mouse selection to Open, which has no submenu, stops it.
    EXPECT_EQ(m.popupWindow.timers[kViewTimerBase + vtOpenSubmenu], MenuShowDelay());
    m.popup.Select(m.popup.Viewers(0), true);
    EXPECT_EQ(m.popupWindow.timers.count(kViewTimerBase + vtOpenSubmenu), 0u);
}

// A popup its opener keeps: the parent view follows it opening and going,
// and closing the submenu only hides it. A chevron's popup view mirrors a
// tool bar view: it becomes a tool bar view, still a popup, with the tool
// bar's show-hints style.
TEST(BarViewPopups, KeptPopupsAndChevronViews) {
    FakeWindow barWindow, popupWindow;
    popupWindow.popup = true;
    runtime::TComponent owner(nullptr);
    TBarCustomItem& root = NewItem(owner, "Root", nullptr);
    TBarCustomItem& file = NewItem(owner, "File", &root, u"&File", styleSubmenu);
    NewItem(owner, "New", &file, u"&New");
    TBarView bar(&owner, nullptr, &root, &barWindow, true, false, false);
    bar.SetViewStyle(vsShowHints);
    bar.EnsureLayout();
    TBarItemViewer* entry = bar.Find(&file);
    TBarView popup(&owner, &bar, &file, &popupWindow, false, false, false);
    // Telling the bar that a popup opened records both the entry and the popup view and puts the
    // bar in menu mode.
    bar.ChildPopupOpened(entry, &popup);
    EXPECT_EQ(bar.OpenViewer(), entry);
    EXPECT_EQ(bar.OpenViewerView(), &popup);
    EXPECT_TRUE(bar.HasTrackingFlag(tsMenuMode));
    // CloseSubmenu forgets the popup view and hides its window once.
    bar.CloseSubmenu();
    EXPECT_EQ(bar.OpenViewerView(), nullptr);
    EXPECT_EQ(popupWindow.hides, 1);
    bar.ChildPopupOpened(entry, &popup);
    // A closing notice from any view other than the open one is ignored.
    bar.ChildPopupClosing(&bar);  // not the open one: nothing
    EXPECT_EQ(bar.OpenViewerView(), &popup);
    bar.ChildPopupClosing(&popup);
    EXPECT_EQ(bar.OpenViewer(), nullptr);
    EXPECT_EQ(bar.OpenViewerView(), nullptr);

    EXPECT_FALSE(popup.IsToolbar());
    // Setting a chevron parent makes the popup view report itself as a toolbar while still a
    // popup, and it takes over the bar's show-hints style.
    popup.SetChevronParentView(&bar);
    EXPECT_EQ(popup.ChevronParentView(), &bar);
    EXPECT_TRUE(popup.IsToolbar());
    EXPECT_TRUE(popup.IsPopup());
    EXPECT_NE(popup.ViewStyle() & vsShowHints, 0);
}

// ---- a view's life beside its opener and its items --------------------------------------

// A tool bar view with a chevron: an item shown in the view that is no child
// of the items it shows, so nothing tells the view when it goes.
class ChevronBar : public TBarView {
  public:
    ChevronBar(runtime::TComponent* owner, TBarCustomItem* root, IBarViewWindow* window,
               TBarCustomItem* chevron)
        : TBarView(owner, nullptr, root, window, true, false, false), chevron_(chevron) {
        // While the base constructor runs, virtual calls reach TBarView's own ChevronItem and not
        // this override, and chevron_ is not yet set. Rebuilding the viewers here makes the
        // chevron's viewer appear.
        RecreateAllViewers();
    }
    TBarCustomItem* ChevronItem() const override { return chevron_; }

  private:
    TBarCustomItem* chevron_;
};

// A popup window as the Windows half makes one: it owns its view.
struct OwnedPopup : IBarOpenPopup {
    OwnedPopup(TBarView& parent, TBarItemViewer& viewer)
        : view(nullptr, &parent, viewer.Item(), &window, false, false, false) {
        window.popup = true;
    }
    TBarView& PopupView() override { return view; }
    void Hide() override {}
    FakeWindow window;
    TBarView view;
};

struct PopupOpenerScope {
    // The opener is process-wide; the destructor clears it so tests without a scope do not get
    // this opener.
    PopupOpenerScope() {
        SetBarPopupOpener([](TBarView& parent, TBarItemViewer& viewer, bool) {
            return std::unique_ptr<IBarOpenPopup>(new OwnedPopup(parent, viewer));
        });
    }
    ~PopupOpenerScope() { SetBarPopupOpener(nullptr); }
};

// The chevron goes while its popup is open: the popup's view hears of it,
// has its opener close the popup, which frees the view in the middle of its
// own notification; it must touch nothing of itself after.
TEST(BarViewPopups, AnOpenersItemFreedWhileItsPopupShowsClosesThePopup) {
    PopupOpenerScope opener;
    FakeWindow barWindow;
    runtime::TComponent owner(nullptr);
    TBarCustomItem& root = NewItem(owner, "Root", nullptr);
    NewItem(owner, "New", &root, u"&New");
    // The chevron has no parent item, so no parent's child list tells the bar when it is deleted.
    auto* chevron = &NewItem(owner, "Chevron", nullptr, u"", styleSubmenu);
    chevron->SetLinkSubitems(&root);
    ChevronBar bar(&owner, &root, &barWindow, chevron);
    bar.EnsureLayout();
    bar.SetTrackingFlag(tsTracking, true);
    bar.Select(bar.Find(chevron), false);
    ASSERT_TRUE(bar.OpenSubmenu(false));
    ASSERT_NE(bar.OpenViewerView(), nullptr);
    delete chevron;
    // After the delete the bar holds neither the popup view nor the popup object.
    EXPECT_EQ(bar.OpenViewerView(), nullptr);
    EXPECT_EQ(bar.OpenPopup(), nullptr);
}

// A closed popup hands the focus that screen readers follow back to the
// selection of the view that opened it.
TEST(BarViewPopups, AClosedPopupAnnouncesItsOpenersSelection) {
    PopupOpenerScope opener;
    FakeWindow barWindow;
    runtime::TComponent owner(nullptr);
    TBarCustomItem& root = NewItem(owner, "Root", nullptr);
    NewItem(owner, "Edit", &root, u"&Edit");
    TBarCustomItem& file = NewItem(owner, "File", &root, u"&File", styleSubmenu);
    NewItem(owner, "New", &file, u"&New");
    TBarView bar(&owner, nullptr, &root, &barWindow, true, false, false);
    bar.EnsureLayout();
    bar.SetTrackingFlag(tsTracking, true);
    bar.Select(bar.Find(&file), false);
    ASSERT_TRUE(bar.OpenSubmenu(false));
    barWindow.focusEvents.clear();
    bar.CloseSubmenu();
    // The id is the selected entry's index plus one: File is viewer 1, so 2.
    EXPECT_EQ(barWindow.focusEvents, std::vector<int>{2});
}

// An item whose action would not be asked before it shows.
class UpdatedItem : public TBarCustomItem {
  public:
    using TBarCustomItem::TBarCustomItem;
    // Counts the calls instead of consulting an action, so a test can see which items a view asked
    // to update.
    void InitiateActionUpdate() override { ++updates; }
    int updates = 0;
};

// The items a view comes to show have their actions update them first: at
// the view's making and when the item it shows another's children for
// changes its link.
TEST(BarViewTree, NewlyShownItemsAreUpdatedByTheirActions) {
    FakeWindow window;
    runtime::TComponent owner(nullptr);
    TBarCustomItem& first = NewItem(owner, "First", nullptr);
    TBarCustomItem& second = NewItem(owner, "Second", nullptr);
    auto& a = runtime::NewComponent<UpdatedItem>(owner);
    first.Add(&a);
    auto& b = runtime::NewComponent<UpdatedItem>(owner);
    second.Add(&b);
    TBarCustomItem& shown = NewItem(owner, "Shown", nullptr);
    shown.SetLinkSubitems(&first);
    TBarView view(&owner, nullptr, &shown, &window, false, false, false);
    // Building the view updates only the children of the linked item First. Relinking to Second
    // then updates b once and leaves a alone.
    EXPECT_EQ(a.updates, 1);
    EXPECT_EQ(b.updates, 0);
    shown.SetLinkSubitems(&second);
    EXPECT_EQ(b.updates, 1);
    EXPECT_EQ(a.updates, 1);
}

// The controls a layout pushed off the end, for the tab order to skip.
TEST(BarViewTree, OverflowedControlsAreThoseOfControlItemsOffTheEnd) {
    FakeWindow window;
    // Each control is 40 wide through FakeWindow, so in a 60-wide client only the first fits and
    // the second control is reported as overflowed.
    window.client = {60, 22};
    runtime::TComponent owner(nullptr);
    TBarCustomItem& root = NewItem(owner, "Root", nullptr);
    auto& shownControl = runtime::NewComponent<runtime::TComponent>(owner);
    auto& hiddenControl = runtime::NewComponent<runtime::TComponent>(owner);
    auto& first = runtime::NewComponent<TBarControlItem>(owner, &shownControl);
    root.Add(&first);
    auto& second = runtime::NewComponent<TBarControlItem>(owner, &hiddenControl);
    root.Add(&second);
    auto* chevron = &NewItem(owner, "Chevron", nullptr, u"", styleSubmenu);
    ChevronBar bar(&owner, &root, &window, chevron);
    bar.SetChevron(60, 12);
    bar.EnsureLayout();
    EXPECT_EQ(bar.OverflowedControls(), std::vector<runtime::TComponent*>{&hiddenControl});
}

}  // namespace
}  // namespace toolbar
