#pragma once

#include "app/models/profile/public_user_profile.h"

#include <QList>
#include <QWidget>
#include <utility>

class QLabel;
class QPushButton;

namespace orvat {

class MineSettingRow;
class PublicUserProfileHeader;

// What a profile's list shows above the posts: the header, the facts card
// ("发布的帖子", "公共群" and, when known, "来源") and the posts' heading,
// "最新动态" with "查看全部", or "全部动态" once everything shows.
class PublicProfileTop : public QWidget
{
    Q_OBJECT
public:
    explicit PublicProfileTop(const PublicUserProfile &profile, QWidget *parent = nullptr);

    void setProfile(const PublicUserProfile &profile, bool showAllPosts);

    PublicUserProfileHeader *header() const { return m_header; }
    // The facts' rows, top to bottom, as (label, value).
    QList<std::pair<QString, QString>> facts() const;
    QLabel *postsTitle() const { return m_postsTitle; }
    // Hidden once every post shows.
    QPushButton *showAllButton() const { return m_showAll; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void showAllRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    PublicUserProfileHeader *m_header;
    QWidget *m_facts;
    QList<MineSettingRow *> m_factRows;
    QList<QWidget *> m_dividers;
    QWidget *m_postsHeading;
    QLabel *m_postsTitle;
    QPushButton *m_showAll;
};

} // namespace orvat
