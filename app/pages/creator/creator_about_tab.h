#pragma once

#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/models/creator/creator_detail.h"

#include <QList>
#include <QString>

class QLabel;
class QPushButton;

namespace orvat {

// What "关于" shows.
struct CreatorAboutContent
{
    CreatorSummary summary;
    bool ownHomepage = false;
    bool canMessage = false;

    friend bool operator==(const CreatorAboutContent &, const CreatorAboutContent &) = default;
};

// "关于": plain cards "TA的介绍", "创作成就", "联系方式" (when there is a
// handle) and, except on one's own homepage, "发送私信". A pull at the top
// runs `onRefresh`.
class CreatorAboutTab : public OrvatPullRefreshArea
{
    Q_OBJECT
public:
    explicit CreatorAboutTab(std::shared_ptr<Clock> clock, QWidget *parent = nullptr);

    void setContent(const CreatorAboutContent &content);
    // The contact rows, in the order shown.
    QList<QPushButton *> contactRows() const { return m_contacts; }
    // Null on one's own homepage.
    QPushButton *messageButton() const { return m_message; }
    // Every text of the cards, top to bottom.
    QStringList texts() const;

signals:
    void contactTapped(const QString &handle);
    void messageRequested();

private:
    void rebuild();

    CreatorAboutContent m_content;
    bool m_built = false;
    QList<QPushButton *> m_contacts;
    QPushButton *m_message = nullptr;
};

} // namespace orvat
