// The class library's core under Wine: message handler tables, forms made
// from layouts, input, modal loops, errors, lifetimes, painting, geometry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <thread>

#include "gui/appevents.h"
#include "gui/application.h"
#include "gui/clipboard.h"
#include "gui/dialogs.h"
#include "gui/extctrls.h"
#include "gui/forms.h"
#include "gui/geometry_win.h"
#include "gui/handles.h"
#include "gui/menus.h"
#include "gui/screen.h"
#include "gui/stdctrls.h"
#include "gui/testing.h"
#include "gui/utilitywindow.h"
#include "runtime/exceptions.h"
#include "runtime/properties.h"
#include "runtime/strings.h"
#include "runtime/threads.h"

// The dialog flags (after the Windows headers).
#include <commdlg.h>

namespace gui {
namespace {

using testing::TEventLog;

// ---- the forms of the layouts in testdata/ -------------------------------------------------

class TTestForm : public TForm {
    // Together with the RUNTIME_BEGIN_CLASS block below, this gives the form the run-time class
    // data through which the layout's event names, such as "OkButtonClick", are matched to the
    // methods listed there.
    RUNTIME_CLASS(TTestForm)

  public:
    // Each Bind ties a field to the component of that name in the layout, so the field points at
    // it once NewForm has read the layout. LayoutErrorsLeaveNothingBehind shows that a name the
    // layout lacks makes NewForm throw EComponentError.
    explicit TTestForm(TComponent* owner) : TForm(owner) {
        Bind(NameLabel, "NameLabel");
        Bind(NameEdit, "NameEdit");
        Bind(PortEdit, "PortEdit");
        Bind(PasswordEdit, "PasswordEdit");
        Bind(OkButton, "OkButton");
        Bind(CancelButton, "CancelButton");
        Bind(ActiveCheck, "ActiveCheck");
        Bind(Options, "Options");
        Bind(FastRadio, "FastRadio");
        Bind(SafeRadio, "SafeRadio");
        Bind(ModeLink, "ModeLink");
        Bind(Notes, "Notes");
        Bind(Engines, "Engines");
        Bind(Keywords, "Keywords");
    }

    // Every bound field stays nullptr until the layout is read, and deleted controls are looked up
    // again by name rather than through these fields.
    TLabel* NameLabel = nullptr;
    TEdit* NameEdit = nullptr;
    TEdit* PortEdit = nullptr;
    TEdit* PasswordEdit = nullptr;
    TButton* OkButton = nullptr;
    TButton* CancelButton = nullptr;
    TCheckBox* ActiveCheck = nullptr;
    TGroupBox* Options = nullptr;
    TRadioButton* FastRadio = nullptr;
    TRadioButton* SafeRadio = nullptr;
    TLinkLabel* ModeLink = nullptr;
    TMemo* Notes = nullptr;
    TComboBox* Engines = nullptr;
    TListBox* Keywords = nullptr;

    // Handlers append short entries in call order, and the tests compare Joined() against an exact
    // "a; b" string, so an extra or reordered call fails them.
    TEventLog Log;
    // When set, OkButtonClick throws after logging "ok", which lets the error tests raise an
    // exception from inside a real click.
    bool ThrowOnOk = false;

    // The layout test expects this to be the only entry right after NewForm, so it runs once the
    // layout has been read.
    void FormCreate(TObject*) { Log.Add("create"); }
    // The layout turns KeyPreview on, so the form gets keys before the focused control. Zeroing
    // the key swallows F5 so no control acts on it, while every other key passes through
    // unchanged.
    void FormKeyDown(TObject*, uint16_t& key, TShiftState) {
        if (key != VK_F5) return;
        Log.Add("preview F5");
        key = 0;
    }
    // Setting handled stops further wheel handling. A turn of -WHEEL_DELTA is logged as "wheel
    // -120".
    void FormMouseWheel(TObject*, TShiftState, int delta, int, int, bool& handled) {
        Log.Add("wheel " + std::to_string(delta));
        handled = true;
    }
    // Logs the edit's text after each change. Typing "ab" over a selected text ends with "change
    // ab".
    void NameEditChange(TObject*) { Log.Add("change " + NameEdit->Text()); }
    // Any key other than a digit or backspace becomes 0, which drops it, so typing "8a0x8" leaves
    // "808". The cast to unsigned char keeps std::isdigit defined for negative char values.
    void PortEditKeyPress(TObject*, char& key) {
        if (!std::isdigit(static_cast<unsigned char>(key)) && key != '\b') key = 0;
    }
    // "ok" is logged before any throw, so the log shows the click even when the handler fails. The
    // message box in the errors test reads "Port must be a number.", with a full stop this message
    // lacks.
    void OkButtonClick(TObject*) {
        Log.Add("ok");
        if (ThrowOnOk) throw runtime::EConvertError("Port must be a number");
    }
    void CancelButtonClick(TObject*) { Log.Add("cancel"); }
    // Checked is read after the click has toggled it. The layout starts the box checked, so the
    // first click logs "active off".
    void ActiveCheckClick(TObject*) {
        Log.Add(std::string("active ") + (ActiveCheck->Checked() ? "on" : "off"));
    }
    void ModeLinkClick(TObject*) { Log.Add("link"); }
    // Logs the item index the click chose. A click at (10, 20) in the list box is expected to log
    // "keyword 1".
    void KeywordsClick(TObject*) { Log.Add("keyword " + std::to_string(Keywords->ItemIndex())); }
};

// Only methods named in this table can be found by their layout names. The list includes
// FormCreate, which logs "create" when the form is made.
RUNTIME_BEGIN_CLASS(TTestForm, TForm)
RUNTIME_HANDLER(FormCreate);
RUNTIME_HANDLER(FormKeyDown);
RUNTIME_HANDLER(FormMouseWheel);
RUNTIME_HANDLER(NameEditChange);
RUNTIME_HANDLER(PortEditKeyPress);
RUNTIME_HANDLER(OkButtonClick);
RUNTIME_HANDLER(CancelButtonClick);
RUNTIME_HANDLER(ActiveCheckClick);
RUNTIME_HANDLER(ModeLinkClick);
RUNTIME_HANDLER(KeywordsClick);
RUNTIME_END_CLASS

class TTestDialog : public TForm {
    // Gives the dialog the run-time class data its handler table below relies on.
    RUNTIME_CLASS(TTestDialog)

  public:
    // Binds the dialog's three children by their layout names, just as TTestForm does.
    explicit TTestDialog(TComponent* owner) : TForm(owner) {
        Bind(Answer, "Answer");
        Bind(YesButton, "YesButton");
        Bind(NoButton, "NoButton");
    }
    // Clears Whole as soon as this class's part of the object is destroyed. FormDestroy reports
    // "half-destroyed" if it runs after this point, so the expected "destroy whole" shows that
    // OnDestroy runs first.
    ~TTestDialog() override { Whole = false; }

    TEdit* Answer = nullptr;
    TButton* YesButton = nullptr;
    TButton* NoButton = nullptr;
    // Answers each close query. Setting it false keeps the form open and calls OnRefused.
    bool AllowClose = true;
    // Counts close queries. The refusal test expects exactly 2: one refused and one let through.
    int CloseQueries = 0;
    // Runs only when a close query is refused. It can change AllowClose and post the next attempt
    // from inside the query.
    std::function<void()> OnRefused;
    // Handed back from every OnClose. The default caHide only hides the form, while caFree makes
    // the form free itself once the close is done.
    runtime::TCloseAction CloseAction = runtime::caHide;
    // Where the form's events are told; the destruction outlives the form.
    TEventLog* Events = nullptr;
    // False once this class's destructor ran.
    bool Whole = true;

    // A dialog without Events logs nothing. This lets dialogs outlive their tests' logs.
    void Tell(const std::string& entry) {
        if (Events != nullptr) Events->Add(entry);
    }
    // Each query is counted before the answer is given, so refused attempts are counted too.
    void FormCloseQuery(TObject*, bool& canClose) {
        ++CloseQueries;
        canClose = AllowClose;
        if (!canClose && OnRefused) OnRefused();
    }
    // Logs "close" and then hands the chosen action back.
    void FormClose(TObject*, runtime::TCloseAction& action) {
        Tell("close");
        action = CloseAction;
    }
    // Reports whether the destructor has already run, and Answer's name. Seeing "Answer" shows
    // that the child is still present when OnDestroy runs.
    void FormDestroy(TObject*) {
        Tell(std::string("destroy ") + (Whole ? "whole" : "half-destroyed") + " " +
             (Answer != nullptr ? Answer->Name() : "-"));
    }
    // Each of these three entries shows one form event firing.
    // FormEventsFireAndOnDestroySeesTheWholeForm expects "show", then "resize; hide".
    void FormHide(TObject*) { Tell("hide"); }
    void FormResize(TObject*) { Tell("resize"); }
    void FormShow(TObject*) { Tell("show"); }
};

// The dialog's handler table. Its six methods are the ones the dialog's layout can name.
RUNTIME_BEGIN_CLASS(TTestDialog, TForm)
RUNTIME_HANDLER(FormCloseQuery);
RUNTIME_HANDLER(FormClose);
RUNTIME_HANDLER(FormDestroy);
RUNTIME_HANDLER(FormHide);
RUNTIME_HANDLER(FormResize);
RUNTIME_HANDLER(FormShow);
RUNTIME_END_CLASS

class GuiCore : public ::testing::Test {
  protected:
    // Runs once for the whole suite before the first test, so every test finds the GUI already set
    // up.
    static void SetUpTestSuite() { testing::EnsureGui(); }
    // Pumps leftover posted messages after each test, so they are not handled inside the next one.
    void TearDown() override { testing::Pump(); }
};

// ---- message handler tables ------------------------------------------------------------------

constexpr UINT WM_PROBE = WM_APP + 1;
// Neither probe class maps this message, so it shows what happens with no handler.
constexpr UINT WM_UNHANDLED = WM_APP + 2;

// The base probe maps WM_PROBE to a handler that logs "base" and answers 7.
class TProbeBase : public TCustomControl {
    // Needed so the message map macros can name this class and its base.
    RUNTIME_CLASS(TProbeBase)
    GUI_MESSAGE_MAP(TProbeBase, TCustomControl)
    void WMProbe(TMessage& msg) {
        // Logged second when the derived handler chains here.
        Log.Add("base");
        // The derived handler adds 1 to this, so a full chain answers 8.
        msg.Result = 7;
    }

  public:
    // The control is windowed, and its window exists once it has a parent and Handle() is asked
    // for.
    explicit TProbeBase(TComponent* owner) : TCustomControl(owner) {}
    // Records which handlers ran, in order, across both classes.
    TEventLog Log;
};

// Maps the same message again, to show that the derived map is searched first and chains on
// explicitly.
class TProbeDerived : public TProbeBase {
    RUNTIME_CLASS(TProbeDerived)
    GUI_MESSAGE_MAP(TProbeDerived, TProbeBase)
    void WMProbe(TMessage& msg) {
        // Logged before chaining, so the expected order is "derived; base".
        Log.Add("derived");
        // Calls the base class's handler for the same message, which sets Result to 7.
        GUI_INHERITED(msg);
        // Runs after the base handler, so 7 + 1 = 8 reaches the sender.
        msg.Result += 1;
    }

