#pragma once

// TCheckListBox: a list box with a check box before each item, which a
// click on the box or the space bar turns.

#include <string>
#include <vector>

#include "gui/stdctrls.h"

namespace gui {

class TCheckListBox : public TCustomListBox {
    RUNTIME_CLASS(TCheckListBox)

  public:
    explicit TCheckListBox(TComponent* owner);
    ~TCheckListBox() override;

    // EListError for an index outside the items. Checks stay with their
    // items when the list is sorted or items move.
    bool Checked(int index) const { return State(index) == cbChecked; }
    void SetChecked(int index, bool value) { SetState(index, value ? cbChecked : cbUnchecked); }
    TCheckBoxState State(int index) const;
    void SetState(int index, TCheckBoxState value);
    // A click goes unchecked, checked, grayed and round again.
    bool AllowGrayed() const { return allowGrayed_; }
    void SetAllowGrayed(bool value) { allowGrayed_ = value; }

    // The user turned a check box.
    TNotifyEvent OnClickCheck;

  protected:
    GUI_MESSAGE_MAP(TCheckListBox, TCustomListBox)
    void CNDrawItem(TMessage& msg);
    void WMLButtonDown(TMessage& msg);
    void WMChar(TMessage& msg);

  protected:
    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;
    void ItemInserted(int index, const std::string& text) override;
    void ItemDeleted(int index) override;
    void ItemsReset() override;

  private:
    struct TEntry {
        std::string text;
        TCheckBoxState state = cbUnchecked;
    };
    // The width of the check box column.
    int CheckWidth() const;
    void ToggleByUser(int index);
    void InvalidateItem(int index);
    void CheckIndex(int index) const;

    // The items with their checks, in the list's order.
    std::vector<TEntry> entries_;
    bool allowGrayed_ = false;
};

}  // namespace gui
