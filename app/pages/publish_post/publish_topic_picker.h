#pragma once

#include "app/models/post/content_topic.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace orvat {

class FeedRepository;

// The topic sheet's content: the catalogue with a check per chosen topic,
// at most 3 chosen, the activity topic fixed. "完成" closes the sheet with
// the chosen topics in the order they were chosen.
class PublishTopicPicker : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxTopics = 3;

    PublishTopicPicker(std::shared_ptr<FeedRepository> feed, QList<ContentTopic> chosen,
                       std::optional<qint64> activityTopicId, QWidget *parent = nullptr);
    ~PublishTopicPicker() override;

    QList<ContentTopic> chosen() const { return m_chosen; }
    // Taps a catalogue row as a click does; false when there is no such row.
    bool tapTopic(qint64 id);
    // Requests the catalogue; a second call while one runs does nothing.
    void load();
    bool isLoading() const { return m_loading; }
    QList<ContentTopic> catalogue() const { return m_catalogue; }

private:
    static QCoro::Task<> fetch(QPointer<PublishTopicPicker> self,
                               std::shared_ptr<FeedRepository> feed);
    void showCatalogue();
    void refreshRows();

    std::shared_ptr<FeedRepository> m_feed;
    QList<ContentTopic> m_chosen;
    std::optional<qint64> m_activityTopicId;
    QList<ContentTopic> m_catalogue;
    bool m_loading = false;
    QLabel *m_count;
    QStackedWidget *m_stack;
    QPushButton *m_retry;
    QLabel *m_empty;
    QWidget *m_rows;
    QVBoxLayout *m_rowLayout;
};

// Opens the sheet over `context`; the chosen topics, or nothing when dismissed.
QCoro::Task<std::optional<QList<ContentTopic>>>
showPublishTopicPicker(QPointer<QWidget> context, std::shared_ptr<FeedRepository> feed,
                       QList<ContentTopic> chosen, std::optional<qint64> activityTopicId);

} // namespace orvat
