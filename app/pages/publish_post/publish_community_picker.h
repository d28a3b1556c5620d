#pragma once

#include "app/models/community/community_summary.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QStackedWidget;
class QVBoxLayout;

namespace orvat {

class CommunityRepository;

// The community sheet's content: the first page of the user's joined
// communities; choosing one closes the sheet with it. A failed request
// leaves the list empty.
class PublishCommunityPicker : public QWidget
{
    Q_OBJECT
public:
    explicit PublishCommunityPicker(std::shared_ptr<CommunityRepository> communities,
                                    QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    QList<CommunitySummary> communities() const { return m_communities; }
    // Chooses the row of `id` as a click does; false when there is none.
    bool choose(qint64 id);

private:
    static QCoro::Task<> fetch(QPointer<PublishCommunityPicker> self,
                               std::shared_ptr<CommunityRepository> communities);
    void showRows();

    QList<CommunitySummary> m_communities;
    bool m_loading = true;
    QStackedWidget *m_stack;
    QWidget *m_rows;
    QVBoxLayout *m_rowLayout;
};

QCoro::Task<std::optional<CommunitySummary>>
showPublishCommunityPicker(QPointer<QWidget> context,
                           std::shared_ptr<CommunityRepository> communities);

} // namespace orvat
