/*
 * Draws one row of the bookmark detail list, whatever its kind, with a single reusable widget. The
 * constructor builds the parts for all the kinds at once, and bind() then stores the row and shows
 * only the parts its kind needs. The click handlers are connected once and read the stored row
 * when they fire, so binding another row needs no reconnecting. The widget changes no data itself:
 * clicks leave as signals carrying a post id or a request to load, and its owner acts on them.
 */
#include "bookmark_detail_row_widget.h"

#include "app/components/common/layout/outlined_card.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/utils/post_time_label.h"
#include "bookmark_page_parts.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Leaves room for two lines: paintEvent() sets the headline 14 pixels below the top and the byline
// 14 pixels above the bottom, so a smaller height moves them towards each other.
constexpr int kTileHeight = 84;

// Takes the first text that still holds something once its whitespace is collapsed. A title of two
// spaces and a content of "a", a line break and "b" give "a b"; if all three are blank the
// headline is empty. Collapsing also removes line breaks, which the single drawn line needs.
QString headlineOf(const FeedPost &post)
{
    for (const QString &text : {post.title, post.content, post.contentPreview}) {
        const QString trimmed = text.simplified();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

// The bookmarked post: its headline, then its author and when it appeared.
class PostTile : public QWidget
{
public:
    explicit PostTile(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("bookmark-detail-tile"));
        setFixedHeight(kTileHeight);
        setCursor(Qt::PointingHandCursor);
        // Lets both Tab and a click focus the tile; without a focus policy keyPressEvent() would
        // get no keys.
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleDescription(QStringLiteral("打开帖子"));
    }

    void setPost(const FeedPost &post)
    {
        m_headline = headlineOf(post);
        // A post with no publish time gets an invalid QDateTime here, which the byline shows as
        // "刚刚". The label is worked out against the current time and stored, so it does not age
        // until setPost() runs again.
        const QDateTime at = post.publishedAt.value_or(QDateTime());
        m_byline = post.author.displayName + QStringLiteral("  ·  ") +
                   (at.isValid() ? postTimeLabel(at, QDateTime::currentDateTime())
                                 : QStringLiteral("刚刚"));
        setAccessibleName(m_headline);
        update();
    }

    // Set by the owner after construction. The event handlers test it first, because calling an
    // empty std::function throws.
    std::function<void()> onOpen;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(hasFocus() ? OrvatColors::brand : OrvatColors::outline, 1));
        painter.setBrush(OrvatColors::surface);
        // The rectangle is moved in by half a pixel so that the outline, 1 pixel wide and centred
        // on the path, stays inside the widget instead of being cut at its edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        // Margins of 16 pixels on both sides: a tile 360 pixels wide leaves 328 for text, and both
        // lines are elided to that.
        const int inner = width() - 32;
        painter.setFont(orvatFont(15, 600));
        painter.setPen(OrvatColors::text);
        const QFontMetrics headline(painter.font());
        painter.drawText(QRect(16, 14, inner, headline.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         headline.elidedText(m_headline, Qt::ElideRight, inner));
        painter.setFont(orvatFont(12));
        painter.setPen(OrvatColors::secondaryText);
        const QFontMetrics byline(painter.font());
        painter.drawText(QRect(16, height() - 14 - byline.height(), inner, byline.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         byline.elidedText(m_byline, Qt::ElideRight, inner));
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Opening waits for the release and needs the pointer still inside, so dragging off the
        // tile before letting go cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onOpen)
            onOpen();
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
             event->key() == Qt::Key_Space) &&
            onOpen) {
            onOpen();
            return;
        }
        // Other keys go to the base class, which ignores them so that they can travel on to the
        // parent widgets.
        QWidget::keyPressEvent(event);
    }

private:
    QString m_headline;
    QString m_byline;
};

} // namespace

