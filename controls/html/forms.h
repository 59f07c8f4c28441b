#pragma once

// Forms and the objects their controls are inside text: what kind of
// control an INPUT, SELECT or TEXTAREA makes, its name and value, its size
// and where the last paint put it. The window controls themselves come
// with the viewer control, which derives from TFormControlObj.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/html/section.h"

namespace html {

class ThtmlForm;

enum class TFormControlKind {
    Hidden,
    Edit,
    Password,
    Submit,
    Reset,
    Button,
    Radio,
    CheckBox,
    Image,
    ListBox,
    ComboBox,
    TextArea
};

// What AddFormControl makes for a tag: INPUT by its TYPE, SELECT a list
// box when it has MULTIPLE or a SIZE above 1, TEXTAREA a text area.
TFormControlKind FormControlKindOf(uint8_t symbol, const TAttributeList& attributes);

// One OPTION of a SELECT: its text, the value it submits (its text when it
// has no VALUE) and whether it starts selected.
struct TOptionObj {
    std::string Text;
    std::string Value;
    bool Selected = false;
};

class TFormControlObj : public TFloatingObj {
  public:
    TFormControlObj(TSectionList* list, TFormControlKind kind, const TAttributeList& attributes,
                    int32_t pos);
    ~TFormControlObj() override;

    // Sizes the control from its font (the document's fixed-pitch face at
    // size 10) before every layout.
    virtual void SetHeightWidth(TTextMeasure& measure);
    // The window control: shown at (x, y) in view coordinates, hidden, or
    // kept off screen where focus can still reach it.
    virtual void Show(int32_t x, int32_t y);
    virtual void Hide();
    virtual bool HasFocus() const { return false; }
    // Back to the state the page gave (text, checks, selections, lines).
    virtual void ResetToValue();
    // The index-th name=value line the control submits: false after its
    // last; an empty text adds nothing.
    virtual bool GetSubmission(int index, std::string& text);
    // The parser fills a SELECT's options and a TEXTAREA's body lines.
    void AddOption(const std::string& text, const std::string& value, bool selected);
    void AddLine(const std::string& text) { Lines.push_back(text); }
    // Emits the control's place (a radio button's with its panel colour).
    void Draw(THtmlCanvas& canvas, int32_t x, int32_t y) override;

    TSectionList* MasterList;
    ThtmlForm* MyForm = nullptr;
    TFormControlKind Kind;
    std::string Name;
    std::string Value;
    std::string OnClickText;
    int32_t Size = 20;  // edits: characters
    int32_t Rows = 5;   // text areas and list boxes
    int32_t Cols = 30;
    // Check boxes and radio buttons sit on the text baseline.
    bool BaselineAligned = false;
    // Placed by the last paint.
    bool ShowIt = false;
    // Where the window control is (view coordinates) and whether it shows.
    int32_t Left = 0;
    int32_t Top = -400;
    bool Visible = false;
    // The image that shows an image control.
    TFloatingObj* Image = nullptr;
    // The cell it stands in: a radio button's panel shows the cell's
    // background when it has one, else the document's.
    TCell* MyCell = nullptr;
    // SELECT: its options and the length of the longest text (at least 3).
    std::vector<TOptionObj> Options;
    int32_t LongestOption = 3;
    // TEXTAREA: the body as the page gave it, one entry a line.
    std::vector<std::string> Lines;

    // The state a user changes, which the window control shows: an edit's
    // text, a check box's or radio button's check (IsChecked is the
    // page's), a list's selection, a text area's lines and wrapping, an
    // image button's click point (XPos -1 when not clicked).
    std::string Text;
    bool Checked = false;
    bool IsChecked = false;
    bool HasSize = false;
    bool MultiSelect = false;
    std::vector<bool> SelectedItems;
    int ItemIndex = -1;
    std::vector<std::string> MemoLines;
    bool WordWrap = false;
    int32_t XPos = -1;
    int32_t YPos = -1;
};

// The position off screen where a control not reached by the last paint
// waits while another control of the document has the focus.
inline constexpr int32_t kOffScreenLeft = -4000;

class ThtmlForm {
  public:
    ThtmlForm(TSectionList* list, const TAttributeList& attributes);
    void AppendControl(TFormControlObj* control);
    // Unchecks the form's other radio buttons of the same name (any case).
    void DoRadios(TFormControlObj& radio);
    void ResetControls();
    // The controls' lines in order, then the extra one when not empty, to
    // the document's submit handler (nothing without one).
    void SubmitTheForm(const std::string& extra);
    // A control's click: a radio button checks and groups, a reset button
    // resets, a submit button submits with its Name=Value when named.
    void ControlClicked(TFormControlObj& control);

    TSectionList* MasterList;
    std::string Method = "Get";
    std::string Action;
    std::string Target;
    std::string EncType;
    std::vector<TFormControlObj*> ControlList;  // their blocks own them
    int NonHiddenCount = 0;
};

}  // namespace html