  public:
    explicit TProbeDerived(TComponent* owner) : TProbeBase(owner) {}
};

// Each class gets its own map entry for WM_PROBE, and the derived one shadows the base one until
// GUI_INHERITED is called.
RUNTIME_BEGIN_CLASS(TProbeBase, TCustomControl)
RUNTIME_END_CLASS
GUI_BEGIN_MESSAGE_MAP(TProbeBase)
GUI_MESSAGE(WM_PROBE, WMProbe)
GUI_END_MESSAGE_MAP

RUNTIME_BEGIN_CLASS(TProbeDerived, TProbeBase)
RUNTIME_END_CLASS
GUI_BEGIN_MESSAGE_MAP(TProbeDerived)
GUI_MESSAGE(WM_PROBE, WMProbe)
GUI_END_MESSAGE_MAP

TEST_F(GuiCore, HandlersAreFoundPerClassAndChainToTheBase) {
    // A form on the stack with no owner. The probe, which the form owns, is freed along with it.
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto* probe = new TProbeDerived(&form);
    probe->SetParent(&form);

    // Through the window and through Perform: derived, then base, then default.
    EXPECT_EQ(SendMessageW(probe->Handle(), WM_PROBE, 0, 0), 8);
    // SendMessageW goes through the window procedure, and both handlers ran once.
    EXPECT_EQ(probe->Log.Joined(), "derived; base");
    // With no handler in either map, the message falls through to the default handling, which
    // answers 0 here.
    EXPECT_EQ(probe->Perform(WM_UNHANDLED), 0);
    // The log still has exactly two entries, so the unhandled message touched neither handler.
    EXPECT_EQ(probe->Log.Entries.size(), 2u)
        << "a message without a handler goes to the default handling";

    // A replaced WindowProc sees every message and chains to the old one.
    TWndMethod old = probe->WindowProc();
    // Counts WM_PROBE messages seen by the replacement procedure.
    int seen = 0;
    // The replacement captures the old procedure and calls it for every message, so the class
    // handlers still answer 8.
    probe->SetWindowProc([&](TMessage& msg) {
        if (msg.Msg == WM_PROBE) ++seen;
        old(msg);
    });
    EXPECT_EQ(SendMessageW(probe->Handle(), WM_PROBE, 0, 0), 8);
    EXPECT_EQ(seen, 1);
    // Putting the old procedure back removes the counter, so the next Perform leaves seen at 1.
    probe->SetWindowProc(old);
    probe->Perform(WM_PROBE);
    EXPECT_EQ(seen, 1);
}

// A button the program draws itself: the form's WM_DRAWITEM comes back to it.
class TOwnerDrawn : public TButtonControl {
    // Gives the button the run-time class data the message map below needs.
    RUNTIME_CLASS(TOwnerDrawn)
    GUI_MESSAGE_MAP(TOwnerDrawn, TButtonControl)
    void CNDrawItem(TMessage& msg) {
        // For a reflected WM_DRAWITEM, LParam carries the parent's DRAWITEMSTRUCT.
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(msg.LParam);
        ++Draws;
        // Kept so the test can check that the notification came back to this button's own window.
        DrawnWindow = item->hwndItem;
        // Paints the whole item black with a stock brush, which needs no deleting.
        FillRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // TRUE tells the sender that the item has been drawn.
        msg.Result = TRUE;
    }

  public:
    // A plain button control until CreateParams adds the owner-draw style.
    explicit TOwnerDrawn(TComponent* owner) : TButtonControl(owner) {}
    // Counts draw requests. The test waits until this is above 0.
    int Draws = 0;
    HWND DrawnWindow = nullptr;

  protected:
    // Adding BS_OWNERDRAW makes the system send WM_DRAWITEM to the parent, and the library
    // reflects it back here as CN_DRAWITEM.
    void CreateParams(TCreateParams& params) override {
        TButtonControl::CreateParams(params);
        params.Style |= BS_OWNERDRAW;
    }
};
// Maps the reflected message, not WM_DRAWITEM itself.
RUNTIME_BEGIN_CLASS(TOwnerDrawn, TButtonControl)
RUNTIME_END_CLASS
GUI_BEGIN_MESSAGE_MAP(TOwnerDrawn)
GUI_MESSAGE(CN_DRAWITEM, CNDrawItem)
GUI_END_MESSAGE_MAP

TEST_F(GuiCore, ParentNotificationsAreReflectedToTheirControl) {
    // The form is on the stack. The panel, the button and the edit are owned by it.
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 120);
    auto* panel = new TPanel(&form);
    panel->SetBounds(0, 0, 200, 100);
    // A parent hears of children joining and leaving.
    TEventLog log;
    // Saved so that the wrapper below can chain to it, and so it can be restored at the end.
    TWndMethod panelProc = panel->WindowProc();
    // The wrapper captures panelProc by value, so it can still chain once the local goes. For both
    // messages WParam is the child and LParam is nonzero when the child joins.
    panel->SetWindowProc([&log, panelProc](TMessage& msg) {
        if (msg.Msg == CM_CONTROLLISTCHANGE || msg.Msg == CM_CONTROLCHANGE)
            log.Add(std::string(msg.Msg == CM_CONTROLCHANGE ? "change " : "list ") +
                    reinterpret_cast<TControl*>(msg.WParam)->Name() +
                    (msg.LParam ? " in" : " out"));
        panelProc(msg);
    });
    // The panel's own joining is told to the form, not to this hook, so the log starts with its
    // children.
    panel->SetParent(&form);
    auto* button = new TOwnerDrawn(&form);
    button->SetName("Drawn");
    button->SetBounds(10, 10, 80, 30);
    // Parenting the button to the panel produces "list Drawn in; change Drawn in".
    button->SetParent(panel);
    form.Show();
    // Pumps so that the windows exist and have been shown before painting is forced.
    testing::Pump();

    // WM_DRAWITEM of the panel comes back to the button as CN_DRAWITEM.
    InvalidateRect(button->Handle(), nullptr, TRUE);
    // Forces a paint at once. Owner drawing then asks the panel to draw the button.
    UpdateWindow(button->Handle());
    // Waits until the reflected draw request has reached the button.
    EXPECT_TRUE(testing::PumpUntil([&] { return button->Draws > 0; }));
    EXPECT_EQ(button->DrawnWindow, button->Handle());

    // The 3-D look passes from parent to child until a child sets its own.
    auto* edit = new TEdit(&form);
    edit->SetName("Edit");
    // Logs "list Edit in; change Edit in" and leaves the edit following its parent's 3-D setting.
    edit->SetParent(panel);
    int changes = 0;
    TWndMethod editProc = edit->WindowProc();
    // Counts the notifications the edit gets when its inherited 3-D setting changes.
    edit->SetWindowProc([&changes, editProc](TMessage& msg) {
        if (msg.Msg == CM_CTL3DCHANGED) ++changes;
        editProc(msg);
    });
    // The edit still follows its parent, so it turns off too, and gets exactly one notification.
    panel->SetCtl3D(false);
    EXPECT_FALSE(edit->Ctl3D());
    EXPECT_TRUE(edit->ParentCtl3D());
    EXPECT_EQ(changes, 1);
    // Setting its own value clears ParentCtl3D, so later changes on the panel no longer reach it.
    edit->SetCtl3D(true);
    EXPECT_FALSE(edit->ParentCtl3D());
    // Turning the panel on and off again would flip a following child. The edit keeps true.
    panel->SetCtl3D(true);
    panel->SetCtl3D(false);
    EXPECT_TRUE(edit->Ctl3D()) << "its own setting stays";
    // Put back before the form frees the edit, so the wrapper's captured counter is no longer
    // used.
    edit->SetWindowProc(editProc);

    // Deleting the button logs the leave in reverse order, "change" before "list".
    delete button;
    EXPECT_EQ(log.Joined(),
              "list Drawn in; change Drawn in; list Edit in; change Edit in; change Drawn out; "
              "list Drawn out");
    // Restores the panel's procedure before the form and its children are destroyed.
    panel->SetWindowProc(panelProc);
}

// ---- forms from layouts ----------------------------------------------------------------------

TEST_F(GuiCore, LayoutBuildsTheFormThroughPublishedProperties) {
    // NewForm reads the form's layout and returns the form owned by Application. The unique_ptr
    // deletes it at the end of the test, and deleting a form removes it from its owner.
    TTestForm& form = NewForm<TTestForm>(*Application);
    std::unique_ptr<TTestForm> owner(&form);

    // The single entry shows that OnCreate ran once and after the layout was read.
    EXPECT_EQ(form.Log.Joined(), "create") << "OnCreate runs after the layout is read";
    EXPECT_EQ(form.Text(), "Class library test form");
    EXPECT_EQ(form.ClientWidth(), 560);
    EXPECT_EQ(form.ClientHeight(), 400);
    EXPECT_TRUE(form.KeyPreview());
    EXPECT_EQ(form.Font()->Name(), "Tahoma");

    // Children, parents and properties, read back by name as scripts do.
    EXPECT_EQ(form.NameEdit->Parent(), &form);
    // FastRadio sits inside the Options group box, not directly on the form.
    EXPECT_EQ(form.FastRadio->Parent(), form.Options);
    EXPECT_EQ(runtime::GetPropValue(*form.NameEdit, "Text").AsString(), "initial");
    EXPECT_EQ(runtime::GetPropValue(*form.PortEdit, "MaxLength").AsInteger(), 5);
    EXPECT_EQ(form.PasswordEdit->PasswordChar(), '*');
    EXPECT_TRUE(form.OkButton->Default());
    EXPECT_TRUE(form.CancelButton->Cancel());
    // The braces make the set a single macro argument.
    EXPECT_EQ(form.OkButton->Anchors(), (TAnchors{akRight, akBottom}));
    EXPECT_TRUE(form.ActiveCheck->Checked());
    EXPECT_TRUE(form.FastRadio->Checked());
    EXPECT_FALSE(form.SafeRadio->Checked());
    EXPECT_EQ(form.NameLabel->FocusControl(), form.NameEdit);
    EXPECT_EQ(form.Notes->Lines()->Count(), 2);
    EXPECT_EQ(form.Notes->Lines()->Strings(1), "second line");
    // The list box is sorted, so "Austria (de)" comes first whatever order the layout lists the
    // items in.
    EXPECT_EQ(form.Engines->Items()->Strings(0), "Austria (de)") << "sorted";
    EXPECT_EQ(form.Keywords->Items()->Count(), 3);
    EXPECT_EQ(form.ModeLink->Cursor(), crHandPoint);
    EXPECT_EQ(form.OkButton->OnClick.Name(), "OkButtonClick");
    // The label sets no font of its own, so it takes Tahoma from the form.
    EXPECT_EQ(form.NameLabel->Font()->Name(), "Tahoma") << "children take the form's font";

    // The layout's tab order holds, whatever order the children came in.
    std::vector<std::string> order;
    // TabList holds the windowed children in tab order. The label and the link are not in it.
    for (TWinControl* c : form.TabList()) order.push_back(c->Name());
    EXPECT_EQ(order, (std::vector<std::string>{"NameEdit", "PortEdit", "PasswordEdit",
                                               "ActiveCheck", "Options", "Notes", "OkButton",
                                               "CancelButton", "Engines", "Keywords"}));

    // The windows mirror the properties once they exist.
    form.Show();
    // Pumps so the windows exist before their state is read back from the system.
    testing::Pump();
    // No item in the list box is chosen until the user or the program picks one.
    EXPECT_EQ(form.Keywords->ItemIndex(), -1);
    // Asks the combo box's window itself, which shows that the three items were copied into it.
    EXPECT_EQ(SendMessageW(form.Engines->Handle(), CB_GETCOUNT, 0, 0), 3);
    // Room for 31 characters and a terminator. "initial" fits.
    wchar_t text[32] = {};
    GetWindowTextW(form.NameEdit->Handle(), text, 32);
    // On Windows wchar_t is 16 bits, so the buffer can be viewed as char16_t for the comparison.
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(text)), u"initial");
    // The check box's window agrees with the Checked property.
    EXPECT_EQ(SendMessageW(form.ActiveCheck->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);

    // A snapshot for people to look at (build/windows/gui/test_form.png).
    testing::SavePng(*testing::CaptureWindow(form.Handle()),
                     runtime::AnsiToWide(SERPLOW_BINARY_DIR "/test_form.png"));
}

