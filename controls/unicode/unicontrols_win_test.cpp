// The Unicode controls in real windows under Wine, driven by messages: the
// edit and memo, their lines, selection and password character, actions
// and links, hints, the application hint, the clipboard and shortcut texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/common/errors_testing_win.h"
#include "controls/common/widehint.h"
#include "controls/unicode/hotkeys.h"
#include "controls/unicode/uniactions_win.h"
#include "controls/unicode/uniapp_win.h"
#include "controls/unicode/unicontrols_win.h"
#include "controls/unicode/unimenus_win.h"
#include "controls/unicode/unistdctrls_win.h"
#include "controls/unicode/widecaption.h"
#include "gui/application.h"
#include "gui/buttons.h"
#include "gui/comctrls.h"
#include "gui/dibsection.h"
#include "gui/forms.h"
#include "gui/geometry_win.h"
#include "gui/handles.h"
#include "gui/menus.h"
#include "gui/stdctrls.h"
#include "gui/testing.h"
#include "runtime/exceptions.h"
#include "runtime/strings.h"

namespace controls::unicode {
namespace {

namespace gt = gui::testing;

const std::u16string kPrivet = u"\u041F\u0440\u0438\u0432\u0435\u0442";  // Привет
const std::u16string kPoka = u"\u041F\u043E\u043A\u0430";                // Пока
const std::u16string kSave = u"\u0421\u043E\u0445\u0440\u0430\u043D\u0438\u0442\u044C";
const std::u16string kSavesFile =
    u"\u0421\u043E\u0445\u0440\u0430\u043D\u044F\u0435\u0442 \u0444\u0430\u0439\u043B";

class UniControlsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gt::EnsureGui();
        init();
    }
    void SetUp() override {
        form_ = std::make_unique<gui::TForm>(nullptr);
        form_->SetBounds(100, 100, 400, 300);
    }
    void TearDown() override { form_.reset(); }

    template <class T>
    T* Make(int left = 8, int top = 8, int width = 200, int height = 24) {
        auto* control = new T(form_.get());
        control->SetParent(form_.get());
        control->SetBounds(left, top, width, height);
        return control;
    }

    std::unique_ptr<gui::TForm> form_;
};

// ---- the memo's lines ----------------------------------------------------------------------

TEST_F(UniControlsTest, MemoLinesAddAndText) {
    auto* memo = Make<TUniMemo>(8, 8, 200, 120);
    memo->Lines()->Add(u"S");
    EXPECT_EQ(memo->WideText(), u"S\r\n");
    memo->Lines()->Add(u"T");
    EXPECT_EQ(memo->WideText(), u"S\r\nT\r\n");
    EXPECT_EQ(memo->Lines()->Count(), 2);

    memo->SetWideText(u"abc");
    memo->Lines()->Add(u"S");
    EXPECT_EQ(memo->WideText(), u"abc\r\nS");
    EXPECT_EQ(memo->Lines()->Count(), 2);

    memo->SetWideText(u"a\nb");
    EXPECT_EQ(memo->WideText(), u"a\r\nb");
    EXPECT_EQ(memo->Lines()->Count(), 2);
    EXPECT_EQ(SendMessageW(memo->Handle(), EM_GETLINECOUNT, 0, 0), 2);

    // Past the end Put and Insert do nothing; Get and Delete raise.
    memo->Lines()->SetStrings(5, u"x");
    memo->Lines()->Insert(7, u"x");
    memo->Lines()->Insert(-1, u"x");
    EXPECT_EQ(memo->WideText(), u"a\r\nb");
    EXPECT_THROW((void)memo->Lines()->Strings(2), runtime::EStringListError);
    EXPECT_THROW(memo->Lines()->Delete(2), runtime::EStringListError);
    EXPECT_THROW(memo->Lines()->Delete(-1), runtime::EStringListError);

    memo->Lines()->SetStrings(1, u"\u4E2D\U0001F600");
    memo->Lines()->Insert(0, u"first");
    EXPECT_EQ(memo->WideText(), u"first\r\na\r\n\u4E2D\U0001F600");
    EXPECT_EQ(memo->Lines()->Strings(2), u"\u4E2D\U0001F600");
    memo->Lines()->Delete(1);
    EXPECT_EQ(memo->WideText(), u"first\r\n\u4E2D\U0001F600");
    memo->Lines()->Clear();
    EXPECT_EQ(memo->Lines()->Count(), 0);
}

TEST_F(UniControlsTest, NarrowWrappedLogKeepsItsOrder) {
    auto* log = Make<TUniMemo>(8, 8, 60, 120);
    log->SetReadOnly(true);
    log->SetScrollBars(gui::ssVertical);
    form_->HandleNeeded();
    std::vector<std::u16string> lines;
    for (int i = 0; i < 200; ++i) {
        lines.push_back(u"keyword " + runtime::AnsiToWide(std::to_string(i)) +
                        u" \u4E2D\u6587 checked at position " +
                        runtime::AnsiToWide(std::to_string(i % 7)));
        EXPECT_EQ(log->Lines()->Add(lines.back()), i);
    }
    // Word wrapping makes more display lines than there are lines.
    EXPECT_GT(SendMessageW(log->Handle(), EM_GETLINECOUNT, 0, 0), 400);
    ASSERT_EQ(log->Lines()->Count(), 200);
    std::u16string joined;
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(log->Lines()->Strings(i), lines[static_cast<size_t>(i)]);
        joined += lines[static_cast<size_t>(i)] + u"\r\n";
    }
    EXPECT_EQ(log->WideText(), joined);
    // Text typed in by other means is read again.
    log->SetWideText(u"one");
    log->Lines()->Add(u"two");
    EXPECT_EQ(log->WideText(), u"one\r\ntwo");
}

