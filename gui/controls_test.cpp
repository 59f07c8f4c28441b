// The standard and common controls, actions, menus, popup menus, hints and
// timers under Wine, on a form made from testdata/controls_form.layout.

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <functional>
#include <thread>

#include "gui/actions.h"
#include "gui/application.h"
#include "gui/comctrls.h"
#include "gui/desktop.h"
#include "gui/dialogs.h"
#include "gui/extctrls.h"
#include "gui/forms.h"
#include "gui/geometry_win.h"
#include "gui/hints.h"
#include "gui/menus.h"
#include "gui/screen.h"
#include "gui/stdctrls.h"
#include "gui/testing.h"
#include "runtime/exceptions.h"
#include "runtime/properties.h"
#include "runtime/strings.h"
#include "runtime/threads.h"

namespace gui {
namespace {

using testing::TEventLog;

// Form whose pointer fields are filled from the components the layout creates. Its handlers record
// what happened as text in Log, or count calls, so the tests can compare the order of events as
// one joined string.
class TControlsForm : public TForm {
    RUNTIME_CLASS(TControlsForm)

  public:
    // Each Bind pairs a field with the layout component of that name. The fields start null, and
    // the tests read them only after construction, when Bind has run.
    explicit TControlsForm(TComponent* owner) : TForm(owner) {
        Bind(ToolBar, "ToolBar");
        Bind(SaveButton, "SaveButton");
        Bind(BoldButton, "BoldButton");
        Bind(Status, "Status");
        Bind(StatusLink, "StatusLink");
        Bind(LeftPanel, "LeftPanel");
        Bind(Tree, "Tree");
        Bind(Path, "Path");
        Bind(Depth, "Depth");
        Bind(DepthUpDown, "DepthUpDown");
        Bind(Splitter, "Splitter");
        Bind(Pages, "Pages");
        Bind(ResultsPage, "ResultsPage");
        Bind(VirtualPage, "VirtualPage");
        Bind(MiscPage, "MiscPage");
        Bind(Results, "Results");
        Bind(Virtual, "Virtual");
        Bind(Progress, "Progress");
        Bind(Picture, "Picture");
        Bind(Box, "Box");
        Bind(Far, "Far");
        Bind(Hidden, "Hidden");
        Bind(HiddenA, "HiddenA");
        Bind(HiddenB, "HiddenB");
        Bind(Ticker, "Ticker");
        Bind(SaveAction, "SaveAction");
        Bind(DeleteAction, "DeleteAction");
        Bind(MainMenu, "MainMenu");
        Bind(SaveItem, "SaveItem");
        Bind(DeleteItem, "DeleteItem");
        Bind(ExitItem, "ExitItem");
        Bind(TreeMenu, "TreeMenu");
        Bind(RemoveItem, "RemoveItem");
        Bind(Images, "Images");
        Bind(DeleteButton, "DeleteButton");
        Bind(Slider, "Slider");
    }

    TToolBar* ToolBar = nullptr;
    TToolButton* SaveButton = nullptr;
    TToolButton* BoldButton = nullptr;
    TStatusBar* Status = nullptr;
    TLinkLabel* StatusLink = nullptr;
    TPanel* LeftPanel = nullptr;
    TTreeView* Tree = nullptr;
    TLabeledEdit* Path = nullptr;
    TEdit* Depth = nullptr;
    TUpDown* DepthUpDown = nullptr;
    TSplitter* Splitter = nullptr;
    TPageControl* Pages = nullptr;
    TTabSheet* ResultsPage = nullptr;
    TTabSheet* VirtualPage = nullptr;
    TTabSheet* MiscPage = nullptr;
    TListView* Results = nullptr;
    TListView* Virtual = nullptr;
    TProgressBar* Progress = nullptr;
    TImage* Picture = nullptr;
    TScrollBox* Box = nullptr;
    TButton* Far = nullptr;
    TPageControl* Hidden = nullptr;
    TTabSheet* HiddenA = nullptr;
    TTabSheet* HiddenB = nullptr;
    TTimer* Ticker = nullptr;
    TAction* SaveAction = nullptr;
    TAction* DeleteAction = nullptr;
    TMainMenu* MainMenu = nullptr;
    TMenuItem* SaveItem = nullptr;
    TMenuItem* DeleteItem = nullptr;
    TMenuItem* ExitItem = nullptr;
    TPopupMenu* TreeMenu = nullptr;
    TMenuItem* RemoveItem = nullptr;
    TImageList* Images = nullptr;
    TButton* DeleteButton = nullptr;
    TScrollBar* Slider = nullptr;

    // Handlers append entries here. Joined gives them as one string with "; " between entries, as
    // in "bold down; save". Tests clear Entries before a step whose entries they compare exactly.
    TEventLog Log;
    // When true, TreeMenuPopup throws the silent abort after logging, so the log holds "popup" but
    // no item entry.
    bool AbortPopup = false;
    // Counted by TickerTimer. The timer test waits for at least three ticks, then for exactly one
    // more.
    int Ticks = 0;
    // Number of VirtualData calls. With 100000 rows it must stay above zero and below 1000, which
    // shows only visible rows are asked for.
    int DataRequests = 0;
    // Only read by DeleteActionUpdate, so changing it takes effect at the action's next update,
    // not at once.
    bool HaveSelection = false;