// The layout has no component named "NoSuchButton", so NewForm fails.
TEST_F(GuiCore, LayoutErrorsLeaveNothingBehind) {
    // A form class whose field the layout lacks.
    class TMissingField : public TTestForm {
      public:
        // Binds one name more than TTestForm, and that extra name is the one the layout lacks.
        explicit TMissingField(TComponent* owner) : TTestForm(owner) {
            Bind(Missing, "NoSuchButton");
        }
        TButton* Missing = nullptr;
    };
    // Counted before NewForm, so any half-built form left with Application would show.
    const int before = Application->ComponentCount();
    EXPECT_THROW(NewForm<TMissingField>(*Application), runtime::EComponentError);
    // The failed NewForm leaves Application owning exactly as many components as before.
    EXPECT_EQ(Application->ComponentCount(), before);
}

// ---- input -----------------------------------------------------------------------------------

TEST_F(GuiCore, ADeletedWindowedControlLeavesItsParentsTabOrder) {
    // The form has no children from a layout, so the tab order holds only the two edits added
    // here.
    TForm& form = NewForm<TForm>(*Application);
    std::unique_ptr<TForm> owner(&form);
    auto* first = &runtime::NewComponent<TEdit>(form);
    first->SetParent(&form);
    auto* second = &runtime::NewComponent<TEdit>(form);
    second->SetParent(&form);
    ASSERT_EQ(form.TabList().size(), 2u);
    // Deleting the control takes it out of its parent's tab list at once.
    delete first;
    EXPECT_EQ(form.TabList(), std::vector<TWinControl*>{second});
    std::vector<TWinControl*> order;
    // GetTabOrderList builds its list from the same order and sees the removal too.
    form.GetTabOrderList(order);
    EXPECT_EQ(order, std::vector<TWinControl*>{second});
}

// A panel that keeps its children centred across its height, as a tool bar
// does its row, and notes the heights they report.
class TCentringPanel : public TPanel {
  public:
    using TPanel::TPanel;
    // The largest height any child reported. The combo box test resets it every round.
    int Tallest = 0;

  protected:
    // Called with nullptr, nothing is centred or recorded. Otherwise the child's height is noted,
    // and the child is moved so that its centre matches the panel's centre.
    void ChildBoundsChanged(TControl* control) override {
        if (control == nullptr) return;
        Tallest = std::max(Tallest, control->Height());
        // A 40-pixel panel and a 24-pixel child give (40 - 24) / 2 = 8.
        const int top = (Height() - control->Height()) / 2;
        // Moving only when the top differs means that, if SetBounds reports back to this panel,
        // the second call finds the child in place and stops.
        if (control->Top() != top)
            control->SetBounds(control->Left(), top, control->Width(), control->Height());
    }
};

// A drop-down combo box's window is sized with its list's height and trims
// itself to its edit's. A parent that moves it while it trims (here when a
// new font changes that height) must neither see the taller height nor
// leave the window standing at it.
TEST_F(GuiCore, AMovedDropDownComboBoxKeepsItsClosedHeight) {
    // The unique_ptr frees the form at the end of the test, and with it the panel and the combo
    // box it owns.
    TForm& form = NewForm<TForm>(*Application);
    std::unique_ptr<TForm> owner(&form);
    form.SetBounds(40, 40, 400, 300);
    auto* panel = &runtime::NewComponent<TCentringPanel>(form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 400, 40);
    auto* combo = &runtime::NewComponent<TComboBox>(form);
    // A drop-down list has no edit the user types into. Its closed height follows its font.
    combo->SetStyle(csDropDownList);
    // Sixteen visible items make the window's full height, list included, much taller than the
    // 40-pixel panel.
    combo->SetDropDownCount(16);
    combo->SetParent(panel);
    // Asks for 24 pixels. The closed height the combo box settles on may differ.
    combo->SetBounds(10, 10, 150, 24);
    form.Show();
    testing::Pump();
    // Each size changes the closed height, so every round the combo box trims itself again while
    // the panel moves it.
    for (int size : {14, 8, 11}) {
        // Reset so that Tallest shows only the heights reported after this font change.
        panel->Tallest = 0;
        combo->Font()->SetSize(size);
        testing::Pump();
        const int closed = combo->Height();
        // A height under the panel's 40 pixels can only be the closed one.
        EXPECT_LT(closed, 40) << size << ": the edit's height, not the list's";
        RECT r;
        GetWindowRect(combo->Handle(), &r);
        // The window itself must stand at the closed height, not just the property.
        EXPECT_EQ(r.bottom - r.top, closed) << size;
        // The panel centred it at the closed height, e.g. a 22-pixel combo box gives (40 - 22) / 2
        // = 9.
        EXPECT_EQ(combo->Top(), (40 - closed) / 2) << size;
        // The panel never saw a height above the closed one, not even while the combo box trimmed
        // itself.
        EXPECT_EQ(panel->Tallest, closed) << size;
    }
}

