/*
 * Decides what control a form tag makes, keeps each control's page values and user state, sizes
 * it, emits its place in the paint and turns it into submitted name=value lines. A TFormControlObj
 * joins its section list's current form, or a new unnamed one, when it is built, and removes
 * itself from the list's and every form's control lists when destroyed. ThtmlForm keeps its
 * controls in page order; a click goes through ControlClicked, which groups radio buttons, toggles
 * check boxes, resets each control from its page values, or collects the GetSubmission lines of
 * all its controls in order for the list's OnFormSubmit.
 */
#include "controls/html/forms.h"

#include <algorithm>

#include "controls/html/limits.h"
#include "controls/html/symbols.h"
#include "runtime/strings.h"

namespace html {

namespace {

// TYPE is cut to 20 characters before it is matched, and METHOD to 4, which still holds "post" and
// "get".
constexpr size_t kMaxTypeLength = 20;
constexpr size_t kMaxMethodLength = 4;

// The attribute's text, or empty when it is absent.
std::string TextOf(const TAttributeList& attributes, uint8_t symbol) {
    const TAttribute* a = attributes.Find(symbol);
    return a ? a->Text : std::string();
}

// Check boxes and radio buttons have a fixed size.
constexpr int32_t kCheckSize = 13;
constexpr int32_t kRadioHeight = 14;

}  // namespace

TFormControlKind FormControlKindOf(uint8_t symbol, const TAttributeList& attributes) {
    if (symbol == TextAreaSy) return TFormControlKind::TextArea;
    if (symbol == SelectSy) {
        const TAttribute* size = attributes.Find(SizeSy);
        // SIZE=3 gives a list box; SIZE=1 or no SIZE gives a combo box unless MULTIPLE is present.
        return attributes.Find(MultipleSy) || (size && size->IntValue > 1)
                   ? TFormControlKind::ListBox
                   : TFormControlKind::ComboBox;
    }
    static constexpr struct {
        const char* Type;
        TFormControlKind Kind;
    } kTypes[] = {
        {"text", TFormControlKind::Edit},         {"password", TFormControlKind::Password},
        {"submit", TFormControlKind::Submit},     {"reset", TFormControlKind::Reset},
        {"button", TFormControlKind::Button},     {"radio", TFormControlKind::Radio},
        {"checkbox", TFormControlKind::CheckBox}, {"hidden", TFormControlKind::Hidden},
        {"image", TFormControlKind::Image}};
    // The match ignores case, and an unknown or missing TYPE makes an edit.
    const std::string type =
        runtime::LowerCase(TextOf(attributes, TypeSy).substr(0, kMaxTypeLength));
    for (const auto& t : kTypes)
        if (type == t.Type) return t.Kind;
    return TFormControlKind::Edit;
}

TFormControlObj::TFormControlObj(TSectionList* list, TFormControlKind kind,
                                 const TAttributeList& attributes, int32_t pos)
    : MasterList(list), Kind(kind) {
    Pos = pos;
    Name = TextOf(attributes, NameSy);
    Value = TextOf(attributes, ValueSy);
    OnClickText = TextOf(attributes, OnClickSy);
    // SIZE sets both Size and Rows, then ROWS overrides Rows; each value is used only when
    // positive and is capped at kMaxPageLength.
    if (const TAttribute* a = attributes.Find(SizeSy); a && a->IntValue > 0)
        Size = Rows = std::min(a->IntValue, kMaxPageLength);
    if (const TAttribute* a = attributes.Find(RowsSy); a && a->IntValue > 0)
        Rows = std::min(a->IntValue, kMaxPageLength);
    if (const TAttribute* a = attributes.Find(ColsSy); a && a->IntValue > 0)
        Cols = std::min(a->IntValue, kMaxPageLength);
    // A check box without VALUE submits "on".
    if (kind == TFormControlKind::CheckBox && Value.empty()) Value = "on";
    IsChecked = attributes.Find(CheckedSy) != nullptr;
    // HasSize is set only for a positive SIZE, so a list's height comes from SIZE and not from its
    // option count.
    HasSize = attributes.Find(SizeSy) && Rows > 0 && attributes.Find(SizeSy)->IntValue > 0;
    MultiSelect = attributes.Find(MultipleSy) != nullptr;
    if (const TAttribute* a = attributes.Find(WrapSy)) {
        const std::string wrap = runtime::LowerCase(a->Text);
        // Only soft or hard wrapping sets WordWrap; a text area with it joins its lines without
        // line breaks when submitted.
        WordWrap = wrap == "soft" || wrap == "hard";
    }
    BaselineAligned = kind == TFormControlKind::CheckBox || kind == TFormControlKind::Radio;
    // Without a section list the control joins no form.
    if (!list) return;
    if (!list->CurrentForm) {
        // A control outside any FORM belongs to an unnamed form.
        list->FormList.push_back(std::make_unique<ThtmlForm>(list, TAttributeList()));
        list->CurrentForm = list->FormList.back().get();
    }
    MyForm = list->CurrentForm;
    MyForm->AppendControl(this);
    // Hidden inputs still submit through their form but stay out of FormControlList.
    if (kind != TFormControlKind::Hidden) list->FormControlList.push_back(this);
}

void TFormControlObj::AddOption(const std::string& text, const std::string& value, bool selected) {
    Options.push_back({text, value, selected});
    // The length counts the bytes of the text and never falls below its starting 3.
    LongestOption = std::max(LongestOption, static_cast<int32_t>(text.size()));
}

// Clears every pointer the section list keeps to this control, so later walks of those lists never
// reach a freed object.
TFormControlObj::~TFormControlObj() {
    if (!MasterList) return;
    if (MasterList->UrlFormControl == this) MasterList->UrlFormControl = nullptr;
    auto& all = MasterList->FormControlList;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    for (const auto& form : MasterList->FormList) {
        auto& own = form->ControlList;
        own.erase(std::remove(own.begin(), own.end(), this), own.end());
    }
}

void TFormControlObj::SetHeightWidth(TTextMeasure& measure) {
    TMyFont font;
    font.Name = MasterList ? MasterList->PreFontName : std::string();
    font.Fixed = true;
    font.NormalSize = font.Size = 10;
    // a is the width of one character in the fixed face; edits, lists and text areas are a per
    // character plus padding.
    const int32_t a = measure.Extent(font, "A");
    const int32_t lineHt = measure.Metrics(font).Height;
    // Products are formed in 64 bits and clamped to 0..kMaxPageLength, so a huge SIZE or COLS
    // cannot overflow.
    const auto clamp = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, 0, kMaxPageLength));
    };
    switch (Kind) {
        case TFormControlKind::Hidden:
        case TFormControlKind::Image:
            return;
        case TFormControlKind::Edit:
        case TFormControlKind::Password:
            // With a=8 and SIZE=10: 85 wide and 20 high.
            ObjWidth = clamp(int64_t{a} * Size + 5);
            ObjHeight = 20;
            break;
        case TFormControlKind::Submit:
        case TFormControlKind::Reset:
        case TFormControlKind::Button: {
            // Default captions are indexed by Kind minus Submit, which depends on Submit, Reset
            // and Button being consecutive in the enum.
            static constexpr const char* kCaptions[] = {"Submit", "Reset", "Button"};
            const std::string caption = !Value.empty()
                                            ? Value
                                            : kCaptions[static_cast<int>(Kind) -
                                                        static_cast<int>(TFormControlKind::Submit)];
            ObjWidth = clamp(int64_t{measure.Extent(font, caption)} + 20);
            ObjHeight = lineHt + 8;
            break;
        }
        case TFormControlKind::CheckBox:
            ObjWidth = ObjHeight = kCheckSize;
            break;
        case TFormControlKind::Radio:
            ObjWidth = kCheckSize;
            ObjHeight = kRadioHeight;
            break;
        case TFormControlKind::ListBox:
        case TFormControlKind::ComboBox: {
            constexpr int32_t kMaxAutoRows = 8;
            ObjWidth =
                clamp(int64_t{a} * LongestOption + (Kind == TFormControlKind::ListBox ? 15 : 30));
            const int32_t rows =
                HasSize ? Rows : std::clamp(static_cast<int32_t>(Options.size()), 1, kMaxAutoRows);
            // A combo box is always 20 high, whatever its rows.
            ObjHeight = Kind == TFormControlKind::ListBox ? clamp(int64_t{lineHt} * rows) : 20;
            break;
        }
        case TFormControlKind::TextArea:
            ObjWidth = clamp(int64_t{a} * Cols + 5);
            ObjHeight = clamp(int64_t{lineHt} * Rows + 5);
            break;
    }
}