    // Reads Down after the click has toggled the check button, so the first click logs "bold
    // down".
    void BoldButtonClick(TObject*) {
        Log.Add(std::string("bold ") + (BoldButton->Down() ? "down" : "up"));
    }
    void StatusLinkClick(TObject*) { Log.Add("status link"); }
    // A null node logs "tree -" rather than failing on node->Text().
    void TreeChange(TObject*, TTreeNode* node) {
        Log.Add("tree " + (node != nullptr ? node->Text() : "-"));
    }
    void PagesChange(TObject*) { Log.Add("page " + Pages->ActivePage()->Text()); }
    // Only state changes are logged. The test expects a single entry, "check b.example on", after
    // Space toggles the check box.
    void ResultsChange(TObject*, TListItem* item, TItemChange change) {
        if (change == ctState)
            Log.Add("check " + item->Caption() + (item->Checked() ? " on" : " off"));
    }
    // Data holds the row index as a pointer-sized integer, and the caption is built from it. Row
    // 4242 gets "row 4242", which the virtual list test reads back through Items().Item(4242).
    void VirtualData(TObject*, TListItem* item) {
        ++DataRequests;
        const auto row = reinterpret_cast<intptr_t>(item->Data());
        item->SetCaption("row " + std::to_string(row));
    }
    void TickerTimer(TObject*) { ++Ticks; }
    void ActionsUpdate(TObject*, bool&) {}
    void SaveActionExecute(TObject*) { Log.Add("save"); }
    void DeleteActionExecute(TObject*) { Log.Add("delete"); }
    // Copies HaveSelection into the action's Enabled flag. The action's clients, namely the menu
    // item, popup item and button, follow the flag.
    void DeleteActionUpdate(TObject*) { DeleteAction->SetEnabled(HaveSelection); }
    // Logs before the optional throw, so the entry appears whether or not the menu opens.
    void TreeMenuPopup(TObject*) {
        Log.Add("popup");
        if (AbortPopup) throw runtime::EAbort("no menu now");
    }
    void CopyItemClick(TObject*) { Log.Add("copy"); }
};

// Registers the handlers by name with the runtime class.
RUNTIME_BEGIN_CLASS(TControlsForm, TForm)
RUNTIME_HANDLER(BoldButtonClick);
RUNTIME_HANDLER(StatusLinkClick);
RUNTIME_HANDLER(TreeChange);
RUNTIME_HANDLER(PagesChange);
RUNTIME_HANDLER(ResultsChange);
RUNTIME_HANDLER(VirtualData);
RUNTIME_HANDLER(TickerTimer);
RUNTIME_HANDLER(ActionsUpdate);
RUNTIME_HANDLER(SaveActionExecute);
RUNTIME_HANDLER(DeleteActionExecute);
RUNTIME_HANDLER(DeleteActionUpdate);
RUNTIME_HANDLER(TreeMenuPopup);
RUNTIME_HANDLER(CopyItemClick);
RUNTIME_END_CLASS

class GuiControls : public ::testing::Test {
  protected:
    // Runs once for the whole suite, before any form is made.
    static void SetUpTestSuite() { testing::EnsureGui(); }

    // Each test gets a new form from the layout. TearDown deletes it.
    void SetUp() override {
        form_ = &NewForm<TControlsForm>(*Application);
        // Two 16 x 16 images: red, then blue.
        for (TColor colour : {clRed, clBlue}) {
            TBitmap image(16, 16);
            image.Canvas().Brush().SetColor(colour);
            image.Canvas().FillRect({0, 0, 16, 16});
            // Added in order, so index 0 is the red image, the one the save button's ImageIndex 0
            // refers to.
            form_->Images->Add(image);
        }
    }
    // Pumping after the delete processes messages left by the destroyed windows before the next
    // test starts.
    void TearDown() override {
        delete form_;
        testing::Pump();
    }
    // Showing and pumping creates and lays out the windows, so handle-based Win32 queries see real
    // state.
    void ShowForm() {
        form_->Show();
        testing::Pump();
    }