// The form owns both panels and the combo box. The combo box is moved twice and then deleted by
// hand.
TEST_F(GuiCore, AControlMovedKeepingItsWindowKeepsWhatItHolds) {
    TForm& form = NewForm<TForm>(*Application);
    std::unique_ptr<TForm> owner(&form);
    form.SetBounds(40, 40, 400, 300);
    auto* from = &runtime::NewComponent<TPanel>(form);
    from->SetParent(&form);
    from->SetBounds(0, 0, 200, 100);
    auto* to = &runtime::NewComponent<TPanel>(form);
    to->SetParent(&form);
    to->SetBounds(0, 120, 200, 100);
    auto* combo = &runtime::NewComponent<TComboBox>(form);
    combo->SetParent(from);
    combo->SetBounds(10, 10, 150, 24);
    // The combo box's window exists and is shown before it is moved.
    form.Show();
    testing::Pump();
    combo->Items()->Add("alpha");
    combo->Items()->Add("beta");
    combo->Items()->Add("gamma");
    // The selection and the items live in the window, which is what the move must keep.
    combo->SetItemIndex(1);
    // Kept so that later checks can compare the window handle, not just the control.
    HWND window = combo->Handle();
    // A drop-down combo box is the default style, and it has an edit window inside it.
    HWND edit = GetWindow(window, GW_CHILD);
    ASSERT_NE(edit, nullptr) << "a drop-down combo box has an edit inside";

    // The window is reparented, not made again, so its handle, its edit, its items and its
    // selection stay the same.
    combo->ReparentKeepingHandle(to);
    EXPECT_EQ(combo->Handle(), window);
    EXPECT_EQ(GetParent(window), to->Handle());
    EXPECT_EQ(GetWindow(window, GW_CHILD), edit);
    // The window itself still holds all three items and the selection made before the move.
    EXPECT_EQ(SendMessageW(window, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(window, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(combo->Parent(), to);
    // The control lists are updated as well: from has no control left, and the tab order moved
    // with the combo box.
    EXPECT_EQ(from->ControlCount(), 0);
    EXPECT_EQ(to->TabList(), std::vector<TWinControl*>{combo});
    EXPECT_TRUE(from->TabList().empty());
    // The control still answers its window.
    combo->SetItemIndex(2);
    EXPECT_EQ(SendMessageW(window, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(combo->Text(), "gamma");

    // A container moves whole: the windows inside it stay too.
    HWND toWindow = to->Handle();
    // Moving the panel back into from also takes the combo box inside it along, without making any
    // window again.
    to->ReparentKeepingHandle(from);
    EXPECT_EQ(to->Handle(), toWindow);
    EXPECT_EQ(combo->Handle(), window);
    EXPECT_EQ(GetParent(toWindow), from->Handle());
    EXPECT_EQ(combo->ItemIndex(), 2);

    // to is now inside from, so putting from inside to would make it its own ancestor. That
    // throws.
    EXPECT_THROW(from->ReparentKeepingHandle(to), runtime::EInvalidOperation)
        << "a control never goes inside itself";
    // The failed move leaves from where it was.
    EXPECT_EQ(from->Parent(), &form);
    // Going to no parent lets the window go as SetParent does.
    combo->ReparentKeepingHandle(nullptr);
    // Reparenting to nullptr destroys the window, the same way SetParent(nullptr) would.
    EXPECT_FALSE(combo->HandleAllocated());
    EXPECT_FALSE(IsWindow(window));
    // Deleting the combo box directly also removes it from the form that owns it.
    delete combo;
}

TEST_F(GuiCore, ClicksKeysWheelAndFocusReachTheirControls) {
    // The form from the layout, with its key preview, its default and cancel buttons, and its key
    // filter.
    TTestForm& form = NewForm<TTestForm>(*Application);
    std::unique_ptr<TTestForm> owner(&form);
    form.Show();
    // Waits for the focus to settle, since showing the form sets the focus asynchronously.
    ASSERT_TRUE(testing::PumpUntil([&] { return form.NameEdit->Focused(); }))
        << "the first control takes the focus";
    // Cleared so that only the clicks below appear in the log.
    form.Log.Entries.clear();

    // A click elsewhere tells the focused control to leave any mode it is in.
    TWndMethod editProc = form.NameEdit->WindowProc();
    // Logs CM_CANCELMODE, which the test expects as the first entry, ahead of the OK button's
    // "ok".
    form.NameEdit->SetWindowProc([&form, editProc](TMessage& msg) {
        if (msg.Msg == CM_CANCELMODE) form.Log.Add("cancel mode");
        editProc(msg);
    });
    // Clicking elsewhere tells the focused edit to leave any mode before the click is handled.
    testing::Click(*form.OkButton);
    // Restored at once, so the later clicks add no "cancel mode" entries.
    form.NameEdit->SetWindowProc(editProc);
    testing::Click(*form.ActiveCheck);
    // The link label has no window of its own, so the group box's window has to deliver this click
    // to it.
    testing::Click(*form.ModeLink);  // a windowless control inside a group box
    // A click at (10, 20) in the list box is expected to choose item 1.
    testing::Click(*form.Keywords, TPoint{10, 20});
    EXPECT_EQ(form.Log.Joined(), "cancel mode; ok; active off; link; keyword 1");
    EXPECT_FALSE(form.ActiveCheck->Checked());

    form.Log.Entries.clear();
    // The last click went to the list box, and clicking also moved the focus there.
    EXPECT_EQ(testing::FocusedControl(), form.Keywords) << "a click focuses";
    form.NameEdit->SetFocus();
    // Tab moves on in the layout's tab order, from NameEdit to PortEdit.
    testing::PressKey(VK_TAB);
    EXPECT_EQ(testing::FocusedControl(), form.PortEdit);
    // The key filter drops each letter, so "8a0x8" becomes "808".
    testing::TypeText(u"8a0x8");
    EXPECT_EQ(form.PortEdit->Text(), "808") << "the key filter drops letters";
    // Shift+Tab goes back one step in the same order.
    testing::PressKey(VK_TAB, {runtime::ssShift});
    EXPECT_EQ(testing::FocusedControl(), form.NameEdit);
    // Selecting all the text first makes the typing replace it.
    form.NameEdit->SelectAll();
    testing::TypeText(u"ab");
    EXPECT_EQ(form.NameEdit->Text(), "ab");
    // OnChange fires with the text as it is after each change. "change ab" shows the second
    // keystroke.
    EXPECT_TRUE(form.Log.Contains("change ab"));

    form.Log.Entries.clear();
    // KeyPreview lets the form see F5 first and swallow it.
    testing::PressKey(VK_F5);
    EXPECT_EQ(form.Log.Joined(), "preview F5") << "the form sees keys first";
    // No control uses Enter, so it clicks the default OK button, and "ok" follows the earlier
    // entry.
    testing::PressKey(VK_RETURN);
    EXPECT_EQ(form.Log.Joined(), "preview F5; ok") << "Enter clicks the default button";
    // Escape clicks the cancel button. Contains is used so that any earlier entries do not matter.
    testing::PressKey(VK_ESCAPE);
    EXPECT_TRUE(form.Log.Contains("cancel")) << "Escape clicks the cancel button";

    form.Log.Entries.clear();
    // The edit does not use the wheel, so the turn is passed up to the form's handler.
    testing::Wheel(*form.NameEdit, -WHEEL_DELTA);
    EXPECT_EQ(form.Log.Joined(), "wheel -120") << "an unused wheel turn goes up to the form";

    // Alt+N: the label's accelerator focuses its control.
    form.OkButton->SetFocus();
    // Waits until OK has the focus, so Alt+N starts from a control other than NameEdit.
    testing::PumpUntil([&] { return form.OkButton->Focused(); });
    // Alt+N is the name label's accelerator, which passes the focus to the label's FocusControl.
    testing::PressKey('N', {runtime::ssAlt});
    EXPECT_EQ(testing::FocusedControl(), form.NameEdit);
}

// ---- modal loops ---------------------------------------------------------------------------

// Runs `work` on the main thread from a worker, through the main-thread
// call queue, once the modal loop runs.
void QueueFromWorker(std::function<void()> work) {
    // The worker thread only queues the work and ends. The work runs later on the main thread,
    // when the call queue is drained inside the modal loop started right after. Detaching means
    // the test never waits for the worker.
    std::thread([work = std::move(work)] { runtime::Queue(work); }).detach();
}

// Posts a key press to whichever window has the focus, so whichever message loop runs next handles
// it.
void PostKey(uint16_t key) {
    HWND focus = GetFocus();
    // An lParam of 1 is a repeat count of 1 for the key going down.
    PostMessageW(focus, WM_KEYDOWN, key, 1);
    // Bits 30 and 31 mark the key as previously down and now released, as key-up messages carry.
    // The low 1 is the repeat count.
    PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
}

TEST_F(GuiCore, ModalLoopEndsWithDefaultAndCancelButtons) {
    // The dialog is reused for every row. Each ShowModal starts a fresh loop on the same form.
    TTestDialog& dialog = NewForm<TTestDialog>(*Application);
    std::unique_ptr<TTestDialog> owner(&dialog);

    // Each row has a label for the trace, an action queued into the loop, and the modal result it
    // should end with.
    struct Row {
        const char* what;
        std::function<void()> act;
        TModalResult expected;
    };
    const Row rows[] = {
        {"Enter", [] { PostKey(VK_RETURN); }, mrOk},
        {"Escape", [] { PostKey(VK_ESCAPE); }, mrCancel},
        {"click No", [&] { PostMessageW(dialog.NoButton->Handle(), BM_CLICK, 0, 0); }, mrCancel},
        {"Close", [&] { dialog.Close(); }, mrCancel},
        {"typing then Alt+Y",
         [&] {
             // Gives Answer the focus, so the posted characters go to its window.
             dialog.Answer->SetFocus();
             // Types "h" into Answer. The check after the loop expects that text.
             PostMessageW(GetFocus(), WM_CHAR, 'h', 1);
             // Bit 29 of lParam marks Alt as held, which makes this Alt+Y. The row expects mrOk.
             PostMessageW(GetFocus(), WM_SYSCHAR, 'y', 1 << 29);
         },
         mrOk},
    };
    // Each row's action is queued before ShowModal, so it runs only once the loop is running.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QueueFromWorker(row.act);
        // The loop ends with the result of the row's key, click or close.
        EXPECT_EQ(dialog.ShowModal(), row.expected);
        // After every loop the dialog is hidden again and no longer modal.
        EXPECT_FALSE(dialog.Visible());
        EXPECT_FALSE(dialog.Modal());
    }
    // Only the last row typed into Answer.
    EXPECT_EQ(dialog.Answer->Text(), "h");
    EXPECT_THROW(
        {
            dialog.Show();
            dialog.ShowModal();
        },
        runtime::EInvalidOperation);
    // Show above left the dialog visible, and the failed ShowModal did not hide it.
    dialog.Hide();
}

TEST_F(GuiCore, CloseQueryCanRefuseToEndAModalLoop) {
    TTestDialog& dialog = NewForm<TTestDialog>(*Application);
    std::unique_ptr<TTestDialog> owner(&dialog);
    // The first close query is refused.
    dialog.AllowClose = false;
    // The refusal keeps the loop going; the next try is let through.
    dialog.OnRefused = [&] {
        // Lets the next query through.
        dialog.AllowClose = true;
        // Posted from inside the refused query, so it is handled by the same modal loop.
        PostKey(VK_RETURN);
    };
    // Escape causes the first query, which is refused. OnRefused then posts Enter, whose query is
    // allowed, and the loop ends with mrOk.
    QueueFromWorker([] { PostKey(VK_ESCAPE); });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    // One refused query plus one allowed query.
    EXPECT_EQ(dialog.CloseQueries, 2);
}

TEST_F(GuiCore, MainThreadQueueIsDrainedInsideModalLoops) {
    TTestDialog& dialog = NewForm<TTestDialog>(*Application);
    std::unique_ptr<TTestDialog> owner(&dialog);
    // Atomic because it is written on the worker and read on the main thread.
    std::atomic<int> done{0};
    // The worker starts before ShowModal. Its Synchronize waits until the loop running on the main
    // thread has run the call.
    std::thread worker([&] {
        // Waits until the main thread, busy in the modal loop, has run it.
        runtime::Synchronize([&] { dialog.Answer->SetText("from worker"); });
        // Set only after Synchronize has returned, so the text was already in Answer.
        done = 1;
        // Queue does not wait for the call. Setting the modal result ends the loop.
        runtime::Queue([&] { dialog.SetModalResult(mrOk); });
    });
    // Returns only once the queued call has set mrOk.
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    // Joined before its captured locals go out of scope.
    worker.join();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(dialog.Answer->Text(), "from worker");
}

// ---- errors --------------------------------------------------------------------------------

TEST_F(GuiCore, AnExceptionInAClickHandlerIsReportedAndTheLoopGoesOn) {
    // The fake desktop records message boxes instead of showing them.
    testing::TFakeDesktop desktop;
    // The override holds for its scope, so the form's error boxes reach the fake desktop.
    TDesktopOverride services(desktop);
    TTestForm& form = NewForm<TTestForm>(*Application);
    std::unique_ptr<TTestForm> owner(&form);
    form.Show();
    testing::Pump();

    // The next click on OK throws EConvertError from the handler.
    form.ThrowOnOk = true;
    testing::Click(*form.OkButton);
    // The exception was caught in the message loop and reported as exactly one message box.
    ASSERT_EQ(desktop.MessageBoxes.size(), 1u);
    EXPECT_EQ(desktop.MessageBoxes[0].text, u"Port must be a number.");
    // The report uses the stop icon.
    EXPECT_NE(desktop.MessageBoxes[0].flags & MB_ICONSTOP, 0u);

    // The loop goes on: the next click is handled as usual.
    form.ThrowOnOk = false;
    // The loop still works after the error, so a normal click is handled.
    testing::Click(*form.CancelButton);
    EXPECT_TRUE(form.Log.Contains("cancel"));

    // The program's handler (the exception reporter) takes errors over; the
    // silent abort never reaches it.
    std::vector<std::string> reported;
    // With OnException set, errors that reach the loop go to this handler instead of a message
    // box.
    Application->OnException = [&](TObject* sender, std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const runtime::Exception& e) {
            // Names the exception's class and the sender's component name.
            reported.push_back(std::string(e.ClassName()) + " from " +
                               dynamic_cast<runtime::TComponent*>(sender)->Name());
        }
    };
    // The first click raises EConvertError.
    form.ThrowOnOk = true;
    testing::Click(*form.OkButton);
    // EAbort is the silent exception, so it neither reaches OnException nor shows a box.
    form.OkButton->OnClick = [](TObject*) { throw runtime::EAbort("silent"); };
    testing::Click(*form.OkButton);
    // Cleared so later tests get message boxes again.
    Application->OnException = nullptr;
    // The sender is the control whose window message it was (the form's
    // command reflected to the button).
    EXPECT_EQ(reported, (std::vector<std::string>{"EConvertError from TestForm"}));
    // No new box appeared: the handler took the EConvertError and the EAbort was silent.
    EXPECT_EQ(desktop.MessageBoxes.size(), 1u);
}

// ---- the application's window, its hooks and events --------------------------------------

TEST_F(GuiCore, HooksOnTheApplicationWindowSeeWhatNoFormTook) {
    // The form has a default button, so Enter reaches no hook later in the test.
    TTestForm& form = NewForm<TTestForm>(*Application);
    std::unique_ptr<TTestForm> owner(&form);
    form.Show();
    // Hooks see only what the focused form did not take, so the focus must be inside the form
    // first.
    ASSERT_TRUE(testing::PumpUntil([&] { return form.NameEdit->Focused(); }));

    std::vector<std::string> seen;
    // The first hook takes itself off at its first message; the others still see it.
    int first = 0;
    // Removing itself from inside its own call must not keep the other hook from seeing the same
    // message. Returning false leaves that message unhandled.
    first = Application->HookMainWindow([&](TMessage&) {
        seen.push_back("once");
        Application->UnhookMainWindow(first);
        return false;
    });
    // Handles three kinds of message, and returns false for everything else, so other hooks and
    // default handling still see them.
    const int id = Application->HookMainWindow([&](TMessage& msg) {
        switch (msg.Msg) {
            // Only F7 is taken. Other key-downs stay unhandled.
            case CM_APPKEYDOWN:
                if (msg.WParam != VK_F7) return false;
                seen.push_back("key F7");
                break;
            // LParam carries the character of the menu key: 122 for the "z" of Alt+Z, and 121 for
            // "y".
            case CM_APPSYSCOMMAND:
                seen.push_back("menu key " + std::to_string(msg.LParam));
                break;
            // LParam holds the action being executed. Only a hint action with a non-empty hint is
            // recorded.
            case CM_ACTIONEXECUTE:
                if (auto* hint =
                        dynamic_cast<THintAction*>(reinterpret_cast<TBasicAction*>(msg.LParam));
                    hint != nullptr && !hint->Hint().empty())
                    seen.push_back("hint " + hint->Hint());
                break;
            default:
                return false;
        }
        // A result of 1 and a return of true mark the message as handled by this hook.
        msg.Result = 1;
        return true;
    });
    // No form uses F7, so it reaches the hooks as CM_APPKEYDOWN.
    testing::PressKey(VK_F7);
    // Alt+Z matches no accelerator, so it becomes the menu key.
    testing::PressKey('Z', {runtime::ssAlt});   // no accelerator: the menu key
    // Nothing handles OnHint, so the hint action's execution reaches the hooks.
    Application->SetHint("Saves the project");  // nobody listens to OnHint
    EXPECT_EQ(seen, (std::vector<std::string>{"once", "key F7", "menu key 122",
                                              "hint Saves the project"}));
    // Cleared so the hint does not carry over into later tests.
    Application->SetHint("");

    // Alt+letter in a window the library did not make gets there as well
    // (the system would send its menu key to that window alone).
    TWindowHandle foreign(CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 60, 20,
                                          form.Handle(), nullptr, nullptr, nullptr));
    // The window belongs to no control of the library. TWindowHandle destroys it when reset.
    ASSERT_TRUE(foreign);
    seen.clear();
    // Bit 29 of lParam marks Alt as held, so this is Alt+Y sent only to the foreign edit.
    PostMessageW(foreign.Get(), WM_SYSCHAR, 'y', 1 << 29);
    testing::Pump();
    // The "once" hook has already removed itself, so only the menu key is recorded.
    EXPECT_EQ(seen, (std::vector<std::string>{"menu key 121"}));
    // Destroys the foreign window before the form is freed.
    foreign.Reset();

    // A key the form uses never gets there; unhooked, nothing does.
    seen.clear();
    form.Log.Entries.clear();
    // Enter is taken by the form's default button, so the hooks see nothing.
    testing::PressKey(VK_RETURN);
    EXPECT_EQ(form.Log.Joined(), "ok");
    // With the last hook removed, F7 reaches nobody.
    Application->UnhookMainWindow(id);
    testing::PressKey(VK_F7);
    EXPECT_TRUE(seen.empty());

    // A key no form took is the main form's shortcut while that is enabled.
    TTestDialog& main = NewForm<TTestDialog>(*Application);
    // Freed at the end of the test, after SetMainForm(nullptr) has cleared the application's
    // reference to it.
    std::unique_ptr<TTestDialog> mainOwner(&main);
    main.Show();
    // A key no form took is offered to the main form's OnShortCut.
    Application->SetMainForm(&main);
    int shortcuts = 0;
    main.OnShortCut = [&](uint16_t& key, bool& handled) {
        // Only Ctrl+K is taken, and the key arrives combined with scCtrl.
        handled = key == (scCtrl | 'K');
        if (handled) ++shortcuts;
    };
    // The focus is in the other form, so the main form sees the key only as a shortcut no form
    // took.
    form.NameEdit->SetFocus();
    testing::PumpUntil([&] { return form.NameEdit->Focused(); });
    // Ctrl+K taken once, through the main form.
    testing::PressKey('K', {runtime::ssCtrl});
    EXPECT_EQ(shortcuts, 1);
    // A disabled main form, as during a modal loop, gets no shortcuts.
    EnableWindow(main.Handle(), FALSE);
    testing::PressKey('K', {runtime::ssCtrl});
    EXPECT_EQ(shortcuts, 1) << "not while a modal loop keeps the main form waiting";
    // Enabled again before it stops being the main form.
    EnableWindow(main.Handle(), TRUE);
    // Cleared so later tests start without a main form.
    Application->SetMainForm(nullptr);
}

TEST_F(GuiCore, ApplicationEventsShareIdleMessagesHintsShortcutsAndErrors) {
    testing::TFakeDesktop desktop;
    TDesktopOverride services(desktop);
    // A form on the stack owns both TApplicationEvents, so they are freed with it unless deleted
    // first.
    TForm holder(nullptr);
    auto* older = new TApplicationEvents(&holder);
    auto* newer = new TApplicationEvents(&holder);
    std::vector<std::string> log;
    // The sender is expected to be Application. Setting done to false is allowed.
    older->OnIdle = [&](TObject* sender, bool& done) {
        log.push_back(sender == Application ? "older idle" : "older idle?");
        done = false;
    };
    // Created later, so it runs first.
    newer->OnIdle = [&](TObject*, bool&) { log.push_back("newer idle"); };
    // One idle round calls both handlers, newest first.
    Application->ProcessIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"newer idle", "older idle"})) << "the newest first";
    log.clear();
    // This time the newer handler stops the dispatch, so the older one is not called.
    newer->OnIdle = [&](TObject*, bool&) {
        log.push_back("newer idle");
        // CancelDispatch stops the current event from reaching any older TApplicationEvents.
        newer->CancelDispatch();
    };
    Application->ProcessIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"newer idle"}));

    // Messages before they are dispatched; Handled keeps one from its window.
    constexpr UINT WM_PING = WM_APP + 9;
    bool reachedWindow = false;
    // Calling holder.WndProc directly keeps the form's own handling after the check.
    holder.SetWindowProc([&](TMessage& msg) {
        if (msg.Msg == WM_PING) reachedWindow = true;
        holder.WndProc(msg);
    });
    // Sees messages before they are dispatched. Setting handled keeps WM_PING from ever reaching
    // the window.
    older->OnMessage = [&](MSG& msg, bool& handled) {
        if (msg.message != WM_PING) return;
        log.push_back("older message");
        handled = true;
    };
    log.clear();
    // Posted, so it goes through the loop's pre-dispatch step.
    PostMessageW(holder.Handle(), WM_PING, 0, 0);
    testing::Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"older message"}));
    EXPECT_FALSE(reachedWindow);
    // Cleared, so later WM_PING messages reach the window again.
    older->OnMessage = nullptr;

    // Hints and shortcuts.
    newer->OnHint = [&](TObject*) { log.push_back("hint " + Application->Hint()); };
    // Only F9 is taken as a shortcut.
    newer->OnShortCut = [&](uint16_t& key, bool& handled) { handled = key == VK_F9; };
    log.clear();
    Application->SetHint("Long hint");
    Application->SetHint("");
    // Two hint changes give two entries, the second with an empty hint.
    EXPECT_EQ(log, (std::vector<std::string>{"hint Long hint", "hint "}));
    EXPECT_TRUE(Application->IsShortCut(VK_F9));
    EXPECT_FALSE(Application->IsShortCut(VK_F8));

    // An error that escapes a message goes to them instead of a message box.
    std::string reported;
    // Takes the error instead of the default message box.
    older->OnException = [&](TObject*, std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const runtime::Exception& e) {
            reported = e.Message();
        }
    };
    // Throws from inside the window's handling, so the exception escapes the message.
    holder.SetWindowProc([&](TMessage& msg) {
        if (msg.Msg == WM_PING) throw runtime::EConvertError("bad value");
        holder.WndProc(msg);
    });
    PostMessageW(holder.Handle(), WM_PING, 0, 0);
    testing::Pump();
    // The message of the caught exception reached the older handler.
    EXPECT_EQ(reported, "bad value");
    // No box was shown, since OnException took the error.
    EXPECT_TRUE(desktop.MessageBoxes.empty());

    // Gone, they see nothing more.
    delete newer;
    // Deleting both TApplicationEvents removes them from every event.
    delete older;
    // Replaced so the throwing procedure is gone before later messages reach the form.
    holder.SetWindowProc([&holder](TMessage& msg) { holder.WndProc(msg); });
    log.clear();
    Application->ProcessIdle();
    EXPECT_FALSE(Application->IsShortCut(VK_F9));
    // Neither idle nor shortcut reached a deleted object.
    EXPECT_TRUE(log.empty());
}

