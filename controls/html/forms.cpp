#include "controls/html/forms.h"

#include <algorithm>

#include "controls/html/limits.h"
#include "controls/html/symbols.h"
#include "runtime/strings.h"

namespace html {

namespace {

constexpr size_t kMaxTypeLength = 20;
constexpr size_t kMaxMethodLength = 4;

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
    if (const TAttribute* a = attributes.Find(SizeSy); a && a->IntValue > 0)
        Size = Rows = std::min(a->IntValue, kMaxPageLength);
    if (const TAttribute* a = attributes.Find(RowsSy); a && a->IntValue > 0)
        Rows = std::min(a->IntValue, kMaxPageLength);
    if (const TAttribute* a = attributes.Find(ColsSy); a && a->IntValue > 0)
        Cols = std::min(a->IntValue, kMaxPageLength);
    if (kind == TFormControlKind::CheckBox && Value.empty()) Value = "on";
    BaselineAligned = kind == TFormControlKind::CheckBox || kind == TFormControlKind::Radio;
    if (!list) return;
    if (!list->CurrentForm) {
        // A control outside any FORM belongs to an unnamed form.
        list->FormList.push_back(std::make_unique<ThtmlForm>(list, TAttributeList()));
        list->CurrentForm = list->FormList.back().get();
    }
    MyForm = list->CurrentForm;
    MyForm->AppendControl(this);
    if (kind != TFormControlKind::Hidden) list->FormControlList.push_back(this);
}

void TFormControlObj::AddOption(const std::string& text, const std::string& value, bool selected) {
    Options.push_back({text, value, selected});
    LongestOption = std::max(LongestOption, static_cast<int32_t>(text.size()));
}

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
    const int32_t a = measure.Extent(font, "A");
    const int32_t lineHt = measure.Metrics(font).Height;
    const auto clamp = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, 0, kMaxPageLength));
    };
    switch (Kind) {
        case TFormControlKind::Hidden:
        case TFormControlKind::Image:
            return;
        case TFormControlKind::Edit:
        case TFormControlKind::Password:
            ObjWidth = clamp(int64_t{a} * Size + 5);
            ObjHeight = 20;
            break;
        case TFormControlKind::Submit:
        case TFormControlKind::Reset:
        case TFormControlKind::Button: {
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
        case TFormControlKind::ComboBox:
            // Options come with the SELECT body; until then three characters.
            ObjWidth = clamp(int64_t{a} * 3 + (Kind == TFormControlKind::ListBox ? 15 : 30));
            ObjHeight = Kind == TFormControlKind::ListBox ? clamp(int64_t{lineHt} * Rows) : 20;
            break;
        case TFormControlKind::TextArea:
            ObjWidth = clamp(int64_t{a} * Cols + 5);
            ObjHeight = clamp(int64_t{lineHt} * Rows + 5);
            break;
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

void TFormControlObj::Draw(THtmlCanvas& canvas, int32_t x, int32_t y) {
    ShowIt = true;
    Show(x, y);
    TDisplayItem item;
    item.What = TDisplayItem::Kind::Control;
    item.X = x;
    item.Y = y;
    item.X2 = x + ObjWidth;
    item.Y2 = y + ObjHeight;
    if (Kind == TFormControlKind::Radio)
        item.BkColor = MyCell && MyCell->BkGnd ? MyCell->BkColor
                       : MasterList            ? MasterList->Background
                                               : 0;
    canvas.Emit(item);
}

ThtmlForm::ThtmlForm(TSectionList* list, const TAttributeList& attributes) : MasterList(list) {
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

}  // namespace html
