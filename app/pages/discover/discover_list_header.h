#pragma once

#include "app/models/post/feed_author.h"

#include <QList>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace orvat {

// The notice over a loaded sub-tab after a failed refresh, page or
// community action: the view model's message and "重试".
class DiscoverNotice : public QWidget
{
    Q_OBJECT
public:
    explicit DiscoverNotice(QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const;
    QPushButton *retryButton() const { return m_retry; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void retry();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_text;
    QPushButton *m_retry;
};

// The strip over the following feed: the tile that leads to more creators,
// then the faces and names of up to four followed authors.
class DiscoverFollowingHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int columnWidth = 52;
    static constexpr int avatarSide = 48;

    explicit DiscoverFollowingHeader(QWidget *parent = nullptr);

    void setAuthors(const QList<FeedAuthor> &authors);
    const QList<FeedAuthor> &authors() const { return m_authors; }
    QAbstractButton *moreTile() const { return m_more; }
    // The names shown under the faces, in order.
    QStringList shownNames() const;

    QSize sizeHint() const override;

signals:
    void moreCreators();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class MoreTile;
    class AuthorColumn;
    void rebuild();

    QList<FeedAuthor> m_authors;
    QAbstractButton *m_more;
    QList<AuthorColumn *> m_columns;
    QMetaObject::Connection m_namesChanged;
};

// The top of a sub-tab's list: the notice (when there is one) and, on the
// following tab, the authors' strip.
class DiscoverListHeader : public QWidget
{
    Q_OBJECT
public:
    DiscoverListHeader(bool following, QWidget *parent = nullptr);

    DiscoverNotice *notice() const { return m_notice; }
    DiscoverFollowingHeader *following() const { return m_following; }
    // Shows the notice only when `message` is given.
    void setMessage(const std::optional<QString> &message);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    DiscoverNotice *m_notice;
    DiscoverFollowingHeader *m_following = nullptr;
};

// The end of a sub-tab's list: "加载更多" (or "正在加载…", disabled) while
// the feed has more, with room below for the floating button.
class DiscoverListFooter : public QWidget
{
    Q_OBJECT
public:
    static constexpr int floatingButtonRoom = 96;

    explicit DiscoverListFooter(QWidget *parent = nullptr);

    // No button when `shown` is false.
    void set(bool shown, bool loading);
    QPushButton *button() const { return m_button; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void loadMore();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButton *m_button;
};

} // namespace orvat