// ---- the edit's text, window and keys ----------------------------------------------------

TEST_F(UniControlsTest, EditTextAcrossItsWindow) {
    auto* edit = Make<TUniEdit>();
    const std::u16string text = u"\u4E2D\u6587 \u041A\u043B\u044E\u0447 \U0001F600";
    edit->SetWideText(text);
    EXPECT_FALSE(edit->HandleAllocated());
    EXPECT_EQ(edit->WideText(), text);
    form_->HandleNeeded();
    EXPECT_EQ(edit->WideText(), text);
    edit->RecreateWnd();
    edit->HandleNeeded();
    EXPECT_EQ(edit->WideText(), text);
    EXPECT_EQ(edit->Text(), runtime::WideToAnsi(text));

    // An 8-bit WM_SETTEXT through the control's own dispatch arrives converted.
    int changes = 0;
    edit->OnChange = [&](runtime::TObject*) { ++changes; };
    const char cafe[] = "caf\xE9";
    edit->Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(cafe));
    EXPECT_EQ(edit->WideText(), u"caf\u00E9");
    EXPECT_EQ(edit->Perform(WM_GETTEXTLENGTH), 4);
    char back[8] = {};
    edit->Perform(WM_GETTEXT, sizeof back, reinterpret_cast<LPARAM>(back));
    EXPECT_STREQ(back, cafe);
    EXPECT_EQ(changes, 1);

    EXPECT_EQ(edit->Perform(WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(form_->Handle()), NF_QUERY),
              NFR_UNICODE);
}

TEST_F(UniControlsTest, WideCharactersReachTheEdit) {
    auto* edit = Make<TUniEdit>();
    std::vector<int> keys;
    edit->OnKeyPress = [&](runtime::TObject*, char& key) { keys.push_back(key & 0xFF); };
    form_->HandleNeeded();
    PostMessageW(edit->Handle(), WM_CHAR, 0x4E2D, 1);
    PostMessageW(edit->Handle(), WM_CHAR, 'a', 1);
    ASSERT_TRUE(gt::PumpUntil([&] { return edit->WideText().size() == 2; }));
    EXPECT_EQ(edit->WideText(), u"\u4E2Da");
    EXPECT_EQ(keys, std::vector<int>{'a'});
}

TEST_F(UniControlsTest, PasswordCharacter) {
    auto* edit = Make<TUniEdit>();
    edit->SetWidePasswordChar(u"\u25CF");
    form_->HandleNeeded();
    EXPECT_EQ(SendMessageW(edit->Handle(), EM_GETPASSWORDCHAR, 0, 0), 0x25CF);
    EXPECT_EQ(edit->PasswordChar(), '*');
    EXPECT_EQ(edit->WidePasswordChar(), u"\u25CF");
    edit->RecreateWnd();
    EXPECT_EQ(SendMessageW(edit->Handle(), EM_GETPASSWORDCHAR, 0, 0), 0x25CF);
    // Changed by the class library directly, the 8-bit one wins.
    edit->SetPasswordChar('#');
    EXPECT_EQ(edit->WidePasswordChar(), u"#");
    edit->SetWidePasswordChar(u"");
    EXPECT_EQ(edit->PasswordChar(), '\0');
}

TEST_F(UniControlsTest, SelectionInUtf16Units) {
    auto* edit = Make<TUniEdit>();
    edit->SetWideText(u"a\U0001F600b");
    form_->HandleNeeded();
    edit->WriteSelStart(1);
    edit->WriteSelLength(2);
    EXPECT_EQ(edit->ReadSelStart(), 1);
    EXPECT_EQ(edit->ReadSelLength(), 2);
    EXPECT_EQ(edit->ReadSelText(), u"\U0001F600");
    // Inside the pair: the start moves before it, the end after it.
    edit->WriteSelStart(2);
    EXPECT_EQ(edit->ReadSelStart(), 1);
    edit->WriteSelStart(0);
    edit->WriteSelLength(2);
    EXPECT_EQ(edit->ReadSelLength(), 3);
    EXPECT_EQ(edit->ReadSelText(), u"a\U0001F600");
}

// ---- actions -----------------------------------------------------------------------------

class TTakingEdit : public TUniEdit {
  public:
    using TUniEdit::ActionChange;
    using TUniEdit::TUniEdit;
};

