/*
 * Shows a post's author, origin, topics, title, text and location in one column above its actions.
 * The constructor builds all the widgets once; bind then fills them from the content and hides
 * those with nothing to show, so the same body can be bound again. Hidden widgets take no space in
 * the column, so the height follows the content, and bind has the layout measured anew. Clicks
 * leave as signals, and the location's pin is painted through an event filter.
 */
#include "post_detail_body.h"

#include "app/components/common/text/orvat_label.h"
#include "app/components/post/post_author_header.h"
#include "app/components/post/post_follow_button.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "post_comment_row.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvat {

namespace {

// The colour goes into WindowText, the palette role a label draws its text with. Word wrap makes
// the label's height depend on its width, which the body's heightForWidth builds on.
QLabel *textLabel(const OrvatTextStyle &style, QWidget *parent, const QString &name)
{
    auto *label = new OrvatLabel(parent);
    label->setObjectName(name);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// The community is tested first, so a post with both a community and a creator id is labelled by
// its community.
QString postDetailSourceText(const FeedPost &post)
{
    if (post.community)
        return QStringLiteral("来自 ") + post.community->name;
    return post.creatorId ? QStringLiteral("创作者动态") : QStringLiteral("生活记录");
}

PostDetailBody::PostDetailBody(QWidget *parent)
    : QWidget(parent)
    , m_header(new PostAuthorHeader(this))
    , m_follow(new PostFollowButton)
    , m_community(new CommentTextButton(this))
    , m_source(textLabel(OrvatTextStyles::bodySmall, this, QStringLiteral("post-source")))
    , m_topics(textLabel(OrvatTextStyles::bodySmall.withColor(OrvatColors::brand), this,
                         QStringLiteral("post-topics")))
    , m_title(textLabel(OrvatTextStyles::titleMedium, this, QStringLiteral("post-title")))
    , m_content(textLabel(OrvatTextStyles::bodyMedium.withPixelSize(15), this,
                          QStringLiteral("post-content")))
    , m_location(textLabel(OrvatTextStyles::bodySmall, this, QStringLiteral("post-location")))
{
    setObjectName(QStringLiteral("post-body"));
    m_follow->setObjectName(QStringLiteral("post-follow"));
    // The follow button is created without a parent and handed to the header here; it is not part
    // of the column below.
    m_header->setTrailing(m_follow);
    m_community->setObjectName(QStringLiteral("post-community"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 4);
    column->setSpacing(8);
    column->addWidget(m_header);
    column->addWidget(m_community, 0, Qt::AlignLeft);
    column->addWidget(m_source);
    column->addWidget(m_topics);
    column->addWidget(m_title);
    column->addWidget(m_content);
    column->addWidget(m_location);
    // Leaves room at the left for the pin that eventFilter draws between about x = 2 and x = 10.
    m_location->setIndent(18);
    m_location->installEventFilter(this);
    connect(m_header, &PostAuthorHeader::tapped, this, &PostDetailBody::authorTapped);
    // Clicks are dropped while a follow change runs, as told by the busy state that bind last set.
    connect(m_follow, &QAbstractButton::clicked, this, [this] {
        if (!m_follow->busy())
            emit followClicked();
    });
    connect(m_community, &QAbstractButton::clicked, this, &PostDetailBody::communityTapped);
}

void PostDetailBody::bind(const PostDetailBodyContent &content)
{
    const FeedPost &post = content.post;
    PostAuthorHeaderContent header;
    header.name = content.authorName;
    header.avatarUrl = post.author.avatarUrl;
    header.timeLabel = content.timeLabel;
    header.tappable = true;
    header.avatarKey = QStringLiteral("post-author-avatar");
    header.nameKey = QStringLiteral("post-author-name");
    m_header->bind(header);
    m_follow->setVisible(content.showFollow);
    m_follow->setFollowing(post.isFollowing);
    m_follow->setBusy(content.followBusy);

    const QString source = postDetailSourceText(post);
    // Exactly one of the two is visible: a button when there is a community to open, otherwise
    // plain text. Both get the same string, so sourceText() can read the label even while it is
    // hidden.
    m_community->setVisible(post.community.has_value());
    m_source->setVisible(!post.community);
    m_community->setText(source);
    m_community->setAccessibleName(source);
    m_source->setText(source);

    QStringList topics;
    for (const ContentTopic &topic : post.topics)
        topics.append(QStringLiteral("# ") + topic.name);
    // Two topics named a and b give "# a   # b"; with no topics the label is hidden.
    m_topics->setText(topics.join(QStringLiteral("   ")));
    m_topics->setVisible(!topics.isEmpty());
    m_title->setText(post.title.trimmed());
    m_title->setVisible(!post.title.trimmed().isEmpty());
    // Unlike the title, the text is neither trimmed nor tested for blanks, so its own spacing is
    // kept and a text of spaces still takes a line.
    m_content->setText(post.content);
    m_content->setVisible(!post.content.isEmpty());
    // The order matters: locationText is optional and must be known to hold a value before it is
    // dereferenced.
    const bool location =
        post.showLocation && post.locationText && !post.locationText->trimmed().isEmpty();
    m_location->setText(location ? post.locationText->trimmed() : QString());
    m_location->setAccessibleName(location ? post.locationText->trimmed() : QString());
    m_location->setVisible(location);
    // Drops the sizes the column has cached, so that the next heightForWidth counts the new texts
    // and the rows now shown or hidden.
    if (QLayout *column = layout())
        column->invalidate();
    updateGeometry();
}

QString PostDetailBody::sourceText() const
{
    return m_source->text();
}

QString PostDetailBody::topicsText() const
{
    return m_topics->text();
}

// The place icon before the location text: a pin drawn in the text colour.
bool PostDetailBody::eventFilter(QObject *watched, QEvent *event)
{
    // Runs before the label handles its own paint event. The painter lives in this block so that
    // it is closed before the label opens another on the same widget.
    if (watched == m_location && event->type() == QEvent::Paint) {
        QPainter painter(m_location);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = OrvatColors::secondaryText;
        const qreal cy = m_location->height() / 2.0;
        QPainterPath pin;
        // The outline starts at the tip, bulges left up to the top and returns on the right. In a
        // label 20 high cy is 10, so the pin reaches from y = 4 to y = 16.
        pin.moveTo(6, cy + 6);
        pin.cubicTo(1, cy + 0.5, 1, cy - 6, 6, cy - 6);
        pin.cubicTo(11, cy - 6, 11, cy + 0.5, 6, cy + 6);
        painter.setPen(QPen(color, 1.3));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(pin);
        painter.drawEllipse(QPointF(6, cy - 2), 1.6, 1.6);
    }
    // The base class returns false, which lets the label go on to paint its text; returning true
    // would leave the pin alone.
    return QWidget::eventFilter(watched, event);
}

int PostDetailBody::heightForWidth(int width) const
{
    // Relies on the layout installed in the constructor. Its side margins of 16 come off first, so
    // at 360 the texts wrap to 328.
    return layout()->totalHeightForWidth(width);
}

QSize PostDetailBody::sizeHint() const
{
    // Until the body has been given a width, 360 is assumed so that wrapped texts yield a sensible
    // height.
    const int w = width() > 0 ? width() : 360;
    return {w, heightForWidth(w)};
}

} // namespace orvat
