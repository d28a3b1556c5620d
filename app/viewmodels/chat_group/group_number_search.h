#pragma once

#include "app/models/chat_group/chat_group_summary.h"

#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class GroupDiscoveryRepository;

// The group number as searched: trimmed and lower-cased, "group_" and eight
// letters or digits; nothing for anything else.
std::optional<QString> normalizedGroupNumber(const QString &text);

// The line under a found group's name: "已加入", "申请审核中", "群成员已满",
// "入群需审核", "符合条件可加入，无需审核" or "入群规则请查看详情", the first that
// applies. A member limit of 0 or less is no limit.
QString groupNumberResultStatus(const ChatGroupSummary &group);

// What a failed search says.
QString groupNumberSearchFailureText(std::exception_ptr error);

// The search of the find-by-number sheet. Each edit of the text makes any
// search under way stale: its answer is dropped and the button is free
// again. `current` answers whether the session that opened the sheet is
// still the one signed in; nothing is searched or shown otherwise.
class GroupNumberSearch : public QObject
{
    Q_OBJECT
public:
    static inline const QString wrongNumberText =
        QStringLiteral("请输入完整群号，例如 group_a1b2c3d4");
    static inline const QString notFoundText =
        QStringLiteral("未找到可通过群号查找的社群，请核对群号，或请群主分享邀请。");

    GroupNumberSearch(std::shared_ptr<GroupDiscoveryRepository> repository,
                      std::function<bool()> current, QObject *parent = nullptr);

    void textEdited();
    QCoro::Task<> search(QString text);

    bool isSearching() const { return m_searching; }
    const std::optional<QString> &errorText() const { return m_error; }
    const std::optional<ChatGroupSummary> &result() const { return m_result; }
    int requestCounter() const { return m_counter; }
    bool isCurrent() const { return m_current && m_current(); }

signals:
    void changed();

private:
    static QCoro::Task<> run(QPointer<GroupNumberSearch> self,
                             std::shared_ptr<GroupDiscoveryRepository> repository, QString code,
                             int request);

    std::shared_ptr<GroupDiscoveryRepository> m_repository;
    std::function<bool()> m_current;
    bool m_searching = false;
    std::optional<QString> m_error;
    std::optional<ChatGroupSummary> m_result;
    int m_counter = 0;
};

} // namespace orvat
