#pragma once

#include "app/viewmodels/creator_application/creator_access.h"
#include "framework/widgets/consumer_widget.h"

#include <QPointer>
#include <functional>

class QAbstractButton;
class QStackedLayout;

namespace orvat {

// Shows a creator tool only to an active creator, decided again on every
// rebuild from the session, the cached current user and the own profile
// (never from the network). Anyone else sees "当前账号不是有效UP主" with
// "返回我的"; a fresh sign-in whose profile is still loading sees a spinner.
// The tool is made the first time it may show.
class CreatorAccessGate : public ConsumerWidget
{
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget *()>;

    explicit CreatorAccessGate(PageFactory makePage, QWidget *parent = nullptr);

    CreatorAccess access() const { return m_access; }
    // The tool once made; null before.
    QWidget *page() const { return m_page; }
    QAbstractButton *backToMineButton() const { return m_backToMine; }

protected:
    void rebuild() override;

private:
    PageFactory m_makePage;
    QStackedLayout *m_stack;
    QWidget *m_waiting;
    QWidget *m_notice;
    QAbstractButton *m_backToMine = nullptr;
    QPointer<QWidget> m_page;
    CreatorAccess m_access = CreatorAccess::waiting;
};

} // namespace orvat