TEST_F(UniControlsTest, WideActionReachesItsControls) {
    auto* action = new TUniAction(form_.get());
    action->SetWideCaption(kPrivet);
    action->SetWideHint(kSave + u"|" + kSavesFile);
    auto* linked = Make<TUniEdit>(8, 8);
    auto* edited = Make<TUniEdit>(8, 40);
    form_->HandleNeeded();
    linked->SetAction(action);
    edited->SetAction(action);
    EXPECT_EQ(linked->WideText(), kPrivet);
    EXPECT_EQ(linked->WideHint(), kSave + u"|" + kSavesFile);
    // The user types into one of them.
    SendMessageW(edited->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"typed"));
    action->SetWideCaption(kPoka);
    EXPECT_EQ(linked->WideText(), kPoka);
    EXPECT_EQ(edited->WideText(), u"typed");
    EXPECT_EQ(action->WideCaption(), kPoka);
    // Same ANSI form, other text: the link still follows.
    const std::u16string other = u"\u0414\u0430\u0439\u0441";  // "????" like Пока
    ASSERT_EQ(runtime::WideToAnsi(other), runtime::WideToAnsi(kPoka));
    action->SetWideCaption(other);
    EXPECT_EQ(linked->WideText(), other);
    EXPECT_EQ(action->Caption(), "????");
    // The 8-bit caption set directly wins over the wide one.
    action->SetCaption("Plain");
    EXPECT_EQ(action->WideCaption(), u"Plain");
    EXPECT_EQ(linked->WideText(), u"Plain");
}

// A speed button that takes wide action values through the Unicode link, as
// a Unicode speed button would.
class TWideSpeedButton : public gui::TSpeedButton {
  public:
    using gui::TSpeedButton::TSpeedButton;

  protected:
    std::unique_ptr<gui::TControlActionLink> CreateActionLink() override {
        return UniActionLinkClassOf(*this, gui::TSpeedButton::CreateActionLink());
    }
    void ActionChange(runtime::TObject* sender, bool checkDefaults) override {
        UniTakeActionValues(*this, sender, checkDefaults,
                            [&] { gui::TSpeedButton::ActionChange(sender, checkDefaults); });
    }
};

TEST_F(UniControlsTest, LinkClassFollowsTheClient) {
    const auto linkOf = [](gui::TControl& control, std::unique_ptr<gui::TControlActionLink> own) {
        const std::unique_ptr<gui::TControlActionLink> link =
            UniActionLinkClassOf(control, std::move(own));
        return std::string(typeid(*link).name());
    };
    auto* list = Make<gui::TListView>();
    EXPECT_EQ(linkOf(*list, std::make_unique<gui::TListViewActionLink>(*list)),
              typeid(TUniListViewActionLink).name());
    auto* speed = Make<gui::TSpeedButton>();
    EXPECT_EQ(linkOf(*speed, std::make_unique<gui::TSpeedButtonActionLink>(*speed)),
              typeid(TUniSpeedButtonActionLink).name());
    auto* button = Make<gui::TButton>();
    EXPECT_EQ(linkOf(*button, std::make_unique<gui::TButtonActionLink>(*button)),
              typeid(TUniButtonActionLink).name());
    auto* label = Make<gui::TLabel>();
    EXPECT_EQ(linkOf(*label, std::make_unique<gui::TControlActionLink>(*label)),
              typeid(TUniControlActionLink).name());
    // The class library's link must be the chosen link's base.
    EXPECT_THROW(linkOf(*list, std::make_unique<gui::TWinControlActionLink>(*list)),
                 runtime::Exception);

    // Through its link a wide action's caption reaches the speed button.
    auto* action = new TUniAction(form_.get());
    action->SetWideCaption(kPrivet);
    auto* wide = Make<TWideSpeedButton>();
    wide->SetAction(action);
    EXPECT_EQ(wide->TextW(), kPrivet);
    action->SetWideCaption(kPoka);
    EXPECT_EQ(wide->TextW(), kPoka);
}

TEST_F(UniControlsTest, TakeActionValuesWithCheckDefaults) {
    auto* action = new TUniAction(form_.get());
    action->SetWideCaption(kPrivet);
    action->SetWideHint(kSave);
    auto* own = new TTakingEdit(form_.get());
    own->SetName("Own");
    own->SetWideText(u"mine");
    own->ActionChange(action, true);
    EXPECT_EQ(own->WideText(), u"mine");
    EXPECT_EQ(own->WideHint(), kSave);
    auto* named = new TTakingEdit(form_.get());
    named->SetName("Named");
    named->SetWideText(u"Named");
    named->SetWideHint(u"kept");
    named->ActionChange(action, true);
    EXPECT_EQ(named->WideText(), kPrivet);
    EXPECT_EQ(named->WideHint(), u"kept");
    named->ActionChange(action, false);
    EXPECT_EQ(named->WideHint(), kSave);
}

// ---- hints -------------------------------------------------------------------------------

TEST_F(UniControlsTest, WideHintsShown) {
    auto* edit = Make<TUniEdit>(20, 20, 200, 24);
    edit->SetWideHint(kSave + u"|" + kSavesFile);
    edit->SetShowHint(true);
    form_->Show();
    gt::Pump();
    const gui::TPoint over = edit->ClientToScreen({10, 10});
    SetCursorPos(over.X, over.Y);
    gt::Pump();
    gui::Application->ActivateHint(over);
    ASSERT_NE(gui::Application->HintWindow(), nullptr);
    EXPECT_EQ(gui::Application->HintWindow()->TextW(), kSave);
    gui::Application->SetHint("other");
    EXPECT_EQ(UniApplication()->Hint(), u"other");
    UniApplication()->SetHint(kPoka);
    EXPECT_EQ(UniApplication()->Hint(), kPoka);
    EXPECT_EQ(gui::Application->Hint(), "????");

    // With an action's shortcut the hint names it, built from the wide hint.
    auto* action = new TUniAction(form_.get());
    action->SetShortCut(gui::scCtrl | 'S');
    edit->SetAction(action);
    edit->SetWideHint(kSave + u"|" + kSavesFile);
    gui::Application->CancelHint();
    gui::Application->ActivateHint(over);
    EXPECT_EQ(gui::Application->HintWindow()->TextW(), kSave + u" (Ctrl+S)");
    gui::Application->CancelHint();
}