TEST_F(GuiCore, TheCurrentDialogWindowGetsItsDialogKeys) {
    // A modeless dialog window of the system's kind with two edits.
    WNDCLASSW wc{};
    // The system's dialog procedure, which needs DLGWINDOWEXTRA bytes of extra window memory.
    wc.lpfnWndProc = DefDlgProcW;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SerplowTestDialogWindow";
    // The class is registered once for the process and used only by this window.
    RegisterClassW(&wc);
    const TWindowHandle owned(CreateWindowExW(0, wc.lpszClassName, L"Dialog", WS_POPUP | WS_VISIBLE,
                                              0, 0, 200, 100, nullptr, nullptr, wc.hInstance,
                                              nullptr));
    // The window has a system-dialog class, but the library knows nothing of it until
    // SetDialogHandle.
    ASSERT_TRUE(owned);
    HWND dialog = owned.Get();
    // Both edits have WS_TABSTOP, so dialog navigation can move between them.
    HWND first = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 90, 20,
                                 dialog, nullptr, wc.hInstance, nullptr);
    HWND second = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 100, 0, 90,
                                  20, dialog, nullptr, wc.hInstance, nullptr);
    // Posts Tab down and up to the focused window and pumps, so the application's loop handles the
    // key.
    auto tab = [] {
        HWND focus = GetFocus();
        PostMessageW(focus, WM_KEYDOWN, VK_TAB, 1);
        PostMessageW(focus, WM_KEYUP, VK_TAB, 0xC0000001);
        testing::Pump();
    };
    SetForegroundWindow(dialog);
    SetFocus(first);
    tab();
    // Without a dialog handle set, the Tab goes to the edit as a plain key, and the focus stays
    // where it is.
    EXPECT_EQ(GetFocus(), first) << "an edit takes no Tab by itself";
    // With this window set as the dialog handle, the same Tab moves the focus to the next tab
    // stop.
    Application->SetDialogHandle(dialog);
    tab();
    EXPECT_EQ(GetFocus(), second);
    // Cleared before the window is destroyed at the end of the scope.
    Application->SetDialogHandle(nullptr);
}

TEST_F(GuiCore, AUtilityWindowHandsItsMessagesToItsHandler) {
    constexpr UINT WM_WORK = WM_APP + 11;
    std::vector<WPARAM> seen;
    // Declared before it is filled, so the handler can reset it from inside.
    std::unique_ptr<TUtilityWindow> window;
    window = std::make_unique<TUtilityWindow>([&](TMessage& msg) {
        // Returning false hands the message to the default handling.
        if (msg.Msg != WM_WORK) return false;
        seen.push_back(msg.WParam);
        msg.Result = 5;
        // Result is set first, but the throw means the message is reported as an error.
        if (msg.WParam == 2) throw runtime::EConvertError("in a utility window");
        // Frees the window and its handler during the handler's own call. No later message is
        // handled.
        if (msg.WParam == 3) window.reset();  // freed inside its own handler
        return true;
    });
    HWND handle = window->Handle();
    // SendMessageW returns the Result the handler set.
    EXPECT_EQ(SendMessageW(handle, WM_WORK, 1, 0), 5);
    // WM_GETTEXTLENGTH has no handler, so the default handling answers 0 for a window with no
    // text.
    EXPECT_EQ(GetWindowTextLengthW(handle), 0) << "other messages get the default handling";

    std::string reported;
    // Catches the exception thrown for WParam 2.
    Application->OnException = [&](TObject*, std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const runtime::Exception& e) {
            reported = e.Message();
        }
    };
    // All three are posted before pumping. The third never arrives, because the window is gone by
    // then.
    PostMessageW(handle, WM_WORK, 2, 0);
    PostMessageW(handle, WM_WORK, 3, 0);
    PostMessageW(handle, WM_WORK, 4, 0);
    testing::Pump();
    Application->OnException = nullptr;
    EXPECT_EQ(reported, "in a utility window");
    // 4 is missing because the window was destroyed while handling 3.
    EXPECT_EQ(seen, (std::vector<WPARAM>{1, 2, 3}));
    EXPECT_FALSE(window);
    // Freeing the object destroyed its window as well.
    EXPECT_FALSE(IsWindow(handle));
}