    TControlsForm* form_ = nullptr;
};

// Reads a menu item's text by position into a zeroed 128-character buffer. A failed call therefore
// gives an empty string, and longer text is cut to 127 characters. On Windows, wchar_t and
// char16_t are both 16 bits, so the cast reinterprets the same code units.
std::u16string MenuText(HMENU menu, UINT position) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
    return reinterpret_cast<const char16_t*>(text);
}

// The detached thread only hands the work to runtime::Queue. The work runs later on the main
// thread, when that thread drains its queue, for example inside a modal menu loop.
void QueueFromWorker(std::function<void()> work) {
    std::thread([work = std::move(work)] { runtime::Queue(work); }).detach();
}

// ---- the layout --------------------------------------------------------------------------

TEST_F(GuiControls, EveryControlComesFromTheLayout) {
    TControlsForm& f = *form_;
    // All three tool bar buttons come from the layout.
    EXPECT_EQ(f.ToolBar->ButtonCount(), 3);
    EXPECT_EQ(f.SaveButton->Caption(), "&Save") << "from its action";
    EXPECT_EQ(f.SaveButton->ImageIndex(), 0);
    EXPECT_EQ(f.Status->Panels()->Count(), 3);
    EXPECT_EQ(f.Status->Panels()->Items(1)->Text(), "Keywords: 3");
    EXPECT_EQ(f.StatusLink->Parent(), f.Status);
    EXPECT_EQ(f.Splitter->ResizeControl(), f.LeftPanel);
    EXPECT_EQ(f.Pages->ActivePage(), f.ResultsPage);
    EXPECT_EQ(f.Pages->PageCount(), 3);
    EXPECT_EQ(f.Results->Columns()->Count(), 2);
    EXPECT_TRUE(f.Virtual->OwnerData());
    EXPECT_FALSE(f.HiddenA->TabVisible());
    // When the layout names no active page, the first page is shown, even though HiddenA's tab is
    // not visible.
    EXPECT_EQ(f.Hidden->ActivePage(), f.HiddenA)
        << "the first page shows when the layout names none";
    EXPECT_FALSE(f.Ticker->Enabled());
    EXPECT_EQ(f.Path->EditLabel()->Text(), "Site URL");
    EXPECT_EQ(f.Depth->Text(), "30");
    EXPECT_EQ(f.DepthUpDown->Associate(), f.Depth);
    EXPECT_EQ(f.SaveItem->Caption(), "&Save");
    EXPECT_EQ(f.SaveItem->ShortCut(), scCtrl | 'S');
    EXPECT_EQ(f.DeleteItem->Caption(), "Delete keyword")
        << "the item's own caption wins over its action's";
    // Read through the property system, which gives the enumeration as an integer to compare with
    // alBottom.
    EXPECT_EQ(runtime::GetPropValue(*f.Status, "Align").AsInteger(), alBottom);

    // The window handles used below exist only once the form has been shown.
    ShowForm();
    // The windows show what the properties say.
    EXPECT_EQ(SendMessageW(f.ToolBar->Handle(), TB_BUTTONCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(f.Pages->Handle(), TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(f.Hidden->Handle(), TCM_GETITEMCOUNT, 0, 0), 0) << "hidden tabs";
    EXPECT_TRUE(f.HiddenA->Visible());
    EXPECT_FALSE(f.HiddenB->Visible());
    wchar_t panel[64] = {};
    SendMessageW(f.Status->Handle(), SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(panel));
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(panel)), u"Keywords: 3");
    HMENU bar = GetMenu(f.Handle());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(MenuText(bar, 0), u"&File");
    // The window menu text carries the shortcut after a tab, which the item's Caption does not.
    EXPECT_EQ(MenuText(GetSubMenu(bar, 0), 0), u"&Save\tCtrl+S");
    // The labelled edit's label sits above it; the status bar at the bottom.
    EXPECT_EQ(f.Path->EditLabel()->Top() + f.Path->EditLabel()->Height() + 3, f.Path->Top());
    // The status bar ends exactly at the client bottom.
    EXPECT_EQ(f.Status->Top() + f.Status->Height(), f.ClientHeight());
    // Pages starts right where the splitter ends.
    EXPECT_EQ(f.Pages->Left(), f.Splitter->Left() + f.Splitter->Width());

    f.Pages->SetActivePage(f.MiscPage);
    testing::Pump();
    // Saves a picture of the shown form to a file; nothing here asserts on that picture.
    testing::SavePng(*testing::CaptureWindow(f.Handle()),
                     runtime::AnsiToWide(SERPLOW_BINARY_DIR "/controls_form.png"));
}

// ---- input on the common controls ---------------------------------------------------------

TEST_F(GuiControls, TabsTreeListAndToolBarAnswerTheMouseAndKeys) {
    TControlsForm& f = *form_;
    ShowForm();

    // A click on the second tab shows its page.
    RECT tab;
    // Tab index 1 is the second tab. The click goes to the centre of its rectangle, in the tab
    // control's client coordinates.
    SendMessageW(f.Pages->Handle(), TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&tab));
    testing::Click(*f.Pages, TPoint{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
    EXPECT_EQ(f.Pages->ActivePage(), f.VirtualPage);
    EXPECT_TRUE(f.Log.Contains("page Virtual"));

    // The virtual list asks for the rows it shows, not for all of them.
    f.Virtual->Items().SetCount(100000);
    testing::Pump();
    // Together with the next line, this bounds DataRequests to between 1 and 999 for 100000 rows.
    EXPECT_GT(f.DataRequests, 0);
    EXPECT_LT(f.DataRequests, 1000);
    EXPECT_EQ(f.Virtual->Items().Item(4242)->Caption(), "row 4242");

    // Check boxes of the report list: Space on the focused row toggles it.
    f.Pages->SetActivePage(f.ResultsPage);
    // Three rows, each with its address as the one sub-item filling the second column.
    for (const char* link : {"a.example", "b.example", "c.example"}) {
        TListItem* item = f.Results->Items().Add();
        item->SetCaption(link);
        item->SubItems()->Add(std::string("http://") + link);
    }
    testing::Pump();
    f.Results->SetFocus();
    // Selecting and focusing row 1 makes it the row that Space acts on. The earlier log is
    // cleared, so the joined log is exactly the one check entry.
    TListItem* second = f.Results->Items().Item(1);
    second->SetSelected(true);
    second->SetFocused(true);
    f.Log.Entries.clear();
    testing::PressKey(VK_SPACE);
    EXPECT_TRUE(second->Checked());
    EXPECT_EQ(f.Log.Joined(), "check b.example on");
    EXPECT_EQ(f.Results->Selected(), second);

    // The tree: a click on a node selects it.
    TTreeNode* sites = f.Tree->Items().AddChild(nullptr, "sites");
    TTreeNode* site = f.Tree->Items().AddChild(sites, "example.com");
    sites->SetExpanded(true);
    testing::Pump();
    // The message takes the item in the rectangle's first bytes.
    RECT node{};
    // TVM_GETITEMRECT reads the item handle from the rectangle it is given. TRUE asks for the
    // rectangle of the item's text only.
    const HTREEITEM item = site->ItemId();
    std::memcpy(&node, &item, sizeof item);
    ASSERT_TRUE(
        SendMessageW(f.Tree->Handle(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&node)));
    // The click goes to the centre of the text rectangle, in tree client coordinates.
    testing::Click(*f.Tree, TPoint{(node.left + node.right) / 2, (node.top + node.bottom) / 2});
    EXPECT_EQ(f.Tree->Selected(), site);
    EXPECT_TRUE(f.Log.Contains("tree example.com"));
    EXPECT_EQ(f.Tree->Items().Count(), 2);

    // The tool bar: a check button and a button running its action.
    f.Log.Entries.clear();
    // Clicks Bold, then Save. The joined log "bold down; save" shows that the check button toggled
    // and that the save button ran SaveAction.
    const TRect bold = f.ToolBar->ButtonRect(f.BoldButton);
    testing::Click(*f.ToolBar, TPoint{(bold.Left + bold.Right) / 2, (bold.Top + bold.Bottom) / 2});
    const TRect save = f.ToolBar->ButtonRect(f.SaveButton);
    testing::Click(*f.ToolBar, TPoint{(save.Left + save.Right) / 2, (save.Top + save.Bottom) / 2});
    EXPECT_EQ(f.Log.Joined(), "bold down; save");

    // The link label on the status bar.
    testing::Click(*f.StatusLink);
    EXPECT_TRUE(f.Log.Contains("status link"));
}

TEST_F(GuiControls, SplitterUpDownProgressScrollBoxAndTimer) {
    TControlsForm& f = *form_;
    ShowForm();

    // Dragging the splitter resizes the panel, never below MinSize.
    const int width = f.LeftPanel->Width();
    HWND window = f.Handle();
    auto drag = [&](int dx) {
        const TPoint start{f.Splitter->Left() + 1, f.Splitter->Top() + 50};
        PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(start));
        const TPoint end{start.X + dx, start.Y};
        SetCursorPos(f.ClientToScreen(end).X, f.ClientToScreen(end).Y);
        PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, PointToLParam(end));
        PostMessageW(window, WM_LBUTTONUP, 0, PointToLParam(end));
        testing::Pump();
    };
    drag(50);
    // A drag of 50 pixels widens the panel by 50, and the pages follow the splitter.
    EXPECT_EQ(f.LeftPanel->Width(), width + 50);
    EXPECT_EQ(f.Pages->Left(), f.LeftPanel->Width() + f.Splitter->Width());
    // A drag of -1000 pixels stops at 100 pixels, the smallest width the splitter allows.
    drag(-1000);
    EXPECT_EQ(f.LeftPanel->Width(), 100);

