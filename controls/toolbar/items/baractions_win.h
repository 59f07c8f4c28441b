#pragma once

// The item tree's links to the class library: an item's action link over
// gui's action links, and image lists as the items see them.

#include <map>
#include <memory>

#include "controls/toolbar/items/baritem.h"
#include "gui/actions.h"
#include "gui/imagelist.h"

namespace toolbar {

// The link of an item to its action: each property follows the action only
// while the item still shows the action's value.
class TBarCustomItemActionLink : public gui::TActionLink, public IBarActionLink {
  public:
    TBarCustomItemActionLink(TBarCustomItem& item, gui::TBasicAction* action);

    // gui's link.
    bool IsAutoCheckLinked() const override;
    bool IsCaptionLinked() const override;
    bool IsCheckedLinked() const override;
    bool IsEnabledLinked() const override;
    bool IsHelpContextLinked() const override;
    bool IsHintLinked() const override;
    bool IsImageIndexLinked() const override;
    bool IsShortCutLinked() const override;
    bool IsVisibleLinked() const override;
    bool IsOnExecuteLinked() const override;
    void SetAutoCheck(bool value) override;
    void SetCaption(const std::string& value) override;
    void SetChecked(bool value) override;
    void SetEnabled(bool value) override;
    void SetHelpContext(int32_t value) override;
    void SetHint(const std::string& value) override;
    void SetImageIndex(int32_t value) override;
    void SetShortCut(gui::TShortCut value) override;
    void SetVisible(bool value) override;
    void SetOnExecute(const runtime::TNotifyEvent& value) override;
    // The action changed as a whole: the item takes its values again.
    void Change() override;

    // The item's view of it.
    runtime::TComponent* LinkedAction() const override { return Action(); }
    bool HasValues() const override { return CustomAction() != nullptr; }
    TBarActionValues Values() const override;
    bool BaseLinked(TBarLinkedProperty property) const override;
    bool IsOnExecute(const runtime::TNotifyEvent& handler) const override;
    bool ExecuteAction(runtime::TComponent* target) override;
    void UpdateAction() override;
    bool HintHook(std::u16string& hint) override;

  private:
    template <typename Apply>
    void Changing(TBarLinkedProperty property, Apply apply);

    TBarCustomItem& item_;
};

// An image list as items see it. One adapter per list; it lives as long as
// the list (owned by it as a component would be is not possible, so the
// caller keeps it).
class TBarImageListAdapter : public IBarImageList {
  public:
    explicit TBarImageListAdapter(gui::TCustomImageList& list) : list_(list) {}
    runtime::TComponent* Component() override { return &list_; }
    int Width() const override { return list_.Width(); }
    int Height() const override { return list_.Height(); }
    void RegisterChanges(TBarImageChangeLink* link) override;
    void UnRegisterChanges(TBarImageChangeLink* link) override;
    void Draw(TBarPaintContext& context, int x, int y, int index, bool enabled) override;

  private:
    gui::TCustomImageList& list_;
    std::map<TBarImageChangeLink*, std::unique_ptr<gui::TChangeLink>> links_;
};

}  // namespace toolbar