TEST_F(GuiCore, ControlsAreFoundUnderAScreenPointAndActionsUpdateWhenIdle) {
    TTestForm& form = NewForm<TTestForm>(*Application);
    std::unique_ptr<TTestForm> owner(&form);
    form.Show();
    testing::Pump();
    // The centre of a control in screen coordinates, e.g. a 100x20 control gives client (50, 10).
    auto middle = [](const TControl& c) {
        return c.ClientToScreen({c.Width() / 2, c.Height() / 2});
    };
    // A windowed control, a windowless one and one inside a group box are each found by their
    // centres.
    EXPECT_EQ(FindControlAtPoint(middle(*form.NameEdit)), form.NameEdit);
    EXPECT_EQ(FindControlAtPoint(middle(*form.ModeLink)), form.ModeLink) << "a windowless one";
    EXPECT_EQ(FindControlAtPoint(middle(*form.FastRadio)), form.FastRadio);
    form.OkButton->SetEnabled(false);
    form.ModeLink->SetEnabled(false);
    // A disabled control is passed over, so its parent is found instead.
    EXPECT_EQ(FindControlAtPoint(middle(*form.OkButton)), &form) << "a disabled one is passed over";
    // The second argument set to true also finds disabled controls.
    EXPECT_EQ(FindControlAtPoint(middle(*form.OkButton), true), form.OkButton);
    // The disabled windowless link is passed over in favour of its group box.
    EXPECT_EQ(FindControlAtPoint(middle(*form.ModeLink)), form.Options);
    EXPECT_EQ(FindControlAtPoint(middle(*form.ModeLink), true), form.ModeLink);
    // No control covers a point that far off the screen.
    EXPECT_EQ(FindControlAtPoint({-30000, -30000}), nullptr);

    // An action of no action list is updated through the control showing it.
    TAction action(nullptr);
    // The caption is given to the button when the action is set.
    action.SetCaption("Go");
    int updates = 0;
    // Each update disables the action, and the linked button follows it.
    action.OnUpdate = [&](TObject*) {
        ++updates;
        action.SetEnabled(false);
    };
    // The action belongs to no action list, yet idle time updates it through this button.
    form.CancelButton->SetAction(&action);
    // Waits for idle time to have run OnUpdate.
    EXPECT_TRUE(testing::PumpUntil([&] { return !form.CancelButton->Enabled(); }));
    EXPECT_GT(updates, 0);
    // Unlinked before the action goes out of scope.
    form.CancelButton->SetAction(nullptr);
}

// ---- lifetimes -----------------------------------------------------------------------------

TEST_F(GuiCore, AControlFreedInItsOwnHandlerIsSafe) {
    // The unique_ptr frees the form after its OK and Cancel buttons are gone.
    TTestForm& form = NewForm<TTestForm>(*Application);
    std::unique_ptr<TTestForm> owner(&form);
    form.Show();
    testing::Pump();

    // Deleted at once, inside its own click.
    form.OkButton->OnClick = [&form](TObject* sender) { delete static_cast<TButton*>(sender); };
    // The click handler deletes its own sender, and the click must still end without touching it.
    testing::Click(*form.OkButton);
    // The form no longer lists a component by that name.
    EXPECT_EQ(form.FindComponent("OkButton"), nullptr);
    // Released: it goes once the click is done.
    form.CancelButton->OnClick = [](TObject* sender) { static_cast<TButton*>(sender)->Release(); };
    // Release defers the delete until after the click.
    testing::Click(*form.CancelButton);
    // Waits for the deferred delete.
    EXPECT_TRUE(testing::PumpUntil([&] { return form.FindComponent("CancelButton") == nullptr; }));
    // A component reference to a freed component is cleared.
    auto* popupOwner = new TPopupMenu(&form);
    form.NameEdit->SetPopupMenu(popupOwner);
    // Deleting the menu clears the edit's reference to it.
    delete popupOwner;
    EXPECT_EQ(form.NameEdit->PopupMenu(), nullptr);
    // The form still handles clicks after all three frees.
    testing::Click(*form.ActiveCheck);
    EXPECT_TRUE(form.Log.Contains("active off"));
}

TEST_F(GuiCore, FormEventsFireAndOnDestroySeesTheWholeForm) {
    // Declared before the dialog, so it outlives the dialog's last "destroy" entry.
    TEventLog events;
    // No unique_ptr, since caFree frees this dialog.
    TTestDialog& dialog = NewForm<TTestDialog>(*Application);
    dialog.Events = &events;
    dialog.Show();
    testing::Pump();
    // Showing the form fires only OnShow.
    EXPECT_EQ(events.Joined(), "show");
    events.Entries.clear();
    // Resizing fires OnResize and hiding fires OnHide.
    dialog.SetClientSize(320, 140);
    testing::Pump();
    dialog.Hide();
    EXPECT_EQ(events.Joined(), "resize; hide");

    // OnClose asking for caFree: the form goes once the close is done, and
    // its OnDestroy runs before any of its destructors does.
    events.Entries.clear();
    // The form count drops by one once the dialog is freed.
    const int forms = Screen->FormCount();
    // OnClose hands back caFree.
    dialog.CloseAction = runtime::caFree;
    dialog.Show();
    // Close logs "close", and the free follows once the close is done.
    dialog.Close();
    // The form is gone once the count has dropped.
    EXPECT_TRUE(testing::PumpUntil([&] { return Screen->FormCount() == forms - 1; }));
    // OnDestroy still sees the whole form and its Answer child.
    EXPECT_EQ(events.Joined(), "show; close; destroy whole Answer");

    // The same when it is deleted, and when its owner goes.
    events.Entries.clear();
    TTestDialog& deleted = NewForm<TTestDialog>(*Application);
    deleted.Events = &events;
    // Deleting the form directly also runs OnDestroy first.
    delete &deleted;
    // A form with no owner, which owns the new dialog.
    auto* owner = new TForm(nullptr);
    // This dialog is owned by the form, not by Application.
    NewForm<TTestDialog>(*owner).Events = &events;
    // Freeing the owner frees the dialog, which logs the second entry.
    delete owner;
    EXPECT_EQ(events.Joined(), "destroy whole Answer; destroy whole Answer");
}

TEST_F(GuiCore, AFormFreedDuringItsModalLoopEndsTheLoop) {
    // Shown before the modal loop, so it can be disabled while the loop runs.
    TTestForm& other = NewForm<TTestForm>(*Application);
    std::unique_ptr<TTestForm> otherOwner(&other);
    other.Show();
    testing::Pump();

    TEventLog events;
    // No unique_ptr, since the queued work deletes the dialog.
    TTestDialog& dialog = NewForm<TTestDialog>(*Application);
    dialog.Events = &events;
    bool otherWasDisabled = false;
    // Runs inside the modal loop: it records whether the other form was disabled and then deletes
    // the dialog.
    QueueFromWorker([&] {
        otherWasDisabled = !IsWindowEnabled(other.Handle());
        delete &dialog;
    });
    // The loop ends with mrCancel once its form is gone.
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_TRUE(otherWasDisabled) << "the program's other windows wait while the loop runs";
    EXPECT_TRUE(IsWindowEnabled(other.Handle())) << "and take input again after it";
    // Back to level 0, with no modal loop still counted.
    EXPECT_EQ(Application->ModalLevel(), 0);
    // The deleted dialog's OnDestroy still saw the whole form.
    EXPECT_TRUE(events.Contains("destroy whole Answer"));

    // The program goes on: the next modal loop runs as usual.
    TTestDialog& next = NewForm<TTestDialog>(*Application);
    std::unique_ptr<TTestDialog> nextOwner(&next);
    // Enter clicks the next dialog's default button.
    QueueFromWorker([] { PostKey(VK_RETURN); });
    EXPECT_EQ(next.ShowModal(), mrOk);
}

TEST_F(GuiCore, BorderStyleIconsPositionAndWindowStateReachTheWindow) {
    // The style bits a row requires, the style bits it forbids, and the extended bits it requires.
    struct Row {
        TFormBorderStyle style;
        DWORD has;
        DWORD lacks;
        DWORD exHas;
    };
    const Row rows[] = {
        {bsNone, WS_POPUP, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, 0},
        {bsSingle, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_THICKFRAME, 0},
        {bsSizeable, WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_POPUP, 0},
        {bsDialog, WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_THICKFRAME | WS_MINIMIZEBOX,
         WS_EX_DLGMODALFRAME},
        {bsToolWindow, WS_CAPTION, WS_THICKFRAME, WS_EX_TOOLWINDOW},
        {bsSizeToolWin, WS_CAPTION | WS_THICKFRAME, 0, WS_EX_TOOLWINDOW},
    };
    // A form on the stack, shown once and then restyled row by row.
    TForm form(nullptr);
    form.SetBounds(40, 40, 300, 200);
    form.Show();
    for (const Row& row : rows) {
        // The trace names the border style by its value.
        SCOPED_TRACE(static_cast<int>(row.style));
        // Changing the border style puts the form in a new window that keeps it shown.
        form.SetBorderStyle(row.style);
        const auto style = static_cast<DWORD>(GetWindowLongW(form.Handle(), GWL_STYLE));
        const auto ex = static_cast<DWORD>(GetWindowLongW(form.Handle(), GWL_EXSTYLE));
        // Every bit in has must be set.
        EXPECT_EQ(style & row.has, row.has);
        // Every bit in lacks must be clear.
        EXPECT_EQ(style & row.lacks, 0u);
        EXPECT_EQ(ex & row.exHas, row.exHas);
        EXPECT_TRUE(IsWindowVisible(form.Handle())) << "shown still, in its new window";
    }
    form.SetBorderStyle(bsSingle);
    // Without biMaximize, the maximize box is dropped.
    form.SetBorderIcons({biSystemMenu, biMinimize});
    const auto style = static_cast<DWORD>(GetWindowLongW(form.Handle(), GWL_STYLE));
    EXPECT_NE(style & WS_MINIMIZEBOX, 0u);
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0u);

    // The window state, set by the program and changed by the user.
    form.SetBorderStyle(bsSizeable);
    // bsSizeable with all three icons, so the window can be maximized.
    form.SetBorderIcons({biSystemMenu, biMinimize, biMaximize});
    // The form is shown, so the window is maximized at once.
    form.SetWindowState(wsMaximized);
    testing::Pump();
    EXPECT_TRUE(IsZoomed(form.Handle()));
    // Restored by the system, as a user would. The property must follow.
    ShowWindow(form.Handle(), SW_RESTORE);
    testing::Pump();
    EXPECT_EQ(form.WindowState(), wsNormal);
    // Minimized the same way, so WindowState reads wsMinimized.
    ShowWindow(form.Handle(), SW_MINIMIZE);
    testing::Pump();
    EXPECT_EQ(form.WindowState(), wsMinimized);
    // Set by the program, so the window leaves its minimized state.
    form.SetWindowState(wsNormal);
    testing::Pump();
    EXPECT_FALSE(IsIconic(form.Handle()));
    TForm big(nullptr);
    big.SetBounds(10, 10, 200, 100);
    // Set before showing, so the form shows maximized from the start.
    big.SetWindowState(wsMaximized);
    big.Show();
    testing::Pump();
    EXPECT_TRUE(IsZoomed(big.Handle())) << "shown maximized from the start";

    // Positions chosen when a form first shows.
    TTestDialog& centred = NewForm<TTestDialog>(*Application);  // poScreenCenter
    std::unique_ptr<TTestDialog> centredOwner(&centred);
    centred.Show();
    testing::Pump();
    // The form is expected to be centred on the work area within 1 pixel, because halving sizes
    // drops remainders.
    const TRect work = Screen->WorkAreaRect();
    EXPECT_NEAR(centred.Left() + centred.Width() / 2, work.Left + work.Width() / 2, 1);
    EXPECT_NEAR(centred.Top() + centred.Height() / 2, work.Top + work.Height() / 2, 1);
    // A shown form at (100, 100) with a size of 600x400.
    TForm owner(nullptr);
    owner.SetBounds(100, 100, 600, 400);
    owner.Show();
    // Owned by owner, which poOwnerFormCenter centres it on.
    auto* onOwner = new TForm(&owner);
    onOwner->SetBounds(0, 0, 200, 100);
    onOwner->SetPosition(poOwnerFormCenter);
    onOwner->Show();
    testing::Pump();
    // owner's centre is (400, 300), so a 200x100 form goes to 300..500 across and 250..350 down.
    EXPECT_EQ(onOwner->BoundsRect(), (TRect{300, 250, 500, 350}));
}