// The extent of wide text in the window's font, as DrawTextW or a single
// line measures it.
gui::TSize TextSize(gui::TWinControl& window, const std::u16string& text, UINT flags) {
    const gui::TWindowDC screen(nullptr);
    HDC dc = screen.Get();
    const gui::TSelectObject font(dc, window.Font()->Handle());
    RECT r{0, 0, 1000, 0};
    SIZE size{};
    if (flags == 0)
        GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text.c_str()),
                              static_cast<int>(text.size()), &size);
    else
        DrawTextW(dc, reinterpret_cast<const wchar_t*>(text.c_str()), static_cast<int>(text.size()),
                  &r, flags | DT_CALCRECT);
    return flags == 0 ? gui::TSize{size.cx, size.cy} : gui::TSize{r.right, r.bottom};
}

TEST_F(UniControlsTest, HintWindowSizes) {
    auto* edit = Make<TUniEdit>(20, 20, 200, 24);
    edit->SetWideHint(kSave + u"|" + kSavesFile);
    gui::THintInfo info;
    info.HintControl = edit;
    PrepareWideHint(info);

    TUniHintWindow window(nullptr);
    window.HandleNeeded();
    // A tagged hint measures as its wide text, 6 wider and 2 taller.
    const gui::TSize wrapped = TextSize(window, kSave, DT_WORDBREAK | DT_NOPREFIX);
    const gui::TRect measured = window.MeasureHintRect(1000, info.HintStr, info.HintData);
    EXPECT_EQ(measured.Right, wrapped.Width + 6);
    EXPECT_EQ(measured.Bottom, wrapped.Height + 2);

    // Shown, the hint keeps the rectangle it was given.
    window.ShowHintWithData({300, 300, 600, 340}, info.HintStr, info.HintData);
    EXPECT_EQ(window.TextW(), kSave);
    EXPECT_EQ(window.Width(), 300);
    EXPECT_EQ(window.Height(), 40);
    window.ShowHintText({300, 300, 500, 330}, "plain");
    EXPECT_EQ(window.Width(), 200);
    EXPECT_EQ(window.Height(), 30);

    // A text set otherwise sizes the window to it.
    window.SetTextW(kSavesFile);
    const gui::TSize line = TextSize(window, kSavesFile, 0);
    EXPECT_EQ(window.Width(), line.Width + 6);
    EXPECT_EQ(window.Height(), line.Height + 6);
    window.HideHint();
}

// A hint string that carries a wide hint, as the tree's and the tool bars'
// controls hand theirs over, shows whole in the window too.
TEST_F(UniControlsTest, HintWindowShowsHintsCarriedWide) {
    TUniHintWindow window(nullptr);
    window.HandleNeeded();
    const std::string carried = common::EncodeWideHint(kSave);
    const gui::TSize wrapped = TextSize(window, kSave, DT_WORDBREAK | DT_NOPREFIX);
    const gui::TRect measured = window.MeasureHintRect(1000, carried, nullptr);
    EXPECT_EQ(measured.Right, wrapped.Width + 6);
    EXPECT_EQ(measured.Bottom, wrapped.Height + 2);
    window.ShowHintWithData({300, 300, 600, 340}, carried, nullptr);
    EXPECT_EQ(window.TextW(), kSave);
    EXPECT_EQ(window.Width(), 300);
    EXPECT_EQ(window.Height(), 40);
    window.HideHint();
}

TEST_F(UniControlsTest, IdleControlKeepsTheWideApplicationHint) {
    auto* edit = Make<TUniEdit>(20, 20, 200, 24);
    edit->SetWideHint(kSave + u"|" + kSavesFile);
    auto* label = Make<gui::TLabel>(20, 60, 200, 24);
    label->SetHint("Plain|Plain long");
    form_->Show();
    ASSERT_EQ(UniApplication()->IdleControl(), nullptr);
    EXPECT_TRUE(UniApplication()->MessageHookInstalled());
    // The first message taken from the queue once there is a main form
    // puts the idle control on it, and the hook, its work done, goes.
    gui::Application->SetMainForm(form_.get());
    PostMessageW(form_->Handle(), WM_NULL, 0, 0);
    gt::Pump();
    gui::TControl* idle = UniApplication()->IdleControl();
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->Parent(), form_.get());
    EXPECT_FALSE(UniApplication()->MessageHookInstalled());

    // While the application is idle the wide hint is the long part of the
    // wide hint under the mouse.
    const gui::TPoint overEdit = edit->ClientToScreen({10, 10});
    SetCursorPos(overEdit.X, overEdit.Y);
    gui::Application->ProcessIdle();
    EXPECT_EQ(UniApplication()->Hint(), kSavesFile);
    EXPECT_EQ(gui::Application->Hint(), runtime::WideToAnsi(kSavesFile));
    const gui::TPoint overLabel = label->ClientToScreen({10, 10});
    SetCursorPos(overLabel.X, overLabel.Y);
    gui::Application->ProcessIdle();
    EXPECT_EQ(UniApplication()->Hint(), u"Plain long");

    // The control goes with its form, and the application forgets it.
    gui::Application->SetMainForm(nullptr);
    form_.reset();
    EXPECT_EQ(UniApplication()->IdleControl(), nullptr);
}

