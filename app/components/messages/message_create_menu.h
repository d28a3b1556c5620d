#pragma once

#include "app/components/common/buttons/focus_ring_button.h"

#include <functional>

namespace orvat {

enum class MessageCreateAction { scan, addFriend, createGroup };

// The "新建" button of the Messages page: it opens a small menu next to it
// with "扫一扫" (when scanning is offered), "添加朋友" and "发起群聊" (when
// the user may create groups), one menu at a time per navigator.
class MessageCreateMenu : public FocusRingButton
{
    Q_OBJECT
public:
    using Selected = std::function<void(MessageCreateAction)>;

    MessageCreateMenu(Selected onSelected, bool canCreateGroup, bool showScan,
                      QWidget *parent = nullptr);

    void setCanCreateGroup(bool canCreateGroup) { m_canCreateGroup = canCreateGroup; }
    bool canCreateGroup() const { return m_canCreateGroup; }

    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openMenu();

    Selected m_onSelected;
    bool m_canCreateGroup;
    bool m_showScan;
};

} // namespace orvat
