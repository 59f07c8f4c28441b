// The window controls of a page's forms. The document's control object
// keeps the state a submission reads; the window shows it and is read back
// before the state is used, and written again whenever the form changes it
// (a reset, a radio group).
#include "controls/html/formcontrols_win.h"

#include <algorithm>
#include <memory>

#include "controls/html/htmlview_win.h"
#include "controls/html/symbols.h"
#include "gui/extctrls.h"
#include "gui/stdctrls.h"

namespace html {

namespace {

// Window controls start above the view, out of sight, until a paint
// places them.
constexpr int kStartTop = -400;
constexpr int kStartWidth = 120;
constexpr int kStartHeight = 20;
constexpr int kFontSize = 10;
// A focused control closer than this to the panel's bottom is scrolled up.
constexpr int32_t kBottomMargin = 20;

class TWinFormControlObj : public TFormControlObj {
  public:
    TWinFormControlObj(ThtmlView& view, TFormControlKind kind, const TAttributeList& attributes,
                       int32_t pos);
    ~TWinFormControlObj() override;

    void SetHeightWidth(TTextMeasure& measure) override;
    void Show(int32_t x, int32_t y) override;
    void Hide() override;
    bool HasFocus() const override { return hosted_->Focused(); }
    void ResetToValue() override;
    bool GetSubmission(int index, std::string& text) override;

    gui::TWinControl* Hosted() const { return hosted_; }
    gui::TWinControl* Placed() const { return window_.get(); }

  private:
    void MakeWindow(const TAttributeList& attributes);
    void SetFixedFont(gui::TWinControl& control) const;
    // The object's state to the window, and the window's back.
    void Push();
    void Pull();
    void Entered();
    void Clicked();
    void KeyDown(uint16_t key);
    void RefillItems(runtime::TStrings& items) const;

