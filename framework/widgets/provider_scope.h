#pragma once

#include "framework/state/provider_container.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace orvat {

// Gives a widget subtree its ProviderContainer: widgets inside find it by
// walking up their parents (ProviderScope::containerOf). The scope either
// owns a container (made from overrides) or shares one that outlives it.
// Its children are destroyed before an owned container ends, so their
// subscriptions close while the container still exists.
class ProviderScope : public QWidget
{
    Q_OBJECT

public:
    explicit ProviderScope(std::vector<Override> overrides = {}, QWidget *parent = nullptr);
    explicit ProviderScope(ProviderContainer &shared, QWidget *parent = nullptr);
    ~ProviderScope() override;

    ProviderContainer &container() const { return *m_container; }

    // Shows `child` filling the scope (the scope takes it over).
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    // The container of the nearest scope at or above `object`, or null.
    static ProviderContainer *containerOf(const QObject *object);

private:
    std::unique_ptr<ProviderContainer> m_owned;
    ProviderContainer *m_container;
    QPointer<QWidget> m_child;
};

} // namespace orvat
