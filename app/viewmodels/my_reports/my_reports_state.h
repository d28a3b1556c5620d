#pragma once

#include "app/models/report/report_record.h"
#include "app/session/session_state.h"
#include "framework/state/provider_container.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The list of "我的举报" without widgets. It belongs to the account signed in
// when it was made: once the session identity moves on it shows nothing of
// the list and applies no answer any more. A reload empties the list at once
// and overtakes any load still running (its answer is dropped); "加载更多"
// merges the next page by id, a repeated id taking the earlier one's place.
class MyReportsState : public QObject
{
    Q_OBJECT
public:
    // Starts nothing: the page calls reload() once it shows.
    explicit MyReportsState(ProviderContainer &container, QObject *parent = nullptr);
    ~MyReportsState() override;

    const QList<ReportRecord> &records() const { return m_records; }
    bool hasMore() const { return m_hasMore; }
    bool isLoading() const { return m_loading; }
    // Empty when the last load did not fail.
    const QString &errorText() const { return m_error; }
    // The account moved on since the state was made.
    bool identityChanged() const;

    // From the start: the first open, a pull, F5 and "重试".
    QCoro::Task<> reload();
    // The next page, unless one is loading or there is none.
    QCoro::Task<> loadMore();

signals:
    void changed();

private:
    static QCoro::Task<> run(QPointer<MyReportsState> self, bool more);

    SessionIdentity currentIdentity() const;

    ProviderContainer &m_container;
    const SessionIdentity m_identity;
    ProviderSubscription m_identityWatch;
    QList<ReportRecord> m_records;
    std::optional<QString> m_nextCursor;
    bool m_hasMore = false;
    bool m_loading = false;
    QString m_error;
    quint64 m_generation = 0;
};

} // namespace orvat