    ThtmlView& view_;
    std::unique_ptr<gui::TWinControl> window_;
    gui::TWinControl* hosted_ = nullptr;
    gui::TRect placed_;
    // Writing the state clicks check boxes and radio buttons as a user
    // would; those clicks are not the user's.
    bool pushing_ = false;
    // Goes with the object: a click's handlers can tell whether they freed it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

TWinFormControlObj::TWinFormControlObj(ThtmlView& view, TFormControlKind kind,
                                       const TAttributeList& attributes, int32_t pos)
    : TFormControlObj(&view.Document(), kind, attributes, pos), view_(view) {
    MakeWindow(attributes);
    hosted_->OnEnter = [this](runtime::TObject*) { Entered(); };
    hosted_->OnExit = [this](runtime::TObject*) { view_.Document().HideControls(); };
    hosted_->OnClick = [this](runtime::TObject*) {
        if (!pushing_) Clicked();
    };
    hosted_->OnKeyDown = [this](runtime::TObject*, uint16_t& key, runtime::TShiftState) {
        KeyDown(key);
    };
}

TWinFormControlObj::~TWinFormControlObj() {
    // The window's last focus and click events must not reach an object
    // that is going.
    hosted_->OnEnter = nullptr;
    hosted_->OnExit = nullptr;
    hosted_->OnClick = nullptr;
    hosted_->OnKeyDown = nullptr;
}

void TWinFormControlObj::SetFixedFont(gui::TWinControl& control) const {
    control.SetParentFont(false);
    control.Font()->SetName(MasterList->PreFontName);
    control.Font()->SetSize(kFontSize);
}

void TWinFormControlObj::MakeWindow(const TAttributeList& attributes) {
    switch (Kind) {
        case TFormControlKind::Edit:
        case TFormControlKind::Password: {
            auto edit = std::make_unique<gui::TEdit>(nullptr);
            if (const TAttribute* a = attributes.Find(MaxLengthSy); a && a->IntValue > 0)
                edit->SetMaxLength(a->IntValue);
            if (Kind == TFormControlKind::Password) edit->SetPasswordChar('*');
            SetFixedFont(*edit);
            window_ = std::move(edit);
            break;
        }
        case TFormControlKind::Submit:
        case TFormControlKind::Reset:
        case TFormControlKind::Button: {
            static constexpr const char* kCaptions[] = {"Submit", "Reset", "Button"};
            auto button = std::make_unique<gui::TButton>(nullptr);
            button->SetText(!Value.empty() ? Value
                                           : kCaptions[static_cast<int>(Kind) -
                                                       static_cast<int>(TFormControlKind::Submit)]);
            window_ = std::move(button);
            break;
        }
        case TFormControlKind::CheckBox:
            window_ = std::make_unique<gui::TCheckBox>(nullptr);
            break;
        case TFormControlKind::Radio: {
            // Each radio button in a panel of its own: the page's groups
            // are the forms' names, not the windows' parents.
            auto panel = std::make_unique<gui::TPanel>(nullptr);
            panel->SetBevelOuter(gui::bvNone);
            panel->SetParentColor(false);
            auto* radio = new gui::TRadioButton(panel.get());
            radio->SetParent(panel.get());
            radio->SetBounds(0, 0, ObjWidth, ObjHeight);
            hosted_ = radio;
            window_ = std::move(panel);
            break;
        }
        case TFormControlKind::ListBox: {
            auto list = std::make_unique<gui::TListBox>(nullptr);
            list->SetMultiSelect(MultiSelect);
            SetFixedFont(*list);
            window_ = std::move(list);
            break;
        }
        case TFormControlKind::ComboBox: {
            auto combo = std::make_unique<gui::TComboBox>(nullptr);
            combo->SetStyle(gui::csDropDownList);
            SetFixedFont(*combo);
            window_ = std::move(combo);
            break;
        }
        case TFormControlKind::TextArea: {
            auto memo = std::make_unique<gui::TMemo>(nullptr);
            memo->SetScrollBars(WordWrap ? gui::ssVertical : gui::ssBoth);
            memo->SetWordWrap(WordWrap);
            SetFixedFont(*memo);
            window_ = std::move(memo);
            break;
        }
        case TFormControlKind::Hidden:
        case TFormControlKind::Image:
            break;
    }
    window_->SetBounds(0, kStartTop, kStartWidth, kStartHeight);
    if (!hosted_) hosted_ = window_.get();
}

void TWinFormControlObj::SetHeightWidth(TTextMeasure& measure) {
    TFormControlObj::SetHeightWidth(measure);
    if (window_->Parent() == nullptr) {
        window_->SetParent(view_.PaintPanel());
        Push();
    }
    switch (Kind) {
        case TFormControlKind::ListBox:
        case TFormControlKind::TextArea:
        case TFormControlKind::ComboBox:
            // Lists and memos are sized by their client area, inside their
            // frames and bars (a drop-down list by its width alone); the
            // text makes room for the whole window.
            if (view_.PaintPanel()->HandleAllocated()) window_->HandleNeeded();
            // Twice: a bar that the first size shows or hides changes the
            // client area again.
            for (int pass = 0; pass < 2; ++pass)
                window_->SetClientSize(ObjWidth, Kind == TFormControlKind::ComboBox
                                                     ? window_->ClientHeight()
                                                     : ObjHeight);
            ObjWidth = window_->Width();
            ObjHeight = window_->Height();
            break;
        default:
            window_->SetBounds(window_->Left(), window_->Top(), ObjWidth, ObjHeight);
            if (Kind == TFormControlKind::Radio) hosted_->SetBounds(0, 0, ObjWidth, ObjHeight);
            break;
    }
}

void TWinFormControlObj::Show(int32_t x, int32_t y) {
    TFormControlObj::Show(x, y);
    if (Kind == TFormControlKind::Radio)
        window_->SetColor(
            GuiColor(MyCell && MyCell->BkGnd ? MyCell->BkColor : MasterList->Background));
    // A paint places the control again and again at the same spot; only a
    // change moves the window (and makes the panel paint again).
    const gui::TRect bounds{x, y, x + ObjWidth, y + ObjHeight};
    if (bounds != placed_) {
        placed_ = bounds;
        window_->SetBounds(x, y, ObjWidth, ObjHeight);
    }
    window_->SetVisible(true);
}

void TWinFormControlObj::Hide() {
    TFormControlObj::Hide();
    window_->SetVisible(false);
}

void TWinFormControlObj::ResetToValue() {
    TFormControlObj::ResetToValue();
    // The parser resets the control before it has a parent; its first
    // layout writes the state then.
    if (window_->Parent() != nullptr) Push();
}

bool TWinFormControlObj::GetSubmission(int index, std::string& text) {
    if (index == 0) Pull();
    return TFormControlObj::GetSubmission(index, text);
}

void TWinFormControlObj::RefillItems(runtime::TStrings& items) const {
    items.BeginUpdate();
    items.Clear();
    for (const TOptionObj& option : Options) items.Add(option.Text);
    items.EndUpdate();
}

void TWinFormControlObj::Push() {
    pushing_ = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{pushing_};
    switch (Kind) {
        case TFormControlKind::Edit:
        case TFormControlKind::Password:
            window_->SetText(Text);
            break;
        case TFormControlKind::CheckBox:
            static_cast<gui::TCheckBox&>(*window_).SetChecked(Checked);
            break;
        case TFormControlKind::Radio:
            static_cast<gui::TRadioButton&>(*hosted_).SetChecked(Checked);
            break;
        case TFormControlKind::ListBox: {
            auto& list = static_cast<gui::TListBox&>(*window_);
            RefillItems(*list.Items());
            if (MultiSelect) {
                for (size_t i = 0; i < Options.size() && i < SelectedItems.size(); ++i)
                    list.SetSelected(static_cast<int>(i), SelectedItems[i]);
            } else {
                list.SetItemIndex(ItemIndex);
            }
            if (list.HandleAllocated()) SendMessageW(list.WindowHandle(), LB_SETTOPINDEX, 0, 0);
            break;
        }
        case TFormControlKind::ComboBox: {
            auto& combo = static_cast<gui::TComboBox&>(*window_);
            RefillItems(*combo.Items());
            combo.SetItemIndex(ItemIndex);
            break;
        }
        case TFormControlKind::TextArea: {
            auto& memo = static_cast<gui::TMemo&>(*window_);
            memo.Lines()->BeginUpdate();
            memo.Lines()->Clear();
            for (const std::string& line : MemoLines) memo.Lines()->Add(line);
            memo.Lines()->EndUpdate();
            memo.SetSelStart(0);
            memo.SetSelLength(0);
            break;
        }
        default:
            break;
    }
}

void TWinFormControlObj::Pull() {
    switch (Kind) {
        case TFormControlKind::Edit:
        case TFormControlKind::Password:
            Text = window_->Text();
            break;
        case TFormControlKind::CheckBox:
            Checked = static_cast<gui::TCheckBox&>(*window_).Checked();
            break;
        case TFormControlKind::Radio:
            Checked = static_cast<gui::TRadioButton&>(*hosted_).Checked();
            break;
        case TFormControlKind::ListBox: {
            auto& list = static_cast<gui::TListBox&>(*window_);
            const int count = list.Items()->Count();
            ItemIndex = list.ItemIndex();
            SelectedItems.assign(static_cast<size_t>(count), false);
            for (int i = 0; i < count; ++i)
                SelectedItems[static_cast<size_t>(i)] = list.Selected(i);
            break;
        }
        case TFormControlKind::ComboBox:
            ItemIndex = static_cast<gui::TComboBox&>(*window_).ItemIndex();
            break;
        case TFormControlKind::TextArea: {
            const runtime::TStrings& lines = *static_cast<gui::TMemo&>(*window_).Lines();
            MemoLines.clear();
            for (int i = 0; i < lines.Count(); ++i) MemoLines.push_back(lines.Strings(i));
            break;
        }
        default:
            break;
    }
}

// The focus came: the view scrolls the control into sight, and every
// control the last paint did not place waits just off screen, where the
// focus can still move through it.
void TWinFormControlObj::Entered() {
    TSectionList& list = view_.Document();
    const int32_t panelHeight = view_.PaintPanel()->Height();
    const int32_t top = ShowIt ? Top + list.YOff : DrawY;
    if (top < list.YOff || top > list.YOff + panelHeight - kBottomMargin)
        view_.ScrollTo(top - panelHeight / 2);
    for (TFormControlObj* c : list.FormControlList)
        if (!c->ShowIt) c->Show(kOffScreenLeft, c->Top);
}

void TWinFormControlObj::Clicked() {
    TSectionList& list = view_.Document();
    Pull();
    if (Kind == TFormControlKind::Radio && MyForm) {
        MyForm->DoRadios(*this);
        for (TFormControlObj* c : MyForm->ControlList)
            if (c != this && c->Kind == TFormControlKind::Radio)
                if (auto* radio = dynamic_cast<TWinFormControlObj*>(c)) radio->Push();
    }
    if (list.OnObjectClick) {
        // A handler that loads another page frees this control with its
        // page: nothing is left to reset or submit.
        const std::weak_ptr<bool> alive = alive_;
        list.OnObjectClick(*this);
        if (alive.expired()) return;
    }
    if (!MyForm) return;
    if (Kind == TFormControlKind::Reset)
        MyForm->ResetControls();
    else if (Kind == TFormControlKind::Submit)
        MyForm->SubmitTheForm(Name.empty() ? std::string() : Name + "=" + Value);
}

void TWinFormControlObj::KeyDown(uint16_t key) {
    const bool edit = Kind == TFormControlKind::Edit || Kind == TFormControlKind::Password;
    if (edit && key == VK_RETURN && MyForm) MyForm->SubmitTheForm(std::string());
}

}  // namespace

std::unique_ptr<TFormControlObj> MakeViewFormControl(ThtmlView& view, TFormControlKind kind,
                                                     const TAttributeList& attributes,
                                                     int32_t pos) {
    if (kind == TFormControlKind::Hidden || kind == TFormControlKind::Image)
        return std::make_unique<TFormControlObj>(&view.Document(), kind, attributes, pos);
    return std::make_unique<TWinFormControlObj>(view, kind, attributes, pos);
}

void ClickImageControl(TSectionList& list) {
    TFormControlObj* control = list.UrlFormControl;
    if (!control) return;
    if (list.OnObjectClick) list.OnObjectClick(*control);
    control->XPos = list.UrlFormX;
    control->YPos = list.UrlFormY;
    if (control->MyForm) control->MyForm->ControlClicked(*control);
}

gui::TWinControl* HostedControl(const TFormControlObj& control) {
    const auto* c = dynamic_cast<const TWinFormControlObj*>(&control);
    return c ? c->Hosted() : nullptr;
}

gui::TWinControl* PlacedControl(const TFormControlObj& control) {
    const auto* c = dynamic_cast<const TWinFormControlObj*>(&control);
    return c ? c->Placed() : nullptr;
}

}  // namespace html
