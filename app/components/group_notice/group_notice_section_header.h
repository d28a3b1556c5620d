#pragma once

#include <QColor>
#include <QFrame>
#include <QString>
#include <optional>

class QLabel;

namespace orvat {

// The card look every section of the group notice page shares.
struct GroupNoticeCardDecoration
{
    QColor fill;
    qreal radius;
    QColor border;
    qreal borderWidth;
};
GroupNoticeCardDecoration groupNoticeCardDecoration();

// A frame painted with groupNoticeCardDecoration(); its layout holds the content.
class GroupNoticeCard : public QFrame
{
    Q_OBJECT
public:
    explicit GroupNoticeCard(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The pill's text: nothing for no count or 0, "99+" above 99.
std::optional<QString> groupNoticeCountText(std::optional<qint64> count);

// A section's title after an accent bar, with its count in a pill.
class GroupNoticeSectionHeader : public QWidget
{
    Q_OBJECT
public:
    explicit GroupNoticeSectionHeader(const QString &title,
                                      std::optional<qint64> count = std::nullopt,
                                      QWidget *parent = nullptr);

    void setCount(std::optional<qint64> count);
    QString title() const { return m_title; }
    // The pill's text; empty while it is hidden.
    QString pillText() const;

private:
    QString m_title;
    QLabel *m_pill;
};

} // namespace orvat