// A main form that takes no more components once asked to.
class TRefusingForm : public gui::TForm {
  public:
    using gui::TForm::TForm;
    bool Refuse = false;

  protected:
    void Notification(runtime::TComponent* component, runtime::TOperation operation) override {
        if (Refuse && operation == runtime::opInsert)
            throw runtime::Exception("the form takes no more components");
        gui::TForm::Notification(component, operation);
    }
};

// The idle control cannot be put on the main form: the failure is reported
// through the application's handler, from inside the message hook, and the
// hook, its one try made, goes.
TEST_F(UniControlsTest, AnIdleControlThatCannotBePlacedIsReported) {
    // A fresh application object, whose hook has not placed its control.
    done();
    init();
    ASSERT_TRUE(UniApplication()->MessageHookInstalled());
    TRefusingForm form(nullptr);
    form.SetBounds(100, 100, 300, 200);
    form.Show();
    gt::Pump();
    form.Refuse = true;
    std::vector<std::string> reported;
    {
        common::TErrorRecorder errors;
        gui::Application->SetMainForm(&form);
        PostMessageW(form.Handle(), WM_NULL, 0, 0);
        gt::Pump();
        gui::Application->SetMainForm(nullptr);
        reported = errors.Messages();
    }
    form.Refuse = false;
    EXPECT_EQ(reported, std::vector<std::string>{"the form takes no more components"});
    EXPECT_EQ(UniApplication()->IdleControl(), nullptr);
    EXPECT_FALSE(UniApplication()->MessageHookInstalled());
}

TEST_F(UniControlsTest, HintActionCarriesTheWideHint) {
    std::u16string carried;
    const int hook = gui::Application->HookMainWindow([&](gui::TMessage& msg) {
        if (msg.Msg != gui::CM_ACTIONEXECUTE) return false;
        auto* wide =
            dynamic_cast<TUniHintAction*>(reinterpret_cast<gui::TBasicAction*>(msg.LParam));
        if (wide == nullptr) return false;
        carried = wide->WideHint();
        msg.Result = 1;
        return true;
    });
    UniApplication()->SetHint(kSavesFile);
    gui::Application->UnhookMainWindow(hook);
    EXPECT_EQ(carried, kSavesFile);
}

// ---- clipboard and shortcut texts --------------------------------------------------------

std::string ClipboardBytes(UINT format) {
    if (!OpenClipboard(nullptr)) return "<not open>";
    std::string bytes;
    if (HANDLE data = GetClipboardData(format)) {
        const char* p = static_cast<const char*>(GlobalLock(data));
        bytes.assign(p, GlobalSize(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return bytes;
}

TEST_F(UniControlsTest, ClipboardHoldsBothForms) {
    const std::u16string keyword =
        u"\u041A\u043B\u044E\u0447\u0435\u0432\u043E\u0435 \u0441\u043B\u043E\u0432\u043E";
    TUniClipboard().SetAsWideText(keyword);
    const std::string wide = ClipboardBytes(CF_UNICODETEXT);
    ASSERT_EQ(wide.size(), keyword.size() * 2 + 2);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.data()), keyword.size()),
              keyword);
    EXPECT_EQ(ClipboardBytes(CF_TEXT).substr(0, keyword.size()), runtime::WideToAnsi(keyword));

    TUniClipboard().SetAsWideText(u"");
    EXPECT_EQ(ClipboardBytes(CF_UNICODETEXT), std::string(2, '\0'));
    EXPECT_EQ(ClipboardBytes(CF_TEXT).substr(0, 1), std::string(1, '\0'));
}

TEST_F(UniControlsTest, ShortCutTexts) {
    EXPECT_EQ(WideShortCutToText(gui::scCtrl | VK_F5), u"Ctrl+F5");
    const UINT a = MapVirtualKeyW('A', MAPVK_VK_TO_CHAR);
    EXPECT_EQ(WideShortCutToText(gui::scShift | gui::scCtrl | 'A'),
              u"Shift+Ctrl+" + std::u16string(1, static_cast<char16_t>(a)));
    EXPECT_EQ(WideShortCutToText(gui::scAlt | VK_DELETE), u"Alt+Del");
    EXPECT_EQ(WideShortCutToText(0xFF), u"");
}

// ---- menu items --------------------------------------------------------------------------

// The text of a native menu item, by position or (MF_BYCOMMAND) command.
std::u16string MenuString(HMENU menu, UINT item, UINT by = MF_BYPOSITION) {
    wchar_t text[256] = {};
    const int length = GetMenuStringW(menu, item, text, 256, by);
    return std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length));
}

