#pragma once

// TCustomRichEdit and TRichEdit: a memo over the system's rich edit
// control. Text set to it that starts with "{\rtf" is read as rich text
// (RTF) unless PlainText is on; reading the text gives its characters.

#include "gui/stdctrls.h"

namespace gui {

class TCustomRichEdit : public TCustomMemo {
    RUNTIME_CLASS(TCustomRichEdit)

  public:
    explicit TCustomRichEdit(TComponent* owner);

    // Text is taken as it is, rich text markup included.
    bool PlainText() const { return plainText_; }
    void SetPlainText(bool value);
    // The selection shows only while the control has the focus.
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool value);

    // The selection moved.
    TNotifyEvent OnSelectionChange;

  protected:
    GUI_MESSAGE_MAP(TCustomRichEdit, TCustomMemo)
    void CNNotify(TMessage& msg);
    void WMSetText(TMessage& msg);

  protected:
    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;

  private:
    bool plainText_ = false;
    bool hideSelection_ = true;
};

class TRichEdit : public TCustomRichEdit {
    RUNTIME_CLASS(TRichEdit)

  public:
    explicit TRichEdit(TComponent* owner) : TCustomRichEdit(owner) {}
};

}  // namespace gui
