#pragma once

#include "app/session/session_state.h"
#include "framework/json/json.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace orvat {

class GroupGovernanceRepository;

// One piece of a management change's sentence.
struct GroupManagementNoticeSpan
{
    QString text;
    bool bold = false;
    friend bool operator==(const GroupManagementNoticeSpan &,
                           const GroupManagementNoticeSpan &) = default;
};

// The sentence of one management change, names through the viewer's remarks.
QList<GroupManagementNoticeSpan> groupManagementNoticeSpan(const QObject *context,
                                                           const Json &notice);
QString groupManagementNoticeText(const QList<GroupManagementNoticeSpan> &spans);

// "管理变更": the management changes of the viewer's groups, newest first,
// paged by `before`, with a read mark per row. Reloads from the start when
// shown, when the notice-reload counter moves and when the session identity
// changes; rows this client marked read stay read across those reloads until
// the session changes.
class GroupManagementNoticesSection : public QWidget
{
    Q_OBJECT
public:
    explicit GroupManagementNoticesSection(ProviderContainer &container, QWidget *parent = nullptr);
    ~GroupManagementNoticesSection() override;

    const QList<Json> &items() const { return m_items; }
    bool hasMore() const { return m_hasMore; }
    bool isLoading() const { return m_loading; }
    bool isReading() const { return m_reading; }
    // The next page; nothing while loading or at the end.
    void loadMore();
    // "标为已读" of the row with this id.
    void markRead(const QString &id);

signals:
    // After each change of what the section shows.
    void changed();

private:
    void load(bool reset);
    void sessionChanged();
    void applyPage(const Json &data);
    void finishRead(const QString &id);
    void rebuild();
    QWidget *buildRow(const Json &item, QWidget *parent);
    static QCoro::Task<> fetch(QPointer<GroupManagementNoticesSection> self, qint64 generation,
                               SessionIdentity identity,
                               std::shared_ptr<GroupGovernanceRepository> repository,
                               std::optional<QString> cursor);
    static QCoro::Task<> sendRead(QPointer<GroupManagementNoticesSection> self, qint64 sequence,
                                  SessionIdentity identity,
                                  std::shared_ptr<GroupGovernanceRepository> repository,
                                  QString id);

    ProviderContainer &m_container;
    SessionIdentity m_identity;
    QList<Json> m_items;
    QSet<QString> m_usedCursors;
    std::optional<QString> m_cursor;
    bool m_hasMore = true;
    bool m_loading = false;
    bool m_failed = false;
    bool m_reading = false;
    qint64 m_readSequence = 0;
    QHash<QString, QString> m_readMarks;
    qint64 m_loadGeneration = 0;
    QVBoxLayout *m_body;
    QList<QWidget *> m_shown;
    ProviderSubscription m_refreshSubscription;
    ProviderSubscription m_identitySubscription;
};

} // namespace orvat