void TFormControlObj::ResetToValue() {
    switch (Kind) {
        case TFormControlKind::Edit:
        case TFormControlKind::Password:
            Text = Value;
            break;
        case TFormControlKind::CheckBox:
        case TFormControlKind::Radio:
            Checked = IsChecked;
            break;
        case TFormControlKind::ListBox:
        case TFormControlKind::ComboBox:
            SelectedItems.assign(Options.size(), false);
            // With no option selected the first is current; with several selected the last becomes
            // ItemIndex, and only a multiple list box marks each of them.
            ItemIndex = Options.empty() ? -1 : 0;
            for (size_t i = 0; i < Options.size(); ++i)
                if (Options[i].Selected) {
                    if (MultiSelect && Kind == TFormControlKind::ListBox) SelectedItems[i] = true;
                    ItemIndex = static_cast<int>(i);
                }
            break;
        case TFormControlKind::TextArea:
            MemoLines = Lines;
            break;
        default:
            break;
    }
}

bool TFormControlObj::GetSubmission(int index, std::string& text) {
    text.clear();
    switch (Kind) {
        case TFormControlKind::Hidden:
        case TFormControlKind::Edit:
        case TFormControlKind::Password:
            if (index > 0) return false;
            // A hidden input sends its VALUE and an edit its current text, so an empty password
            // still sends "pw=".
            text = Name + "=" + (Kind == TFormControlKind::Hidden ? Value : Text);
            return true;
        case TFormControlKind::CheckBox:
        case TFormControlKind::Radio:
            if (index > 0) return false;
            // An unchecked box returns true with empty text, which the caller skips.
            if (Checked) text = Name + "=" + Value;
            return true;
        case TFormControlKind::ListBox:
        case TFormControlKind::ComboBox: {
            // One call per option index; an option that is not selected gives empty text.
            if (index < 0 || static_cast<size_t>(index) >= Options.size()) return false;
            const bool multi = MultiSelect && Kind == TFormControlKind::ListBox;
            const auto i = static_cast<size_t>(index);
            if (multi ? i < SelectedItems.size() && SelectedItems[i] : index == ItemIndex)
                text = Name + "=" + Options[i].Value;
            return true;
        }
        case TFormControlKind::TextArea: {
            if (index > 0) return false;
            text = Name + "=";
            for (size_t i = 0; i < MemoLines.size(); ++i) {
                if (i > 0 && !WordWrap) text += "\r\n";
                text += MemoLines[i];
            }
            return true;
        }
        case TFormControlKind::Image: {
            // An unclicked image sends nothing; the call for index 2, after the x and y lines,
            // sets XPos back to -1, so a click point is sent only once.
            if (XPos < 0 || index > 1) {
                if (index > 1) XPos = -1;
                return false;
            }
            // Without a name the lines are a bare "x=" and "y=".
            const std::string prefix = Name.empty() ? std::string() : Name + ".";
            text =
                prefix + (index == 0 ? "x=" + std::to_string(XPos) : "y=" + std::to_string(YPos));
            return true;
        }
        default:
            return false;
    }
}

