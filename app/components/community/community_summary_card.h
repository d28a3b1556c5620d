#pragma once

#include "app/models/community/community_summary.h"

#include <QAbstractButton>
#include <QPushButton>
#include <optional>

namespace orvat {

class OrvatImageSpinner;
class OrvatNetworkImage;

// A stretch of a text, in UTF-16 units.
struct TextSpan
{
    qsizetype start = 0;
    qsizetype length = 0;

    friend bool operator==(const TextSpan &, const TextSpan &) = default;
};

// Where the trimmed `keyword` first occurs in `name`, case ignored; searched
// in the name itself, so the span always lies on the text shown. Nothing for
// a blank keyword or one the name lacks.
std::optional<TextSpan> communityNameHighlight(const QString &name, const QString &keyword);

// The card's second line: the description, or who created the community
// (the name the display-name scope of `context` gives the creator, else the
// creator's own, else "UP 主") followed by " 创建".
QString communityCardSubtitle(const CommunitySummary &community, const QObject *context);
// "1.2万 成员 · 30 条动态".
QString communityCardCounts(const CommunitySummary &community);
// What assistive technology reads for the card, as for a row of a painted list.
QString communityCardAccessibleText(const CommunitySummary &community, const QObject *context);

// What one card shows; a pooled row gets a new one for every community it
// moves to.
struct CommunityCardContent
{
    CommunitySummary community;
    // Joined shows an arrow instead of the join button.
    bool joined = false;
    // A join is on its way: the button spins and takes no press.
    bool joining = false;
    QString highlightKeyword;
};

// "加入": a small filled button that, while a join runs, shows a spinner
// instead of its label, takes no press and reports itself busy.
class CommunityJoinButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CommunityJoinButton(QWidget *parent = nullptr);

    void setJoining(bool joining);
    bool joining() const { return m_joining; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    OrvatImageSpinner *m_spinner;
    bool m_joining = false;
};

// The row lists show for a community: its cover (a plain box without one),
// the name with the search keyword marked, the description or its creator,
// its size, and the join button or, once joined, an arrow. One button for the
// keyboard and assistive technology; the list decides what a tap and a join do.
class CommunitySummaryCard : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CommunitySummaryCard(QWidget *parent = nullptr);
    explicit CommunitySummaryCard(CommunityCardContent content, QWidget *parent = nullptr);

    // Shows another community (or the same one in another state).
    void bind(CommunityCardContent content);
    const CommunityCardContent &content() const { return m_content; }

    QString titleText() const;
    std::optional<TextSpan> highlight() const { return m_highlight; }
    QString subtitleText() const;
    QString countsText() const;
    bool showsArrow() const;
    CommunityJoinButton *joinButton() const { return m_join; }
    OrvatNetworkImage *cover() const { return m_cover; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tapped(const CommunitySummary &community);
    void joinClicked(const CommunitySummary &community);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    class CardText;
    class CoverCorners;
    class Arrow;

    void refresh();
    // The card's face where nothing else is drawn; the cover's corners take it.
    QColor faceColor() const;

    CommunityCardContent m_content;
    std::optional<TextSpan> m_highlight;
    OrvatNetworkImage *m_cover;
    CoverCorners *m_corners;
    CardText *m_title;
    CardText *m_subtitle;
    CardText *m_counts;
    Arrow *m_arrow;
    CommunityJoinButton *m_join;
    bool m_namesFollowed = false;
    bool m_focusRing = false;
};

} // namespace orvat