    // The up-down's upper arrow steps the associated edit.
    const int h = f.DepthUpDown->Height();
    PostMessageW(f.DepthUpDown->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, h / 4));
    PostMessageW(f.DepthUpDown->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(8, h / 4));
    testing::Pump();
    EXPECT_EQ(f.DepthUpDown->Position(), 40);
    EXPECT_EQ(f.Depth->Text(), "40");

    // The progress bar steps and wraps past its maximum.
    for (int i = 0; i < 3; ++i) f.Progress->StepIt();
    EXPECT_EQ(f.Progress->Position(), 3);
    f.Progress->SetPosition(10);
    f.Progress->StepIt();
    EXPECT_EQ(f.Progress->Position(), 1);

    // The scroll box scrolls its far child into view.
    f.Pages->SetActivePage(f.MiscPage);
    testing::Pump();

    // A click on a scroll bar's arrow moves it by SmallChange.
    int changes = 0;
    f.Slider->OnChange = [&changes](TObject*) { ++changes; };
    // Five pixels from the right edge, at mid-height, is the right arrow. One click moves the
    // position from 0 to 5 and raises OnChange once.
    const TPoint arrow{f.Slider->Width() - 5, f.Slider->Height() / 2};
    PostMessageW(f.Slider->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(arrow));
    PostMessageW(f.Slider->Handle(), WM_LBUTTONUP, 0, PointToLParam(arrow));
    testing::Pump();
    EXPECT_EQ(f.Slider->Position(), 5);
    EXPECT_EQ(changes, 1);
    f.Slider->SetPosition(100);
    // SetPosition clamps to Max, so 100 becomes 50.
    EXPECT_EQ(f.Slider->Position(), 50) << "kept within Max";
    // Far's Top is relative to the box's client area, so it moves up by exactly the scroll
    // position the wheel produced.
    const int farTop = f.Far->Top();
    testing::Wheel(*f.Box, -WHEEL_DELTA);
    EXPECT_GT(f.Box->VertScrollBar()->Position(), 0);
    EXPECT_EQ(f.Far->Top(), farTop - f.Box->VertScrollBar()->Position());
    // ScrollInView scrolls until Far's whole height lies within the client area.
    f.Box->ScrollInView(f.Far);
    EXPECT_LE(f.Far->Top() + f.Far->Height(), f.Box->ClientHeight());
    EXPECT_GE(f.Far->Top(), 0);

    // The timer ticks while enabled, and may be freed in its own handler.
    f.Ticker->SetEnabled(true);
    // PumpUntil returns false if three ticks do not arrive, which fails the expectation instead of
    // hanging.
    EXPECT_TRUE(testing::PumpUntil([&] { return f.Ticks >= 3; }));
    // The new handler deletes its own timer. The test then waits until the form no longer finds a
    // component named Ticker, and expects exactly one more tick, so no tick follows the delete.
    f.Ticker->OnTimer = [&f](TObject* sender) {
        ++f.Ticks;
        delete static_cast<TTimer*>(sender);
    };
    const int ticks = f.Ticks;
    EXPECT_TRUE(testing::PumpUntil([&] { return f.FindComponent("Ticker") == nullptr; }));
    EXPECT_EQ(f.Ticks, ticks + 1);

    // The control a splitter sizes goes while it is dragged: the drag ends.
    f.Pages->SetActivePage(f.ResultsPage);
    int moved = 0;
    f.Splitter->OnMoved = [&moved](TObject*) { ++moved; };
    const TPoint start{f.Splitter->Left() + 1, f.Splitter->Top() + 50};
    // Pressing and pumping first starts the drag before the resized control goes away.
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(start));
    testing::Pump();
    // The test treats Tree, Path, Depth and DepthUpDown as going with the panel, and nulls their
    // fields so nothing later uses them.
    delete f.LeftPanel;
    f.LeftPanel = nullptr;
    f.Tree = nullptr;
    f.Path = nullptr;
    f.Depth = nullptr;
    f.DepthUpDown = nullptr;
    const TPoint end{start.X + 40, start.Y};
    PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, PointToLParam(end));
    PostMessageW(window, WM_LBUTTONUP, 0, PointToLParam(end));
    testing::Pump();
    // The move and release after the delete end the drag without OnMoved. The splitter no longer
    // points at the freed panel.
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(f.Splitter->ResizeControl(), nullptr);
}

