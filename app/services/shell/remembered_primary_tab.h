#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class PrimaryPageCache;

// The inner tab a primary page showed last (its key "selection." + scope in
// the display cache), so the page opens on it again. A restore that a newer
// selection or an account switch overtook yields nothing: the user's choice
// and the new account win over what was stored.
class RememberedPrimaryTab
{
public:
    RememberedPrimaryTab(std::shared_ptr<PrimaryPageCache> cache, QString scope);

    // Notes a selection, then stores it.
    QCoro::Task<> select(QString value);
    QCoro::Task<std::optional<QString>> restore();
    // Notes a selection without storing it.
    void touched();

    QString key() const;

private:
    struct State
    {
        std::shared_ptr<PrimaryPageCache> cache;
        QString scope;
        quint64 changes = 0;
    };
    static QCoro::Task<std::optional<QString>> restoreFrom(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

} // namespace orvat