TEST_F(GuiCore, ScreenKnowsTheFormsTheActiveOneAndTheMonitors) {
    // Other forms may still exist, so the count is relative.
    const int before = Screen->FormCount();
    TTestForm& form = NewForm<TTestForm>(*Application);
    EXPECT_EQ(Screen->FormCount(), before + 1);
    // The new form is added at the end of the list.
    EXPECT_EQ(Screen->Forms(before), &form);
    form.Show();
    // Needed so the form becomes active.
    SetForegroundWindow(form.Handle());
    ASSERT_TRUE(testing::PumpUntil([&] { return Screen->ActiveForm() == &form; }));
    // The form's active control is the first edit in its tab order.
    ASSERT_TRUE(testing::PumpUntil([&] { return Screen->ActiveControl() == form.NameEdit; }));
    // A control that goes leaves no reference behind.
    delete form.NameEdit;
    // Deleting the control clears both the form's reference and the screen's reference to it.
    EXPECT_EQ(form.ActiveControl(), nullptr);
    EXPECT_EQ(Screen->ActiveControl(), nullptr);
    // Deleted directly, which removes it from the screen's forms.
    delete &form;
    EXPECT_EQ(Screen->FormCount(), before);
    EXPECT_EQ(Screen->ActiveForm(), nullptr);

    // There is always at least one monitor.
    const std::vector<TMonitor> monitors = Screen->Monitors();
    ASSERT_FALSE(monitors.empty());
    // Exactly one monitor is primary.
    EXPECT_EQ(std::count_if(monitors.begin(), monitors.end(),
                            [](const TMonitor& m) { return m.Primary; }),
              1);
    for (const TMonitor& m : monitors) {
        // The work area lies inside the monitor's bounds.
        EXPECT_TRUE(m.BoundsRect.Contains(m.WorkareaRect.TopLeft()));
        EXPECT_LE(m.WorkareaRect.Right, m.BoundsRect.Right);
        EXPECT_LE(m.WorkareaRect.Bottom, m.BoundsRect.Bottom);
    }
    const TMonitor& primary = *std::find_if(monitors.begin(), monitors.end(),
                                            [](const TMonitor& m) { return m.Primary; });
    // The screen's work area is the primary monitor's work area.
    EXPECT_EQ(primary.WorkareaRect, Screen->WorkAreaRect());
    EXPECT_EQ(primary.BoundsRect.Width(), Screen->Width());
    // Only with one monitor is the nearest monitor known to be the primary one.
    if (monitors.size() == 1) {
        EXPECT_EQ(Screen->WorkAreaFor({9000, 9000, 9100, 9100}), primary.WorkareaRect)
            << "a rectangle on no monitor belongs to the nearest one";
    }
}