// ---- actions and menus --------------------------------------------------------------------

TEST_F(GuiControls, ActionsDriveMenuItemsAndButtons) {
    TControlsForm& f = *form_;
    ShowForm();
    // Position 0 of this submenu is SaveItem and position 1 is DeleteItem. The submenu handle is
    // fetched again after each update before its state is read.
    HMENU file = GetSubMenu(GetMenu(f.Handle()), 0);

    // OnUpdate runs when the program is idle and greys what the action greys.
    f.HaveSelection = false;
    // OnUpdate runs only while the program is idle, so the test pumps until the action's Enabled
    // flag changes.
    ASSERT_TRUE(testing::PumpUntil([&] { return !f.DeleteAction->Enabled(); }));
    file = GetSubMenu(GetMenu(f.Handle()), 0);
    EXPECT_NE(GetMenuState(file, 1, MF_BYPOSITION) & MF_GRAYED, 0u);
    EXPECT_FALSE(f.RemoveItem->Enabled());
    EXPECT_FALSE(f.DeleteButton->Enabled());
    // Both the control's Enabled flag and the window's enabled state are checked.
    EXPECT_FALSE(IsWindowEnabled(f.DeleteButton->Handle()));
    f.HaveSelection = true;
    ASSERT_TRUE(testing::PumpUntil([&] { return f.DeleteAction->Enabled(); }));
    file = GetSubMenu(GetMenu(f.Handle()), 0);
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_GRAYED, 0u);
    EXPECT_TRUE(IsWindowEnabled(f.DeleteButton->Handle()));

    // Caption changes reach the clients that show the action's caption.
    f.SaveAction->SetCaption("Save &all");
    f.DeleteAction->SetCaption("Remove");
    EXPECT_EQ(f.SaveItem->Caption(), "Save &all");
    EXPECT_EQ(f.SaveButton->Caption(), "Save &all");
    EXPECT_EQ(f.RemoveItem->Caption(), "Remove");
    EXPECT_EQ(f.DeleteButton->Text(), "Remove");
    // DeleteItem keeps its own caption, while RemoveItem and DeleteButton take the action's new
    // one.
    EXPECT_EQ(f.DeleteItem->Caption(), "Delete keyword");
    // The window menu shows the new caption only after the pump.
    testing::Pump();
    file = GetSubMenu(GetMenu(f.Handle()), 0);
    EXPECT_EQ(MenuText(file, 0), u"Save &all\tCtrl+S");

    // The shortcut, the menu command and the disabled action.
    f.Log.Entries.clear();
    // Ctrl+S goes to the focused Path edit, yet still runs SaveAction through its shortcut.
    testing::PressKey('S', {runtime::ssCtrl}, f.Path);
    PostMessageW(f.Handle(), WM_COMMAND, f.DeleteItem->Command(), 0);
    testing::Pump();
    f.Pages->SetActivePage(f.MiscPage);
    // The button is clicked only after MiscPage, which holds it, has been shown.
    testing::Click(*f.DeleteButton);
    f.HaveSelection = false;
    // Calling Update directly disables the action at once. The second menu command therefore runs
    // nothing, and the log has "delete" twice, not three times.
    f.DeleteAction->Update();
    PostMessageW(f.Handle(), WM_COMMAND, f.DeleteItem->Command(), 0);
    testing::Pump();
    EXPECT_EQ(f.Log.Joined(), "save; delete; delete")
        << "the menu item and the button ran the action";

    // A highlighted menu item's long hint becomes the program's hint.
    std::string hinted;
    // SendMessageW delivers WM_MENUSELECT synchronously, so the handler has run before it is
    // cleared below.
    Application->OnHint = [&](TObject*) { hinted = Application->Hint(); };
    SendMessageW(f.Handle(), WM_MENUSELECT, MAKEWPARAM(f.ExitItem->Command(), 0),
                 reinterpret_cast<LPARAM>(file));
    Application->OnHint.Clear();
    EXPECT_EQ(hinted, "Leaves the program");
}