BookmarkDetailRowWidget::BookmarkDetailRowWidget(QWidget *parent)
    : QWidget(parent)
{
    using namespace bookmarkpage;
    setObjectName(QStringLiteral("bookmark-detail-row"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 6, 16, 6);
    column->setSpacing(4);

    auto *tile = new PostTile(this);
    tile->onOpen = [this] {
        if (m_row.kind == BookmarkDetailRow::Kind::post)
            emit openRequested(m_row.post->id);
    };
    // Stored as a QWidget because PostTile is private to this source file; bind() casts it back.
    m_tile = tile;
    column->addWidget(m_tile);

    m_unavailableCard = outlinedCard(QStringLiteral("bookmark-detail-unavailable"), this);
    auto *cardColumn = new QVBoxLayout(m_unavailableCard);
    cardColumn->setContentsMargins(14, 12, 14, 12);
    QLabel *gone =
        label(QStringLiteral("bookmark-detail-unavailable-title"), m_unavailableCard, 15, 600);
    gone->setText(QStringLiteral("这条内容暂不可查看"));
    cardColumn->addWidget(gone);
    QLabel *why =
        label(QStringLiteral("bookmark-detail-unavailable-line"), m_unavailableCard, 12, 400, true);
    why->setText(QStringLiteral("原内容已删除或访问权限改变"));
    cardColumn->addWidget(why);
    column->addWidget(m_unavailableCard);

    m_heading = label(QStringLiteral("bookmark-detail-heading"), this, 15, 700);
    column->addWidget(m_heading);
    m_error = label(QStringLiteral("bookmark-detail-error"), this, 13, 400, true);
    column->addWidget(m_error);

    m_organise = button(QString(), QStringLiteral("bookmark-detail-organise"), "text", this);
    column->addWidget(m_organise, 0, Qt::AlignLeft);
    m_actions = new QWidget(this);
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    m_move = button(QStringLiteral("移动到分组"), QStringLiteral("bookmark-detail-move"),
                    "outlined", m_actions);
    m_remove = button(QStringLiteral("取消收藏"), QStringLiteral("bookmark-detail-remove"), "text",
                      m_actions);
    actions->addWidget(m_move);
    actions->addWidget(m_remove);
    actions->addStretch(1);
    column->addWidget(m_actions);

    m_action = button(QString(), QStringLiteral("bookmark-detail-action"), "text", this);
    column->addWidget(m_action, 0, Qt::AlignHCenter);
    m_note = label(QStringLiteral("bookmark-detail-note"), this, 12, 400, true);
    m_note->setText(QStringLiteral("整理读取失败不影响上方原收藏列表。"));
    column->addWidget(m_note);

    connect(m_organise, &QPushButton::clicked, this,
            [this] { emit organiseToggled(m_row.postId); });
    connect(m_move, &QPushButton::clicked, this, [this] {
        emit moveRequested(m_row.postId, m_row.kind == BookmarkDetailRow::Kind::unavailable);
    });
    connect(m_remove, &QPushButton::clicked, this, [this] { emit removeRequested(m_row.postId); });
    // One button serves three kinds of row, and the kind bound at the time of the click picks the
    // signal. bind() hides the button for the other kinds, so they have nothing to send.
    connect(m_action, &QPushButton::clicked, this, [this] {
        switch (m_row.kind) {
        case BookmarkDetailRow::Kind::more:
            emit loadMoreRequested();
            break;
        case BookmarkDetailRow::Kind::unavailableMore:
            emit loadMoreUnavailableRequested();
            break;
        case BookmarkDetailRow::Kind::unavailableError:
            emit retryUnavailableRequested();
            break;
        default:
            break;
        }
    });
}

QString BookmarkDetailRowWidget::headline() const
{
    return m_row.post ? headlineOf(*m_row.post) : QString();
}

void BookmarkDetailRowWidget::bind(const BookmarkDetailRow &row)
{
    using Kind = BookmarkDetailRow::Kind;
    // A copy, so the handlers do not depend on the caller's row staying in place; the post itself
    // is shared through its pointer.
    m_row = row;
    const bool post = row.kind == Kind::post;
    const bool unavailable = row.kind == Kind::unavailable;
    m_tile->setVisible(post);
    // Only post rows carry a post, so the dereference must stay behind this check. The cast holds
    // because the constructor puts nothing but a PostTile in m_tile.
    if (post)
        static_cast<PostTile *>(m_tile)->setPost(*row.post);
    m_unavailableCard->setVisible(unavailable);
    m_heading->setVisible(row.kind == Kind::unavailableHeading);
    m_heading->setText(row.text);
    m_heading->setAccessibleName(row.text);
    // Decided by the error text and not by the kind, so a "more" row whose load failed shows the
    // message above its button.
    const bool hasError = !row.error.isEmpty();
    m_error->setVisible(hasError);
    m_error->setText(row.error);
    m_error->setAccessibleName(row.error);

    m_organise->setVisible(post);
    m_organise->setText(row.organiseText);
    m_organise->setAccessibleName(row.organiseText);
    // A post shows these buttons only while it is being organised. An unavailable row has no
    // organise button to open them with, so it shows them from the start.
    m_actions->setVisible((post && row.organising) || unavailable);
    m_move->setText(unavailable ? QStringLiteral("移出分组，保留收藏")
                                : QStringLiteral("移动到分组"));
    m_move->setAccessibleName(m_move->text());

    const bool action = row.kind == Kind::more || row.kind == Kind::unavailableMore ||
                        row.kind == Kind::unavailableError;
    m_action->setVisible(action);
    m_action->setText(row.kind == Kind::unavailableError ? QStringLiteral("重试读取整理状态")
                                                         : row.text);
    m_action->setAccessibleName(m_action->text());
    // trailingRows() clears this flag while a load is running, which keeps the button from asking
    // again.
    m_action->setEnabled(row.enabled);
    m_note->setVisible(row.kind == Kind::unavailableError);
}

} // namespace orvat
