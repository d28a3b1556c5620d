#pragma once

#include "app/models/post/content_topic.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace orvat {

class ThumbnailRemoveButton;
class WrapLayout;

// The chosen topics as chips "#name"; every chip but the activity topic's
// has a remove button.
class PublishTopicChips : public QWidget
{
    Q_OBJECT
public:
    explicit PublishTopicChips(QWidget *parent = nullptr);

    void setTopics(const QList<ContentTopic> &topics, std::optional<qint64> fixedId);
    void setRemovable(bool removable);
    QStringList chipTexts() const;
    // The remove button of topic `id`, null for the fixed topic or an unknown id.
    ThumbnailRemoveButton *removeButton(qint64 id) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void removeRequested(qint64 id);

private:
    WrapLayout *m_layout;
    QList<ContentTopic> m_shown;
    std::optional<qint64> m_fixed;
    bool m_initialised = false;
};

// The line under "添加位置" once a location is set: the text, "将展示" or
// "仅记录", and "移除位置".
class PublishLocationLine : public QWidget
{
    Q_OBJECT
public:
    explicit PublishLocationLine(QWidget *parent = nullptr);

    void setLocation(const QString &text, bool shown);
    void setRemovable(bool removable);
    QString text() const;
    QString visibility() const;
    ThumbnailRemoveButton *removeButton() const { return m_remove; }

signals:
    void removeRequested();

private:
    QLabel *m_text;
    QLabel *m_visibility;
    ThumbnailRemoveButton *m_remove;
};

} // namespace orvat