TEST_F(GuiControls, PopupMenuRunsItsItemOrIsCancelledByOnPopup) {
    TControlsForm& f = *form_;
    ShowForm();
    testing::TFakeDesktop desktop;
    // With the fake desktop in place, message boxes are recorded instead of shown, which lets the
    // test check that none appeared.
    TDesktopOverride services(desktop);

    // The menu's own loop drains the main-thread queue: the queued call
    // picks the first item with the keyboard.
    QueueFromWorker([&f] {
        PostMessageW(f.Handle(), WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(f.Handle(), WM_KEYDOWN, VK_RETURN, 0);
    });
    // The popup's menu loop drains the queue, so the posted Down and Return pick the first item,
    // which logs "copy".
    testing::ContextClick(*f.Tree);
    EXPECT_EQ(f.Log.Joined(), "popup; copy");

    // OnPopup raising the silent abort: no menu, no message, the loop goes on.
    f.Log.Entries.clear();
    f.AbortPopup = true;
    testing::ContextClick(*f.Tree);
    // Only OnPopup's entry is logged, since the abort stops the menu from showing.
    EXPECT_EQ(f.Log.Joined(), "popup");
    EXPECT_TRUE(desktop.MessageBoxes.empty());
    // The next click is still handled, so the abort did not end the message loop.
    testing::Click(*f.StatusLink);
    EXPECT_TRUE(f.Log.Contains("status link"));
}

// ---- hints ---------------------------------------------------------------------------------

class TRecordingHintWindow : public THintWindow {
  public:
    // Hint window that counts measurements and otherwise behaves as THintWindow.
    explicit TRecordingHintWindow(TComponent* owner) : THintWindow(owner) {}
    TRect MeasureHintRect(int maxWidth, const std::string& hint, void* data) override {
        ++Measured;
        return THintWindow::MeasureHintRect(maxWidth, hint, data);
    }
    // Shared by every instance and never reset, so the test only checks that it is above zero.
    static inline int Measured = 0;
};

TEST_F(GuiControls, HintsShowTheShortPartInAReplaceableWindow) {
    TControlsForm& f = *form_;
    // Set before the form shows: the display's pointer may already be over
    // the control, and a hint set later would reach the application only
    // when the mouse entered it again.
    f.Depth->SetHint("Depth|How many results to check");
    // Records the long hint parts that reach the application.
    testing::THintRecorder longHints;
    ShowForm();
    // Pauses of 1 ms make hints show almost at once.
    Application->HintPause = 1;
    Application->HintShortPause = 1;
    // From here on, hint windows are made by this factory, so the measurements are counted.
    Application->HintWindowClass = [](TComponent* owner) {
        return std::make_unique<TRecordingHintWindow>(owner);
    };
    // The text before the bar is shown in the window, and the part after it goes to the long-hint
    // recorder.
    ASSERT_TRUE(testing::HoverUntil(*f.Depth, {5, 5}, [] {
        return Application->HintWindow() != nullptr && Application->HintWindow()->IsShowing() &&
               Application->HintWindow()->Text() == "Depth";
    }));
    EXPECT_TRUE(longHints.Took("How many results to check"));
    EXPECT_GT(TRecordingHintWindow::Measured, 0);

    // A tool bar gives each button's hint; a client of an action with a
    // shortcut shows the shortcut too.
    const std::pair<TToolButton*, std::string> buttons[] = {{f.BoldButton, "Bold"},
                                                            {f.SaveButton, "Save (Ctrl+S)"}};
    for (const auto& [button, hint] : buttons) {
        const TRect r = f.ToolBar->ButtonRect(button);
        // A copy for the lambda. On failure, the actual hint text is printed after the
        // expectation.
        const std::string expected = hint;
        const TPoint middle{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
        EXPECT_TRUE(testing::HoverUntil(*f.ToolBar, middle, [&expected] {
            return Application->HintWindow()->IsShowing() &&
                   Application->HintWindow()->Text() == expected;
        })) << Application->HintWindow()->Text();
    }

    // A click puts the hint away (and none comes back at once: the real
    // pointer, still over the tool bar, may move the mouse control there).
    Application->HintPause = 500;
    Application->HintShortPause = 500;
    testing::Click(*f.Depth);
    EXPECT_FALSE(Application->HintWindow()->IsShowing());
    Application->HintShortPause = 50;
}

TEST_F(GuiControls, EveryToolBarButtonShowsItsHintAfterTheLastOneWent) {
    TControlsForm& f = *form_;
    ShowForm();
    Application->HintPause = 1;
    Application->HintShortPause = 1;
    // Centre of a button, in tool bar client coordinates.
    const auto pointAt = [&f](TToolButton* button) {
        const TRect r = f.ToolBar->ButtonRect(button);
        return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    };
    // Pumps until a hint window exists, is showing, and has exactly this text.
    const auto showing = [](const std::string& text) {
        return testing::PumpUntil([&text] {
            return Application->HintWindow() != nullptr && Application->HintWindow()->IsShowing() &&
                   Application->HintWindow()->Text() == text;
        });
    };
    // However the hint went, the next button the pointer reaches shows its
    // own, and the button whose hint went shows none while it stays there.
    struct Way {
        const char* how;
        int hidePause;
        std::function<void()> goAway;
    };
    const Way ways[] = {
        {"timed out", 300,
         [] { testing::PumpUntil([] { return !Application->HintWindow()->IsShowing(); }); }},
        {"clicked away", 0, [&f, &pointAt] { testing::Click(*f.ToolBar, pointAt(f.BoldButton)); }},
    };
    for (const auto& [how, hidePause, goAway] : ways) {
        SCOPED_TRACE(how);
        Application->HintHidePause = hidePause;
        // The pointer first moves over Depth, so it enters the tool bar afresh.
        testing::MouseMove(*f.Depth, {5, 5});
        testing::MouseMove(*f.ToolBar, pointAt(f.BoldButton));
        ASSERT_TRUE(showing("Bold"));
        goAway();
        ASSERT_FALSE(Application->HintWindow()->IsShowing());
        Application->HintHidePause = 0;
        // A one-pixel move within Bold must not bring its hint back.
        const TPoint bold = pointAt(f.BoldButton);
        testing::MouseMove(*f.ToolBar, {bold.X + 1, bold.Y + 1});
        testing::Pump();
        EXPECT_FALSE(Application->HintWindow()->IsShowing());
        testing::MouseMove(*f.ToolBar, pointAt(f.SaveButton));
        EXPECT_TRUE(showing("Save (Ctrl+S)")) << Application->HintWindow()->Text();
        // Cancelling the hint makes the next round start with none showing.
        Application->CancelHint();
    }
    Application->HintHidePause = 2500;
    Application->HintShortPause = 50;
}

TEST_F(GuiControls, FileDialogsOpenInTheDocumentsThenWhereTheUserLastChose) {
    testing::TFakeDesktop fake;
    TDesktopOverride use(fake);
    wchar_t documents[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents),
              S_OK);
    // An empty folder clears the remembered one, so the first dialog opens in the documents
    // folder.
    SetFileDialogFolder({});
    TSaveDialog save(nullptr);
    save.SetFileName("project.spj");
    TOpenDialog open(nullptr);
    // One answer: the save dialog gets it, and the fake's later dialogs count as cancelled, so the
    // open dialogs return false.
    fake.FileDialogAnswers = {u"C:\\backups\\one\\project.spj"};
    ASSERT_TRUE(save.Execute());
    EXPECT_FALSE(open.Execute()) << "cancelled: the folder stays";
    EXPECT_FALSE(open.Execute());
    open.SetInitialDir("C:\\given");
    EXPECT_FALSE(open.Execute());
    // Each Execute records one dialog, four in all.
    ASSERT_EQ(fake.FileDialogs.size(), 4u);
    EXPECT_EQ(fake.FileDialogs[0].InitialDir, reinterpret_cast<const char16_t*>(documents));
    // After the save, dialogs open in the chosen file's folder. Cancelled dialogs leave that
    // folder as it was.
    EXPECT_EQ(fake.FileDialogs[1].InitialDir, u"C:\\backups\\one");
    EXPECT_EQ(fake.FileDialogs[2].InitialDir, u"C:\\backups\\one");
    EXPECT_EQ(fake.FileDialogs[3].InitialDir, u"C:\\given") << "a folder asked for wins";
    // Clears the remembered folder again, so the next test starts from the documents folder.
    SetFileDialogFolder({});
}

TEST_F(GuiControls, LongHintsWrapWithinTheWorkArea) {
    TControlsForm& f = *form_;
    ShowForm();
    Application->HintPause = 1;
    // A hide pause of 0 is set here and put back to 2500 at the end of the test.
    Application->HintHidePause = 0;
    // One word of 5,000 letters, then words: every line stays readable.
    const std::string word(5000, 'w');
    // The first hint has only the long word. The second adds words after it.
    for (const std::string& hint : {word, word + " and some words after it"}) {
        f.Depth->SetHint(hint);
        testing::MouseMove(*f.Depth, {5, 5});
        ASSERT_TRUE(testing::PumpUntil([] {
            return Application->HintWindow() != nullptr && Application->HintWindow()->IsShowing();
        }));
        THintWindow& window = *Application->HintWindow();
        // The hint is measured against the work area that holds it, with up to 8 pixels beyond
        // HintWrapWidth at that area's top-left corner.
        const TRect area = Screen->WorkAreaFor(window.BoundsRect());
        EXPECT_LE(window.Width(), HintWrapWidth({area.Left, area.Top}) + 8);
        EXPECT_LE(window.Width(), area.Width());
        EXPECT_LE(window.Height(), area.Height());
        // More than five edit heights tall shows the long word was broken over many lines.
        EXPECT_GT(window.Height(), 5 * f.Depth->Height()) << "the text wraps onto many lines";
        // Cancelling and moving to the tree makes the next move onto Depth a fresh entry that
        // shows the new hint.
        Application->CancelHint();
        testing::MouseMove(*f.Tree, {5, 5});
    }
    Application->HintHidePause = 2500;
}

// ---- painting ------------------------------------------------------------------------------

TEST_F(GuiControls, PanelsBevelsAndImagesPaintWhereExpected) {
    // The form is never shown. PaintControl renders the panel into a bitmap.
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 120, 80);
    panel->SetColor(clLime);
    panel->SetBevelOuter(bvLowered);
    auto* bevel = new TBevel(&form);
    bevel->SetParent(panel);
    bevel->SetBounds(10, 10, 40, 30);
    auto* image = new TImage(&form);
    image->SetParent(panel);
    image->SetBounds(60, 10, 40, 40);
    image->SetStretch(true);
    TBitmap red(4, 4);
    red.Canvas().Brush().SetColor(clRed);
    red.Canvas().FillRect({0, 0, 4, 4});
    image->Picture()->SetGraphic(&red);

    const auto bitmap = testing::PaintControl(*panel);
    // Packs a colour as 0xRRGGBB, the form that PixelAt returns, as the lime check 0x00FF00 shows.
    auto rgb = [](TColor c) {
        const COLORREF v = ColorToRGB(c);
        return (uint32_t{GetRValue(v)} << 16) | (GetGValue(v) << 8) | GetBValue(v);
    };
    // A lowered outer bevel draws shadow at the top left and highlight at the bottom right, at (0,
    // 0) and (119, 79) of the 120 x 80 panel.
    EXPECT_EQ(testing::PixelAt(*bitmap, 0, 0), rgb(clBtnShadow)) << "lowered: dark top left";
    EXPECT_EQ(testing::PixelAt(*bitmap, 119, 79), rgb(clBtnHighlight)) << "light bottom right";
    // The point (5, 60) lies left of and below both children.
    EXPECT_EQ(testing::PixelAt(*bitmap, 5, 60), 0x00FF00u) << "the panel's colour";
    // The bevel covers 10..49 by 10..39, so its corners are (10, 10) and (49, 39).
    EXPECT_EQ(testing::PixelAt(*bitmap, 10, 10), rgb(clBtnShadow)) << "the bevel's lowered box";
    EXPECT_EQ(testing::PixelAt(*bitmap, 49, 39), rgb(clBtnHighlight));
    // The point (80, 30) lies inside the image, which spans 60..99 by 10..49. The 4 x 4 red
    // picture is stretched over all of it.
    EXPECT_EQ(testing::PixelAt(*bitmap, 80, 30), 0xFF0000u) << "the stretched picture";
}