TEST_F(UniControlsTest, MenuItemsShowWideCaptionsAndShortcuts) {
    auto* menu = new gui::TMainMenu(form_.get());
    auto* file = new TUniMenuItem(form_.get());
    file->SetWideCaption(u"&\u0424\u0430\u0439\u043B");
    file->SetShortCut(gui::scCtrl | 'F');
    menu->Items()->Add(file);
    auto* create = new TUniMenuItem(form_.get());
    create->SetWideCaption(u"\u65B0\u5EFA(&N)");
    create->SetShortCut(gui::scCtrl | 'N');
    file->Add(create);
    auto* quit = new TUniMenuItem(form_.get());
    quit->SetWideCaption(u"\u9000\u51FA");
    quit->SetShortCut(gui::scCtrl | VK_F5);
    file->Add(quit);
    form_->SetMenu(menu);
    form_->HandleNeeded();
    HMENU bar = GetMenu(form_->Handle());
    ASSERT_NE(bar, nullptr);
    // A top-level item of the bar shows no shortcut.
    EXPECT_EQ(MenuString(bar, 0), u"&\u0424\u0430\u0439\u043B");
    HMENU sub = GetSubMenu(bar, 0);
    EXPECT_EQ(MenuString(sub, 0), u"\u65B0\u5EFA(&N)\tCtrl+N");
    EXPECT_EQ(MenuString(sub, 1), u"\u9000\u51FA\tCtrl+F5");
    // A change of the wide caption shows.
    quit->SetWideCaption(u"\u5173\u95ED");
    EXPECT_EQ(MenuString(GetSubMenu(GetMenu(form_->Handle()), 0), 1), u"\u5173\u95ED\tCtrl+F5");

    // The class library moves the hotkey: the wide caption follows.
    auto* datei = new TUniMenuItem(form_.get());
    datei->SetWideCaption(u"&Datei");
    datei->SetCaption("Da&tei");
    EXPECT_EQ(datei->WideCaption(), u"Da&tei");
    datei->SetCaption("Other");
    EXPECT_EQ(datei->WideCaption(), u"Other");
    form_->SetMenu(nullptr);
}

TEST_F(UniControlsTest, WideActionReachesItsMenuItem) {
    auto* action = new TUniAction(form_.get());
    action->SetWideCaption(u"&" + kPrivet);
    action->SetWideHint(kSave + u"|" + kSavesFile);
    auto* item = new TUniMenuItem(form_.get());
    // Linking copies the wide texts.
    item->SetAction(action);
    EXPECT_EQ(item->WideCaption(), u"&" + kPrivet);
    EXPECT_EQ(item->WideHint(), kSave + u"|" + kSavesFile);
    action->SetWideCaption(kPoka);
    EXPECT_EQ(item->WideCaption(), kPoka);

    EXPECT_EQ(WideSameCaption(u"&" + kPoka, kPoka), true);
}

// ---- owner-drawn menu items --------------------------------------------------------------

// The width and height of a line of menu text as the system's menu font
// shows it.
gui::TSize MenuTextSize(const std::u16string& text) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const gui::TFontHandle font(CreateFontIndirectW(&metrics.lfMenuFont));
    const gui::TWindowDC screen(nullptr);
    const gui::TSelectObject selected(screen.Get(), font.Get());
    RECT r{0, 0, 0, 0};
    DrawTextW(screen.Get(), reinterpret_cast<const wchar_t*>(text.c_str()),
              static_cast<int>(text.size()), &r,
              DT_EXPANDTABS | DT_SINGLELINE | DT_CALCRECT | DT_NOCLIP);
    return {r.right, r.bottom};
}

class OwnerDrawnMenuTest : public UniControlsTest {
  protected:
    void SetUp() override {
        UniControlsTest::SetUp();
        menu_ = new gui::TPopupMenu(form_.get());
        menu_->SetOwnerDraw(true);
        form_->HandleNeeded();
    }

    template <class T>
    T* AddItem(gui::TShortCut shortCut = 0) {
        auto* item = new T(form_.get());
        item->SetShortCut(shortCut);
        menu_->Items()->Add(item);
        return item;
    }