void TFormControlObj::Show(int32_t x, int32_t y) {
    Left = x;
    Top = y;
    Visible = true;
}

void TFormControlObj::Hide() {
    Visible = false;
}

// Marks the control as painted, records (x, y) as its place, and emits a Control item ObjWidth by
// ObjHeight from there.
void TFormControlObj::Draw(THtmlCanvas& canvas, int32_t x, int32_t y) {
    ShowIt = true;
    Show(x, y);
    TDisplayItem item;
    item.What = TDisplayItem::Kind::Control;
    item.X = x;
    item.Y = y;
    item.X2 = x + ObjWidth;
    item.Y2 = y + ObjHeight;
    // The radio button's panel takes the cell's background when the cell has one, else the
    // document's, else 0.
    if (Kind == TFormControlKind::Radio)
        item.BkColor = MyCell && MyCell->BkGnd ? MyCell->BkColor
                       : MasterList            ? MasterList->Background
                                               : 0;
    canvas.Emit(item);
}

ThtmlForm::ThtmlForm(TSectionList* list, const TAttributeList& attributes) : MasterList(list) {
    // METHOD is cut to four characters; without one, Method stays "Get".
    if (const TAttribute* a = attributes.Find(MethodSy))
        Method = a->Text.substr(0, kMaxMethodLength);
    Action = TextOf(attributes, ActionSy);
    Target = TextOf(attributes, TargetSy);
    EncType = TextOf(attributes, EncTypeSy);
}

void ThtmlForm::AppendControl(TFormControlObj* control) {
    ControlList.push_back(control);
    if (control->Kind != TFormControlKind::Hidden) ++NonHiddenCount;
}

void ThtmlForm::DoRadios(TFormControlObj& radio) {
    // An unnamed radio button groups with no other.
    if (radio.Name.empty()) return;
    const std::string name = runtime::LowerCase(radio.Name);
    for (TFormControlObj* c : ControlList)
        if (c != &radio && c->Kind == TFormControlKind::Radio &&
            runtime::LowerCase(c->Name) == name)
            c->Checked = false;
}

void ThtmlForm::ResetControls() {
    for (TFormControlObj* c : ControlList) c->ResetToValue();
}

void ThtmlForm::SubmitTheForm(const std::string& extra) {
    // Without a handler nothing is collected.
    if (!MasterList || !MasterList->OnFormSubmit) return;
    std::vector<std::string> pairs;
    for (TFormControlObj* c : ControlList) {
        std::string text;
        // Asks each control for lines from index 0 until it returns false, keeping only the
        // non-empty ones.
        for (int i = 0; c->GetSubmission(i, text); ++i)
            if (!text.empty()) pairs.push_back(text);
    }
    if (!extra.empty()) pairs.push_back(extra);
    MasterList->OnFormSubmit(Action, Target, EncType, Method, pairs);
}

void ThtmlForm::ControlClicked(TFormControlObj& control) {
    switch (control.Kind) {
        case TFormControlKind::Radio:
            // A click on a radio button always checks it and never unchecks it; the form's others
            // of that name are then cleared.
            control.Checked = true;
            DoRadios(control);
            break;
        case TFormControlKind::CheckBox:
            control.Checked = !control.Checked;
            break;
        case TFormControlKind::Reset:
            ResetControls();
            break;
        case TFormControlKind::Submit:
            // A submit named go with value Go adds "go=Go" after the controls' lines.
            SubmitTheForm(control.Name.empty() ? std::string()
                                               : control.Name + "=" + control.Value);
            break;
        case TFormControlKind::Image:
            SubmitTheForm(std::string());
            break;
        default:
            break;
    }
}

}  // namespace html