// A link label sizes itself to the text it paints: small faces paint their
// glyphs past the width the system measures for the text, which cut the
// last letter of the status bar's address.
TEST_F(GuiControls, LinkLabelIsAsWideAsTheTextItPaints) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 600, 120);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 600, 100);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(clWhite);
    auto* link = new TLinkLabel(&form);
    link->SetParent(panel);
    link->SetLeft(10);
    link->SetTop(10);
    const std::u16string text = u"www.tarvenixco.example";
    link->SetText(runtime::WideToAnsi(text));
    constexpr uint32_t kWhite = 0xFFFFFF;
    // The rightmost column with ink in rows [top, bottom).
    auto inkRight = [&](const TBitmap& bitmap, int top, int bottom) {
        for (int x = bitmap.Width() - 1; x >= 0; --x)
            for (int y = top; y < bottom; ++y)
                if (testing::PixelAt(bitmap, x, y) != kWhite) return x;
        return -1;
    };
    struct Case {
        const char* face;
        int size;
    };
    for (const Case c : {Case{"MS Sans Serif", 8}, Case{"MS Sans Serif", 10},
                         Case{"MS Sans Serif", 14}, Case{"Tahoma", 8}, Case{"Arial", 12}}) {
        // The trace names the face and size, so a failure shows which case it came from.
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.size));
        link->Font()->SetName(c.face);
        link->Font()->SetSize(c.size);
        // The same text drawn unclipped in the painted font.
        TBitmap whole(600, 100);
        whole.Canvas().Brush().SetColor(clWhite);
        whole.Canvas().FillRect({0, 0, 600, 100});
        whole.Canvas().Brush().SetStyle(bsClear);
        whole.Canvas().Font().Assign(link->Font());
        whole.Canvas().Font().SetColor(clBlue);
        whole.Canvas().Font().SetStyle(whole.Canvas().Font().Style() + TFontStyles{fsUnderline});
        TRect all{0, 0, 600, 100};
        whole.Canvas().DrawText(text, all, DT_LEFT | DT_NOCLIP);
        const int wholeRight = inkRight(whole, 0, 100);
        ASSERT_GT(wholeRight, 0);

        // The link's width must exceed the rightmost ink column of the unclipped text.
        EXPECT_GT(link->Width(), wholeRight) << "measured narrower than painted";
        const auto painted = testing::PaintControl(*panel);
        // Painted ink must end exactly at Left plus that column. If the unclipped ink ends at
        // column 130, the link at Left 10 must have ink at column 140.
        EXPECT_EQ(inkRight(*painted, link->Top(), link->Top() + link->Height()),
                  link->Left() + wholeRight)
            << "the last letter is cut";
    }
}

