#pragma once

#include "framework/widgets/provider_watcher.h"

namespace orvat {

// A widget that shows providers: rebuild() watch()es what it needs and sets
// its child widgets from it. rebuild() runs before the widget is first shown
// (or on the turn after construction, whichever comes first), then once per
// event-loop turn in which a watched provider changed. A widget made outside
// any ProviderScope builds once it is put inside one.
//
//   class UnreadBadge : public ConsumerWidget
//   {
//   public:
//       using ConsumerWidget::ConsumerWidget;
//   protected:
//       void rebuild() override { m_label->setText(QString::number(watch(unreadCountProvider))); }
//   };
class ConsumerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ConsumerWidget(QWidget *parent = nullptr);

protected:
    virtual void rebuild() = 0;

    template <typename L> decltype(auto) watch(const L &listenable)
    {
        return m_watcher.watch(listenable);
    }
    template <typename L> decltype(auto) read(const L &listenable)
    {
        return m_watcher.read(listenable);
    }
    template <typename L, typename F>
    void listen(const L &listenable, F &&onChange, Fire fire = Fire::OnChange)
    {
        m_watcher.listen(listenable, std::forward<F>(onChange), fire);
    }
    ProviderContainer &container() { return m_watcher.container(); }
    ProviderWatcher &watcher() { return m_watcher; }

    bool event(QEvent *event) override;

private:
    ProviderWatcher m_watcher;
};

} // namespace orvat
