#pragma once

#include "app/models/community/moderation_case.h"

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace orvat {

class ModerationTimeline;
class ProviderContainer;

// "内容暂时隐藏，等待平台审核" for a hidden case waiting for the platform,
// else the status label.
QString dispositionHeadline(const ModerationCase &moderationCase);
// The line under the headline: the reassurance for that same state, else
// "处置编号：" and the case id.
QString dispositionSubline(const ModerationCase &moderationCase);
// What the feedback page opens with for an objection: four lines naming the
// case, the content's type and its id.
QString dispositionObjectionText(const ModerationCase &moderationCase);

// One case for its author, in a card: headline, the line below, the
// timeline, "刷新状态" (emits refreshRequested) and "对处理有异议", which opens
// the help-and-feedback page as a service suggestion about this case.
class ContentDispositionBody : public QFrame
{
    Q_OBJECT

public:
    ContentDispositionBody(ProviderContainer &container, const ModerationCase &moderationCase,
                           QWidget *parent = nullptr);

    void setCase(const ModerationCase &moderationCase);
    const ModerationCase &moderationCase() const { return m_case; }

    QLabel *headlineLabel() const { return m_headline; }
    QLabel *sublineLabel() const { return m_subline; }
    ModerationTimeline *timeline() const { return m_timeline; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *objectionButton() const { return m_objection; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void refreshRequested();

private:
    void openObjection();

    ProviderContainer &m_container;
    ModerationCase m_case;
    QLabel *m_headline = nullptr;
    QLabel *m_subline = nullptr;
    ModerationTimeline *m_timeline = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_objection = nullptr;
};

} // namespace orvat