TEST_F(GuiControls, ABevelKindFramesTheClientArea) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 100, 80);
    form.Show();
    testing::Pump();
    struct Case {
        TBevelKind kind;
        int width;
    };
    // Each case pairs a bevel kind with its frame width on each side. bkTile gives a 96 x 76
    // client rectangle inside the 100 x 80 bounds.
    for (const Case c : {Case{bkTile, 2}, Case{bkSoft, 2}, Case{bkFlat, 1}, Case{bkNone, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        panel->SetBevelKind(c.kind);
        EXPECT_EQ(panel->ClientRect(), (TRect{0, 0, 100 - 2 * c.width, 80 - 2 * c.width}));
        EXPECT_EQ(panel->Width(), 100) << "the frame is inside the bounds";
        POINT origin{0, 0};
        // The client origin on screen, minus the window's left edge, gives the frame width on the
        // left.
        ClientToScreen(panel->Handle(), &origin);
        RECT window;
        GetWindowRect(panel->Handle(), &window);
        EXPECT_EQ(origin.x - window.left, c.width);
    }
    // A window made anew keeps its frame.
    panel->SetBevelKind(bkFlat);
    panel->RecreateWnd();
    testing::Pump();
    // After the window is made anew, the flat frame still takes 1 pixel each side: 100 - 2 = 98.
    EXPECT_EQ(panel->ClientWidth(), 98);
}

}  // namespace
}  // namespace gui
