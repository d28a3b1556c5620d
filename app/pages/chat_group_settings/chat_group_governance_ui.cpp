#include "chat_group_governance_ui.h"

#include <QWidget>

namespace orvat {

namespace {

QCoro::Task<std::optional<QSet<qint64>>> noAdmins(QList<ChatGroupMember>, QSet<qint64>)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<ChatGroupMember>> noOwner(qint64)
{
    co_return std::nullopt;
}

} // namespace

ChatGroupGovernanceUi makeChatGroupGovernanceUi(QWidget *page)
{
    Q_UNUSED(page);
    return {&noAdmins, &noOwner};
}

} // namespace orvat
