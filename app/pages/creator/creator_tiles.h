#pragma once

#include "app/models/creator/creator_detail.h"
#include "creator_homepage_rules.h"

#include <QAbstractButton>
#include <QWidget>

class QPushButton;

namespace orvat {

class OrvatNetworkImage;

// A pinned work on the "动态" tab: the cover on the left, the "置顶" mark,
// the title on up to two lines and "浏览 … · 点赞 …". The whole tile opens
// the post.
class CreatorPinnedTile : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CreatorPinnedTile(QWidget *parent = nullptr);

    void bind(const CreatorPinnedWork &work);
    const CreatorPinnedWork &work() const { return m_work; }
    QString statsText() const;
    OrvatNetworkImage *cover() const { return m_cover; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QRect coverRect() const;
    QString titleText() const;

    CreatorPinnedWork m_work;
    OrvatNetworkImage *m_cover;
    bool m_focusRing = false;
};

// The guide card on top of the "社区" tab: "「name」社区规范及发帖指南" with the
// "置顶" badge, the invitation line, the community's counts (or "社区数据以
// 详情页为准") and "去发帖 ›". The whole card opens the community.
class CreatorCommunityGuideCard : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CreatorCommunityGuideCard(QWidget *parent = nullptr);

    void bind(const CreatorCommunityRef &community);
    QString titleText() const;
    QString bodyText() const;
    QString countsText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The text blocks at `width`: title, body and the counts row.
    int layoutHeight(int width) const;

    CreatorCommunityRef m_community;
    bool m_focusRing = false;
};

// The end of a tab's list: "加载中…" (disabled), "加载失败，点击重试",
// "加载更多", or the centred line "没有更多了".
class CreatorListFooterRow : public QWidget
{
    Q_OBJECT
public:
    explicit CreatorListFooterRow(QWidget *parent = nullptr);

    void set(CreatorListFooter footer);
    CreatorListFooter footer() const { return m_footer; }
    QPushButton *button() const { return m_button; }
    QString endText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // "加载更多" or "加载失败，点击重试" was used.
    void loadRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CreatorListFooter m_footer = CreatorListFooter::none;
    QPushButton *m_button;
};

} // namespace orvat