TEST_F(GuiCore, MouseEnterLeaveAndCaptureFollowThePointer) {
    TTestForm& form = NewForm<TTestForm>(*Application);
    std::unique_ptr<TTestForm> owner(&form);
    form.Show();
    testing::Pump();
    // The label is windowless, so the form's window carries its mouse messages.
    TLabel& label = *form.NameLabel;
    // Records enter, move and leave in order.
    label.OnMouseEnter = [&form](TObject*) { form.Log.Add("enter"); };
    label.OnMouseLeave = [&form](TObject*) { form.Log.Add("leave"); };
    label.OnMouseMove = [&form](TObject*, TShiftState, int x, int) {
        form.Log.Add("move " + std::to_string(x));
    };
    // A client point that no control covers.
    const TPoint empty{300, 300};  // no control there
    HWND window = form.Handle();
    // The real pointer rests on the empty part of the form before anything
    // is told: its own moves, late or not, then land where no control
    // counts them, and the window's leave tracking sees it inside. The
    // moves below are posted, so nothing else moves it.
    const TPoint rest = form.ClientToScreen(empty);
    // Parks the real pointer over that empty spot, so any real moves land on the form.
    SetCursorPos(rest.X, rest.Y);
    // Posts a client-coordinate move to the form's window and pumps until it has been handled.
    const auto moveTo = [window](TPoint at) {
        PostMessageW(window, WM_MOUSEMOVE, 0, PointToLParam(at));
        testing::Pump();
    };
    // The first move makes the form the mouse control.
    moveTo(empty);
    ASSERT_TRUE(testing::PumpUntil([&] { return Application->MouseControl() == &form; }));
    form.Log.Entries.clear();
    // Two pixels inside the label, so the label's own move handler gets x = 2.
    const TPoint onLabel{label.Left() + 2, label.Top() + 2};
    moveTo(onLabel);
    // Entering the label makes it the mouse control.
    EXPECT_EQ(Application->MouseControl(), &label);
    moveTo(empty);
    EXPECT_EQ(Application->MouseControl(), &form);
    // Entering, moving and leaving the label, in that order.
    EXPECT_EQ(form.Log.Entries, (std::vector<std::string>{"enter", "move 2", "leave"}));

    // Pressed on the label, the mouse stays its own until the button is up.
    form.Log.Entries.clear();
    // A button pressed on the label captures the mouse for the label.
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON,
                 PointToLParam({label.Left() + 2, label.Top() + 2}));
    testing::Pump();
    // The library records the label as the capture control, while the system captures the form's
    // window.
    EXPECT_EQ(Application->CaptureControl(), &label);
    EXPECT_EQ(GetCapture(), window);
    // Even outside the label, the move goes to the label while the button is held.
    PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, PointToLParam(empty));
    PostMessageW(window, WM_LBUTTONUP, 0, PointToLParam(empty));
    // The button going up ends both captures.
    testing::Pump();
    EXPECT_EQ(Application->CaptureControl(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    // The move is given in the label's coordinates, so its x can be past its width, e.g. a label
    // at Left 8 gets 300 - 8 = 292.
    EXPECT_TRUE(form.Log.Contains("move " + std::to_string(empty.X - label.Left())))
        << form.Log.Joined();

    // The mouse leaving the window leaves the control under it.
    moveTo(onLabel);
    // Cleared after entering the label, so only the leave is logged.
    form.Log.Entries.clear();
    // The window's mouse leave makes the control under the pointer leave too.
    SendMessageW(window, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Application->MouseControl(), nullptr);
    EXPECT_EQ(form.Log.Joined(), "leave");
    // Cleared so the form's destruction calls none of the captured lambdas.
    label.OnMouseEnter.Clear();
    label.OnMouseLeave.Clear();
    label.OnMouseMove.Clear();
}

TEST_F(GuiCore, DropDownListAndReadOnlyEditBehaveAsTheUserExpects) {
    TTestForm& form = NewForm<TTestForm>(*Application);
    std::unique_ptr<TTestForm> owner(&form);
    form.Show();
    testing::Pump();

    // A sorted drop-down list keeps each item's object beside its line.
    TComboBox& combo = *form.Engines;
    // Used only as tags beside the items. The list never owns them.
    runtime::TObject de, at, ca;
    combo.Items()->Clear();
    // The items are added out of order, and sorting carries each object along with its line.
    combo.Items()->AddObject("Germany (de)", &de);
    combo.Items()->AddObject("Austria (de)", &at);
    combo.Items()->AddObject("Canada (en)", &ca);
    ASSERT_EQ(combo.Items()->Count(), 3);
    // Sorted: Austria, Canada, Germany, with each object beside its line.
    EXPECT_EQ(combo.Items()->Strings(0), "Austria (de)");
    EXPECT_EQ(combo.Items()->Objects(0), &at);
    EXPECT_EQ(combo.Items()->Objects(2), &de);
    int changes = 0;
    int selects = 0;
    combo.OnChange = [&](TObject*) { ++changes; };
    combo.OnSelect = [&](TObject*) { ++selects; };
    // A choice made by the program fires neither OnChange nor OnSelect.
    combo.SetItemIndex(1);
    EXPECT_EQ(combo.Text(), "Canada (en)");
    EXPECT_EQ(SendMessageW(combo.Handle(), CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(changes, 0) << "a choice the program makes fires nothing";
    combo.SetFocus();
    ASSERT_TRUE(testing::PumpUntil([&] { return combo.Focused(); }));
    // The Down key moves from item 1 to item 2, firing OnSelect and then OnChange once each.
    testing::PressKey(VK_DOWN);
    EXPECT_EQ(combo.ItemIndex(), 2);
    // The object moved with its line.
    EXPECT_EQ(combo.Items()->Objects(combo.ItemIndex()), &de);
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(changes, 1);
    // The text of a drop-down list chooses the matching item.
    combo.SetText("Austria (de)");
    EXPECT_EQ(combo.ItemIndex(), 0) << "the text of a drop-down list chooses its item";
    // Deleting item 0 moves Canada, and its object, to the front.
    combo.Items()->Delete(0);
    EXPECT_EQ(combo.Items()->Objects(0), &ca);
    // The window's own list followed the delete.
    EXPECT_EQ(SendMessageW(combo.Handle(), CB_GETCOUNT, 0, 0), 2);
    // Emptied before de, at and ca go out of scope, so no item keeps a pointer to them.
    combo.Items()->Clear();

    // A read-only edit takes no typing; the program still sets its text.
    TEdit& edit = *form.NameEdit;
    // ReadOnly sets ES_READONLY on the window.
    edit.SetReadOnly(true);
    EXPECT_NE(GetWindowLongW(edit.Handle(), GWL_STYLE) & ES_READONLY, 0);
    edit.SetFocus();
    ASSERT_TRUE(testing::PumpUntil([&] { return edit.Focused(); }));
    // The typing is ignored, and the layout's "initial" stays.
    testing::TypeText(u"xyz");
    EXPECT_EQ(edit.Text(), "initial");
    // The program can still set the text.
    edit.SetText("set by the program");
    EXPECT_EQ(edit.Text(), "set by the program");
    // The window is made again, and ReadOnly is applied to the new window.
    edit.RecreateWnd();
    EXPECT_NE(GetWindowLongW(edit.Handle(), GWL_STYLE) & ES_READONLY, 0)
        << "kept in a window made again";
    // Typing works again once ReadOnly is off.
    edit.SetReadOnly(false);
    edit.SetFocus();
    testing::PumpUntil([&] { return edit.Focused(); });
    edit.SelectAll();
    testing::TypeText(u"ab");
    EXPECT_EQ(edit.Text(), "ab");
}

// ---- painting ------------------------------------------------------------------------------

class TSwatch : public TCustomControl {
    // Gives the control the run-time class data its RUNTIME_BEGIN_CLASS block below supplies.
    RUNTIME_CLASS(TSwatch)

  public:
    explicit TSwatch(TComponent* owner) : TCustomControl(owner) {}

  protected:
    // Fills 4..20 across and down in red. The rest keeps the background colour.
    void Paint() override {
        Canvas().Brush().SetColor(clRed);
        Canvas().FillRect({4, 4, 20, 20});
    }
};
RUNTIME_BEGIN_CLASS(TSwatch, TCustomControl)
RUNTIME_END_CLASS

class TDot : public TGraphicControl {
    RUNTIME_CLASS(TDot)

  public:
    explicit TDot(TComponent* owner) : TGraphicControl(owner) {}

  protected:
    // Fills the whole client rectangle in blue, on its parent's DC.
    void Paint() override {
        Canvas().Brush().SetColor(clBlue);
        Canvas().FillRect(ClientRect());
    }
};
RUNTIME_BEGIN_CLASS(TDot, TGraphicControl)
RUNTIME_END_CLASS

TEST_F(GuiCore, OwnControlsPaintIntoADeviceContextTheyAreHanded) {
    // A form on the stack, owning both controls.
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 150);
    auto* swatch = new TSwatch(&form);
    swatch->SetParent(&form);
    swatch->SetBounds(10, 10, 60, 40);
    // Lime is the background the swatch must paint behind its red square.
    swatch->SetColor(clLime);
    auto* dot = new TDot(&form);
    dot->SetParent(swatch);
    // In swatch coordinates it covers 30..40 and 10..20, so pixel (35, 15) is blue.
    dot->SetBounds(30, 10, 10, 10);
    // Makes the window without showing it, so painting goes only through the handed DC.
    swatch->HandleNeeded();

    struct Path {
        const char* what;
        std::function<void(HDC)> paint;
    };
    // Both ways a caller can hand the control a DC to paint into.
    const Path paths[] = {
        {"WM_PRINTCLIENT",
         [&](HDC dc) {
             // The DC comes in WParam, and PRF_CLIENT asks for the client area.
             SendMessageW(swatch->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc),
                          PRF_CLIENT);
         }},
        {"WM_PAINT with a DC",
         [&](HDC dc) {
             // WM_PAINT with a DC in WParam paints into that DC, not through BeginPaint.
             SendMessageW(swatch->Handle(), WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
         }},
    };
    // Each mode is checked with each path, four cases in all.
    for (bool doubleBuffered : {true, false}) {
        swatch->SetDoubleBuffered(doubleBuffered);
        for (const Path& path : paths) {
            SCOPED_TRACE(std::string(path.what) + (doubleBuffered ? " buffered" : " direct"));
            // Starts all black, so any pixel left unpainted would fail the colour checks.
            TBitmap bitmap(60, 40);
            bitmap.Canvas().Brush().SetColor(clBlack);
            bitmap.Canvas().FillRect({0, 0, 60, 40});
            // Unbuffered, the background comes only from WM_ERASEBKGND, so it is sent first.
            // Buffered, the paint alone must supply it.
            if (!doubleBuffered)
                SendMessageW(swatch->Handle(), WM_ERASEBKGND,
                             reinterpret_cast<WPARAM>(bitmap.Canvas().Handle()), 0);
            path.paint(bitmap.Canvas().Handle());
            // Makes the GDI drawing complete before the pixels are read.
            GdiFlush();
            // PixelAt returns 0xRRGGBB, so this is lime.
            EXPECT_EQ(testing::PixelAt(bitmap, 1, 1), 0x00FF00u)
                << "background in the control's colour";
            // (10, 10) lies inside the red square.
            EXPECT_EQ(testing::PixelAt(bitmap, 10, 10), 0xFF0000u) << "the control's own painting";
            // The windowless child is painted over its parent's painting.
            EXPECT_EQ(testing::PixelAt(bitmap, 35, 15), 0x0000FFu) << "its windowless child on top";
            // (50, 35) is outside both the square and the child, so it shows the background.
            EXPECT_EQ(testing::PixelAt(bitmap, 50, 35), 0x00FF00u);
        }
    }
}

// ---- geometry ------------------------------------------------------------------------------

TEST_F(GuiCore, AlignedAndAnchoredChildrenFollowTheForm) {
    TTestForm& form = NewForm<TTestForm>(*Application);
    std::unique_ptr<TTestForm> owner(&form);
    // Owned by the form, which frees it.
    auto* bottom = new TGroupBox(&form);
    bottom->SetParent(&form);
    // Only the height of 30 is kept. Aligning to the bottom takes the full width.
    bottom->SetBounds(0, 0, 10, 30);
    bottom->SetAlign(alBottom);
    form.Show();
    testing::Pump();
    // A 560x400 client area with a 30-pixel strip gives top 370.
    EXPECT_EQ(bottom->BoundsRect(), (TRect{0, 370, 560, 400}));
    // Kept for comparison once the form has grown.
    const TRect ok = form.OkButton->BoundsRect();

    // 100 wider and 50 taller than the layout's client area.
    form.SetClientSize(660, 450);
    testing::Pump();
    EXPECT_EQ(form.ClientWidth(), 660);
    EXPECT_EQ(bottom->BoundsRect(), (TRect{0, 420, 660, 450}));
    // The right and bottom anchors make the button move by the growth.
    EXPECT_EQ(form.OkButton->BoundsRect(), ok.Offset(100, 50)) << "anchored right and bottom";
    // Left and top anchors keep the edit at x = 80.
    EXPECT_EQ(form.NameEdit->Left(), 80) << "anchored left and top";

    // The user sizing the window (the system moving it) does the same.
    RECT r;
    GetWindowRect(form.Handle(), &r);
    // Shrinks the window by 100x50 through the system, back to its first size.
    SetWindowPos(form.Handle(), nullptr, 0, 0, r.right - r.left - 100, r.bottom - r.top - 50,
                 SWP_NOMOVE | SWP_NOZORDER);
    testing::Pump();
    // The button returns to where it first stood.
    EXPECT_EQ(form.OkButton->BoundsRect(), ok);
    EXPECT_EQ(bottom->Width(), 560);
}

TEST_F(GuiCore, AFormRestoredOffTheScreenComesBackOntoAMonitor) {
    TTestForm& form = NewForm<TTestForm>(*Application);
    std::unique_ptr<TTestForm> owner(&form);
    // OnShow moves the form far off the screen, so showing must pull it back.
    form.OnShow = [&form](TObject*) { form.SetBounds(5000, -400, 400, 300); };
    form.Show();
    testing::Pump();
    const TRect work = Screen->WorkAreaRect();
    // The top-left corner lies on the work area.
    EXPECT_TRUE(work.Contains(form.BoundsRect().TopLeft())) << form.Left() << "," << form.Top();
    EXPECT_LE(form.BoundsRect().Right, work.Right);
    // The form is moved, not resized.
    EXPECT_EQ(form.Width(), 400);
}

// ---- services ------------------------------------------------------------------------------

TEST_F(GuiCore, ClipboardRoundTripKeepsBothTextFormats) {
    // Non-ASCII characters test the conversion between the two text formats.
    const std::u16string text = u"Zürich \u00e9t\u00e9 \u20ac";
    // Stores the text as Unicode.
    Clipboard().SetAsWideText(text);
    EXPECT_EQ(Clipboard().AsWideText(), text);
    // The clipboard is read through the system, not through the library.
    ASSERT_TRUE(OpenClipboard(nullptr));
    // An 8-bit text format is available alongside the Unicode one.
    HANDLE ansi = GetClipboardData(CF_TEXT);
    ASSERT_NE(ansi, nullptr);
    const std::string ansiText(static_cast<const char*>(GlobalLock(ansi)));
    // Unlocked before the clipboard is closed.
    GlobalUnlock(ansi);
    CloseClipboard();
    // The 8-bit text equals the library's own conversion of the same text.
    EXPECT_EQ(ansiText, runtime::WideToAnsi(text));

    // Plain text round-trips as well.
    Clipboard().SetAsText("plain");
    EXPECT_EQ(Clipboard().AsText(), "plain");
}

TEST_F(GuiCore, DialogsAndTheShellGoThroughTheDesktopServices) {
    testing::TFakeDesktop desktop;
    TDesktopOverride services(desktop);

    // Each dialog is handed to the fake desktop when Execute runs.
    TSaveDialog save(nullptr);
    save.SetTitle("Export keywords");
    save.SetFilter("Text files (*.txt)|*.txt|All files (*.*)|*.*");
    save.SetDefaultExt("txt");
    // Adds ofOverwritePrompt to the default options.
    save.SetOptions(save.Options() + TOpenOptions{ofOverwritePrompt});
    // One queued answer. Execute returns true and takes that file name.
    desktop.FileDialogAnswers.push_back(u"C:\\data\\keywords.txt");
    ASSERT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName(), "C:\\data\\keywords.txt");
    // No answer is left, so the second Execute returns false.
    EXPECT_FALSE(save.Execute()) << "cancelled";
    // Both calls were recorded, even the one that was cancelled.
    ASSERT_EQ(desktop.FileDialogs.size(), 2u);
    const TFileDialogRequest& asked = desktop.FileDialogs[0];
    EXPECT_TRUE(asked.Save);
    EXPECT_EQ(asked.Title, u"Export keywords");
    EXPECT_EQ(asked.Filter, u"Text files (*.txt)|*.txt|All files (*.*)|*.*");
    EXPECT_EQ(asked.DefaultExt, u"txt");
    // ofOverwritePrompt becomes OFN_OVERWRITEPROMPT in the request.
    EXPECT_NE(asked.Flags & OFN_OVERWRITEPROMPT, 0u);
    TOpenDialog open(nullptr);
    open.Execute();
    // An open dialog asks with Save false.
    EXPECT_FALSE(desktop.FileDialogs.back().Save);

    // The queued IDYES answers the next message box.
    desktop.MessageBoxAnswers.push_back(IDYES);
    EXPECT_EQ(MessageDlg("Delete?", mtConfirmation, {mbYes, mbNo}), mrYes);
    ASSERT_EQ(desktop.MessageBoxes.size(), 1u);
    // mtConfirmation gives the caption "Confirm" and the question icon.
    EXPECT_EQ(desktop.MessageBoxes[0].caption, u"Confirm");
    EXPECT_EQ(desktop.MessageBoxes[0].flags, UINT{MB_YESNO | MB_ICONQUESTION});

    // Recorded by the fake desktop instead of being opened.
    EXPECT_TRUE(ShellOpen("http://www.example.com/?from=serplow"));
    ASSERT_EQ(desktop.ShellCalls.size(), 1u);
    EXPECT_EQ(desktop.ShellCalls[0].target, u"http://www.example.com/?from=serplow");
    // ShellOpen asks for a normal window.
    EXPECT_EQ(desktop.ShellCalls[0].showCommand, SW_SHOWNORMAL);
}

TEST_F(GuiCore, ARealMessageBoxIsAnsweredThroughAHook) {
    // Answers the next real message box with IDNO through a hook.
    testing::TDialogAnswerer answerer(IDNO);
    // The real box answered with IDNO gives mrNo.
    EXPECT_EQ(MessageDlg("Delete the selected keywords?", mtConfirmation, {mbYes, mbNo}), mrNo);
    EXPECT_TRUE(answerer.Answered());
    // The real box had the confirmation caption.
    EXPECT_EQ(answerer.Caption(), u"Confirm");
}

// ---- the program's loop --------------------------------------------------------------------

// Stays the last test of the program: it ends the application's loop for good.
// Run ends the application for good, and a modal loop of an ended
// application ends at once: the run happens in a process of its own, so
// the tests after it (in any order) still have a running application.
[[noreturn]] void RunUntilTheMainFormCloses() {
    // A dialog from its layout becomes the main form that Run shows.
    TTestDialog& main = NewForm<TTestDialog>(*Application);
    // Closing this form ends Run.
    Application->SetMainForm(&main);
    int idles = 0;
    bool shownByRun = false;
    // Counts idle rounds and checks that the main form is showing.
    Application->OnIdle = [&](TObject*, bool& done) {
        // Becomes true once Run has shown the main form.
        shownByRun = shownByRun || main.Showing();
        // Busy for a few rounds, then the user closes the main form.
        if (++idles == 3) main.Close();
        // Keeps idle rounds coming until the close ends the loop.
        done = false;
    };
    // Returns once the main form is closed.
    Application->Run();
    // Faults are collected as text, because assertions made in a death test's child do not reach
    // the parent process. Only the exit code does.
    std::string faults;
    if (!shownByRun) faults += "Run did not show the main form; ";
    if (idles != 3) faults += "idled " + std::to_string(idles) + " times, not 3; ";
    if (!Application->Terminated()) faults += "the application still runs; ";
    // Written to stderr so a failing run shows its faults.
    std::fputs(faults.c_str(), stderr);
    std::fflush(stderr);
    // _Exit ends the child without running destructors or atexit handlers. The exit code is 0 only
    // when no fault was found.
    std::_Exit(faults.empty() ? 0 : 1);
}

TEST_F(GuiCore, RunShowsTheMainFormIdlesAndEndsWhenTheMainFormCloses) {
    // EXPECT_EXIT runs the function in a child process and expects exit code 0. The empty pattern
    // accepts any stderr output.
    EXPECT_EXIT(RunUntilTheMainFormCloses(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace gui