    // What the item's native entry carries, checked to be owner-drawn.
    MENUITEMINFOW Entry(int position) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_ID;
        EXPECT_TRUE(GetMenuItemInfoW(menu_->Handle(), static_cast<UINT>(position), TRUE, &info));
        EXPECT_NE(info.fType & MFT_OWNERDRAW, 0u);
        return info;
    }

    gui::TSize Measure(int position) {
        MEASUREITEMSTRUCT measure{};
        measure.CtlType = ODT_MENU;
        const MENUITEMINFOW entry = Entry(position);
        measure.itemID = entry.wID;
        measure.itemData = entry.dwItemData;
        EXPECT_EQ(
            SendMessageW(form_->Handle(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)),
            TRUE);
        return {static_cast<int>(measure.itemWidth), static_cast<int>(measure.itemHeight)};
    }

    // The item drawn into a DIB section of the item's size, by WM_DRAWITEM.
    gui::TDibSection Draw(int position, UINT state) {
        gui::TDibSection dib(kWidth, kHeight);
        DRAWITEMSTRUCT draw{};
        draw.CtlType = ODT_MENU;
        draw.itemState = state;
        draw.hDC = dib.DC();
        draw.rcItem = {0, 0, kWidth, kHeight};
        const MENUITEMINFOW entry = Entry(position);
        draw.itemID = entry.wID;
        draw.itemData = entry.dwItemData;
        SendMessageW(form_->Handle(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
        GdiFlush();
        return dib;
    }

    // The bounds of the pixels between columns fromX and toX that `take`
    // accepts.
    template <class Take>
    static gui::TRect InkWhere(const gui::TDibSection& dib, Take take, int fromX = 0,
                               int toX = kWidth) {
        gui::TRect ink{kWidth, kHeight, -1, -1};
        for (int y = 0; y < kHeight; ++y)
            for (int x = fromX; x < toX; ++x)
                if (take(dib.Pixels()[y * kWidth + x] & 0xFFFFFF)) {
                    ink.Left = std::min(ink.Left, x);
                    ink.Top = std::min(ink.Top, y);
                    ink.Right = std::max(ink.Right, x + 1);
                    ink.Bottom = std::max(ink.Bottom, y + 1);
                }
        return ink;
    }
    // Those that differ from the background.
    static gui::TRect Ink(const gui::TDibSection& dib, uint32_t background, int fromX = 0,
                          int toX = kWidth) {
        return InkWhere(
            dib, [background](uint32_t p) { return p != background; }, fromX, toX);
    }

    static uint32_t Pixel(gui::TColor color) {
        const COLORREF rgb = gui::ColorToRGB(color);
        return (GetRValue(rgb) << 16) | (GetGValue(rgb) << 8) | GetBValue(rgb);
    }

    // Where the ink of text drawn with the menu font falls, relative to
    // where the text is drawn: glyphs start and end a font-dependent
    // distance inside their cells.
    static gui::TRect TextInk(const std::u16string& text) {
        constexpr int kOrigin = 20;
        gui::TDibSection dib(kWidth, kHeight);
        PatBlt(dib.DC(), 0, 0, kWidth, kHeight, WHITENESS);
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        const gui::TFontHandle font(CreateFontIndirectW(&metrics.lfMenuFont));
        {
            const gui::TSelectObject selected(dib.DC(), font.Get());
            SetBkMode(dib.DC(), TRANSPARENT);
            SetTextColor(dib.DC(), RGB(0, 0, 0));
            RECT r{kOrigin, 0, kWidth, kHeight};
            DrawTextW(dib.DC(), reinterpret_cast<const wchar_t*>(text.c_str()),
                      static_cast<int>(text.size()), &r, DT_EXPANDTABS | DT_SINGLELINE | DT_NOCLIP);
            GdiFlush();
        }
        const gui::TRect ink = Ink(dib, 0xFFFFFF);
        return {ink.Left - kOrigin, ink.Top, ink.Right - kOrigin, ink.Bottom};
    }

    static constexpr int kWidth = 200;
    static constexpr int kHeight = 24;
    gui::TPopupMenu* menu_ = nullptr;
};

TEST_F(OwnerDrawnMenuTest, MeasuresItsWideTexts) {
    auto* plain = AddItem<gui::TMenuItem>(gui::scCtrl | 'N');
    plain->SetCaption(runtime::WideToAnsi(kPrivet));
    auto* wide = AddItem<TUniMenuItem>(gui::scCtrl | 'N');
    wide->SetWideCaption(kPrivet);
    int eventWidth = 0;
    wide->OnMeasureItem = [&](runtime::TObject*, gui::TCanvas&, int& width, int& height) {
        eventWidth = width;
        height = 30;
    };

    // Glyph area (none) widened by 3, 3 to the text, the caption, 1 to
    // the edge, and the shortcut with 10 on either side.
    const gui::TSize plainSize = Measure(0);
    const int shortCut = MenuTextSize(u"Ctrl+N").Width;
    EXPECT_EQ(plainSize.Width, 3 + 3 + MenuTextSize(runtime::AnsiToWide(plain->Caption())).Width +
                                   1 + 10 + shortCut + 10);
    EXPECT_EQ(plainSize.Height, MenuTextSize(u"?").Height + 4);
    // The wide item is as much wider as its caption is.
    const gui::TSize wideSize = Measure(1);
    EXPECT_EQ(
        wideSize.Width - plainSize.Width,
        MenuTextSize(kPrivet).Width - MenuTextSize(runtime::AnsiToWide(plain->Caption())).Width);
    // The event sees the adjusted size and has the last word.
    EXPECT_EQ(eventWidth, wideSize.Width);
    EXPECT_EQ(wideSize.Height, 30);

    // Another owner-drawn menu's entry, whose data is its own, is left to
    // the system.
    int foreign = 0;
    MEASUREITEMSTRUCT other{};
    other.CtlType = ODT_MENU;
    other.itemID = wide->Command();
    other.itemData = reinterpret_cast<ULONG_PTR>(&foreign);
    SendMessageW(form_->Handle(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&other));
    EXPECT_EQ(other.itemWidth, 0u);
}

TEST_F(OwnerDrawnMenuTest, DrawsAtTheLayoutsPlaces) {
    auto* item = AddItem<TUniMenuItem>(gui::scCtrl | 'N');
    item->SetWideCaption(kPrivet);
    auto* checked = AddItem<TUniMenuItem>();
    checked->SetWideCaption(kPrivet);
    checked->SetChecked(true);
    auto* disabled = AddItem<TUniMenuItem>();
    disabled->SetWideCaption(kPrivet);
    disabled->SetEnabled(false);
    const gui::TSize text = MenuTextSize(kPrivet);
    const int top = (kHeight - text.Height) / 2;

    // Selected: the highlight behind the caption, which starts 6 pixels in
    // and is centred, and the shortcut ending 10 before the right edge.
    const uint32_t highlight = Pixel(gui::clHighlight);
    const gui::TDibSection selected = Draw(0, ODS_SELECTED);
    EXPECT_EQ(selected.Pixels()[0] & 0xFFFFFF, highlight);
    const gui::TRect caption = Ink(selected, highlight, 0, 6 + text.Width);
    EXPECT_EQ(caption.Left, 6 + TextInk(kPrivet).Left);
    EXPECT_GE(caption.Top, top);
    EXPECT_LE(caption.Bottom, top + text.Height);
    const gui::TRect shortCut = Ink(selected, highlight, 6 + text.Width, kWidth);
    EXPECT_EQ(shortCut.Right,
              kWidth - 1 - 10 - MenuTextSize(u"Ctrl+N").Width + TextInk(u"Ctrl+N").Right);

    // Checked: the check in the 16-pixel glyph area from x = 1 whose left
    // edge moved a pixel right (2..17), the caption 3 pixels after that
    // area widened by 2 on the right.
    const uint32_t menu = Pixel(gui::clMenu);
    const gui::TDibSection check = Draw(1, 0);
    const gui::TRect mark = Ink(check, menu, 0, 20);
    EXPECT_GE(mark.Left, 2);
    EXPECT_LE(mark.Right, 18);
    const gui::TRect checkedCaption = Ink(check, menu, 20, kWidth);
    EXPECT_EQ(checkedCaption.Left, 22 + TextInk(kPrivet).Left);

    // Disabled: embossed, in the shadow colour over its highlight copy a
    // pixel down and right (on a menu colour the highlight shows on).
    const int element = COLOR_MENU;
    const COLORREF oldMenu = GetSysColor(COLOR_MENU);
    const COLORREF grey = RGB(192, 192, 192);
    SetSysColors(1, &element, &grey);
    const gui::TDibSection gray = Draw(2, ODS_GRAYED | ODS_DISABLED);
    SetSysColors(1, &element, &oldMenu);
    const auto inkOf = [&gray](uint32_t color) {
        return InkWhere(gray, [color](uint32_t p) { return p == color; });
    };
    const gui::TRect raised = inkOf(Pixel(gui::clBtnHighlight));
    const gui::TRect shadow = inkOf(Pixel(gui::clBtnShadow));
    ASSERT_GT(raised.Right, 0);
    ASSERT_GT(shadow.Right, 0);
    EXPECT_EQ(raised.Right, shadow.Right + 1);
    EXPECT_EQ(raised.Bottom, shadow.Bottom + 1);
    EXPECT_GE(shadow.Left, 6);
}

// ---- the popup list ------------------------------------------------------------------------

TEST_F(UniControlsTest, PopupMenuSelectionShowsTheWideHint) {
    auto* menu = new gui::TPopupMenu(form_.get());
    auto* save = new TUniMenuItem(form_.get());
    save->SetWideCaption(kSave);
    save->SetWideHint(kSave + u"|" + kSavesFile);
    menu->Items()->Add(save);
    auto* plain = new gui::TMenuItem(form_.get());
    plain->SetCaption("Plain");
    plain->SetHint("Plain|Plain long");
    menu->Items()->Add(plain);
    auto* more = new TUniMenuItem(form_.get());
    more->SetWideCaption(kPrivet);
    more->SetWideHint(kPrivet + u"|" + kPoka);
    more->Add(new TUniMenuItem(form_.get()));
    menu->Items()->Add(more);
    HMENU native = menu->Handle();
    const auto select = [&](WPARAM item, UINT flags) {
        SendMessageW(form_->Handle(), WM_MENUSELECT, MAKEWPARAM(item, flags),
                     reinterpret_cast<LPARAM>(native));
        return UniApplication()->Hint();
    };
    EXPECT_EQ(select(save->Command(), MF_STRING), kSavesFile);
    EXPECT_EQ(select(plain->Command(), MF_STRING), u"Plain long");
    // A submenu's item is named by its position.
    EXPECT_EQ(select(2, MF_POPUP), kPoka);
    // An item of no popup menu clears the hint.
    EXPECT_EQ(select(0xEFFF, MF_STRING), u"");
}

TEST_F(UniControlsTest, MiddleEastMenuLoopShowsTheFirstWideCaption) {
    auto* menu = new gui::TPopupMenu(form_.get());
    auto* first = new TUniMenuItem(form_.get());
    first->SetWideCaption(kPrivet);
    menu->Items()->Add(first);
    HMENU native = menu->Handle();
    const auto overwrite = [&] {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING;
        wchar_t other[] = L"other";
        info.dwTypeData = other;
        SetMenuItemInfoW(native, first->Command(), FALSE, &info);
    };
    overwrite();
    SendMessageW(form_->Handle(), WM_ENTERMENULOOP, TRUE, 0);
    EXPECT_EQ(MenuString(native, first->Command(), MF_BYCOMMAND), u"other");
    {
        TSystemLocaleOverride middleEast(TSystemLocaleKind::MiddleEast);
        SendMessageW(form_->Handle(), WM_ENTERMENULOOP, TRUE, 0);
    }
    EXPECT_EQ(MenuString(native, first->Command(), MF_BYCOMMAND), kPrivet);
}

TEST_F(UniControlsTest, SystemLocaleKinds) {
    // Wine here runs an English system.
    EXPECT_EQ(SystemLocaleKindOfPlatform(), TSystemLocaleKind::Other);
    TSystemLocaleOverride farEast(TSystemLocaleKind::FarEast);
    EXPECT_EQ(SystemLocaleKind(), TSystemLocaleKind::FarEast);
    EXPECT_EQ(WideStripHotkeys(u"\u30D5\u30A1\u30A4\u30EB(&F)"), u"\u30D5\u30A1\u30A4\u30EB");
}

}  // namespace
}  // namespace controls::unicode
