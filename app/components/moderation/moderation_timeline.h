#pragma once

#include "app/models/community/moderation_case.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace orvat {

// The lines of a case's history under "处理记录", in order: accepted, sent to
// the platform, decided, the platform's words and rule, and the note that a
// lifted hiding leaves other display conditions in force.
QStringList moderationTimelineLines(const ModerationCase &moderationCase);

// The case history block, shown to managers and to the author alike.
class ModerationTimeline : public QWidget
{
    Q_OBJECT

public:
    explicit ModerationTimeline(const ModerationCase &moderationCase, QWidget *parent = nullptr);

    void setCase(const ModerationCase &moderationCase);
    // The texts on screen below the title, for tests and screen readers.
    QStringList lines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    QLabel *m_title = nullptr;
    QVBoxLayout *m_lines = nullptr;
    QList<QLabel *> m_lineLabels;
};

} // namespace orvat
