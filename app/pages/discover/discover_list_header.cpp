/*
 * Lays out and paints by hand what surrounds a sub-tab's cards: the failure notice and the strip
 * of followed authors above them, the load-more button below. No QLayout places the children, so a
 * widget's heightForWidth() and resizeEvent() repeat the same arithmetic and have to change
 * together. After new content the widgets call resizeEvent(nullptr) themselves, because a widget
 * whose size stays the same gets no resize event from Qt; the handlers therefore must not read
 * their event. Button clicks leave as signals for the owner to act on.
 */
#include "discover_list_header.h"

#include "app/components/common/image/initial_avatar.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "discover_row_parts.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace orvat {

namespace {

constexpr int noticeMargin = 16;
constexpr int noticeTop = 12;
constexpr int noticePadding = 12;
constexpr qreal noticeRadius = 10;
constexpr int stripTop = 10;
constexpr int stripBottom = 14;
constexpr int stripSide = 16;
constexpr int columnGap = 12;
constexpr int nameGap = 6;
// Decoding at 256 covers the 48-pixel face on screens scaled up to about five times (5 × 48 =
// 240).
constexpr int avatarDecodeSide = 256;
constexpr int avatarCacheSide = 512;

// Measured from the same font the paint events use, so the reserved line follows a font change.
int nameHeight()
{
    return QFontMetrics(OrvatTextStyles::bodySmall.font()).height();
}

// Fixed parts add up to 10 + 48 + 6 + 14 = 78 pixels; the name's line height comes on top.
int stripHeight()
{
    return stripTop + DiscoverFollowingHeader::avatarSide + nameGap + nameHeight() + stripBottom;
}

} // namespace

DiscoverNotice::DiscoverNotice(QWidget *parent)
    : QWidget(parent)
    , m_text(new OrvatLabel(this))
    , m_retry(new QPushButton(QStringLiteral("重试"), this))
{
    setObjectName(QStringLiteral("discover-notice"));
    // Without word wrap the label has no height that depends on width, and heightForWidth() below
    // could not grow the notice for a long message.
    m_text->setWordWrap(true);
    m_text->setFont(OrvatTextStyles::bodyMedium.font());
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, OrvatColors::brand);
    m_text->setPalette(palette);
    m_retry->setObjectName(QStringLiteral("discover-notice-retry"));
    m_retry->setAccessibleName(QStringLiteral("重试"));
    styleDiscoverTextButton(m_retry);
    connect(m_retry, &QPushButton::clicked, this, &DiscoverNotice::retry);
}

void DiscoverNotice::setMessage(const QString &message)
{
    m_text->setText(message);
    setAccessibleName(message);
    m_text->setAccessibleName(message);
    updateGeometry();
    // Places the label and the button again even when the new message leaves the notice at its old
    // size.
    resizeEvent(nullptr);
}

QString DiscoverNotice::message() const
{
    return m_text->text();
}

// Answers with the taller of the wrapped message and the button, plus the gap above the box and
// the padding inside it.
int DiscoverNotice::heightForWidth(int width) const
{
    // This has to equal the label width that resizeEvent() sets, or lines get cut off. At width
    // 360 with a button 60 wide both give 232: here 360 - 32 - 24 - 60 - 12, there 260 - 12 - 16 -
    // 12 - 60 + 132 - 60. The floor of 40 keeps a very narrow notice from asking for a zero or
    // negative width.
    const int textWidth = std::max(40, width - 2 * noticeMargin - 2 * noticePadding -
                                           m_retry->sizeHint().width() - noticePadding);
    const int inner = std::max(m_text->heightForWidth(textWidth), m_retry->sizeHint().height());
    return noticeTop + inner + 2 * noticePadding;
}

QSize DiscoverNotice::sizeHint() const
{
    return {360, heightForWidth(360)};
}

void DiscoverNotice::resizeEvent(QResizeEvent *)
{
    // The tinted box that paintEvent() fills; the strip of noticeTop pixels above it stays
    // unpainted.
    const QRect box(noticeMargin, noticeTop, std::max(0, width() - 2 * noticeMargin),
                    std::max(0, height() - noticeTop));
    const QSize button = m_retry->sizeHint();
    // QRect::right() is left + width - 1, hence the + 1. The button goes first because the label's
    // width is taken from the button's x.
    m_retry->setGeometry(box.right() - noticePadding - button.width() + 1,
                         box.top() + (box.height() - button.height()) / 2, button.width(),
                         button.height());
    m_text->setGeometry(box.left() + noticePadding, box.top() + noticePadding,
                        std::max(0, m_retry->x() - noticePadding - box.left() - noticePadding),
                        std::max(0, box.height() - 2 * noticePadding));
}

void DiscoverNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::brandTint);
    painter.drawRoundedRect(QRectF(noticeMargin, noticeTop, width() - 2 * noticeMargin,
                                   height() - noticeTop),
                            noticeRadius, noticeRadius);
}

// "发现更多创作者": a round tile with a plus, one tab stop.
class DiscoverFollowingHeader::MoreTile : public QAbstractButton
{
public:
    explicit MoreTile(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("discover-more-creators"));
        setAccessibleName(QStringLiteral("发现更多创作者"));
        setToolTip(QStringLiteral("发现更多创作者"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centred in the 52-pixel column, so the 48-pixel circle starts at x = 2, level with the
        // faces beside it.
        const QRectF circle((width() - avatarSide) / 2.0, 0, avatarSide, avatarSide);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? OrvatColors::withOpacity(OrvatColors::brand, 0.18)
                                  : OrvatColors::brandTint);
        painter.drawEllipse(circle);
        if (hasFocus()) {
            painter.setPen(QPen(OrvatColors::brand, 2));
            painter.setBrush(Qt::NoBrush);
            // Moved in by half the pen's width, so the 2-pixel focus ring ends at the circle's
            // edge and is not clipped at the top of the tile.
            painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
        }
        const QPointF c = circle.center();
        const qreal arm = avatarSide * 0.2;
        painter.setPen(QPen(OrvatColors::brand, 2.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(c - QPointF(arm, 0), c + QPointF(arm, 0));
        painter.drawLine(c - QPointF(0, arm), c + QPointF(0, arm));
        painter.setFont(OrvatTextStyles::bodySmall.font());
        painter.setPen(OrvatColors::brand);
        // Same rectangle as the name in AuthorColumn, which keeps all captions of the strip on one
        // line.
        painter.drawText(QRectF(0, avatarSide + nameGap, width(), nameHeight()),
                         Qt::AlignHCenter | Qt::AlignTop,
                         QFontMetrics(painter.font())
                             .elidedText(QStringLiteral("更多"), Qt::ElideRight, width()));
    }
};

// One followed author: the round face over the name. Not tappable.
class DiscoverFollowingHeader::AuthorColumn : public QWidget
{
public:
    // The initial is handed to the image as its placeholder and is held here through a QPointer,
    // so set() can skip it once it has been destroyed.
    explicit AuthorColumn(QWidget *parent)
        : QWidget(parent)
        , m_image(new OrvatNetworkImage(QString(), this))
        , m_initial(new InitialAvatarBox)
    {
        setObjectName(QStringLiteral("discover-following-author"));
        m_image->setDecodeSize(QSize(avatarDecodeSide, avatarDecodeSide));
        m_image->setDiskCacheMaxSize(QSize(avatarCacheSide, avatarCacheSide));
        m_image->setPlaceholder(m_initial);
        m_image->setGeometry((columnWidth - avatarSide) / 2, 0, avatarSide, avatarSide);
        // The mask clips the square image, placeholder included, to a circle.
        m_image->setMask(QRegion(0, 0, avatarSide, avatarSide, QRegion::Ellipse));
        m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Called again on a reused column, so it replaces both the face and the name of the author
    // shown before.
    void set(const QString &avatarUrl, const QString &name)
    {
        // An unchanged address is left alone, so a mere name change does not set the image again.
        if (m_image->address() != avatarUrl)
            m_image->setAddress(avatarUrl);
        m_name = name;
        if (m_initial)
            m_initial->setName(name);
        setAccessibleName(name);
        update();
    }
    const QString &name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(OrvatTextStyles::bodySmall.font());
        painter.setPen(OrvatColors::text);
        painter.drawText(QRectF(0, avatarSide + nameGap, width(), nameHeight()),
                         Qt::AlignHCenter | Qt::AlignTop,
                         QFontMetrics(painter.font()).elidedText(m_name, Qt::ElideRight, width()));
    }

private:
    OrvatNetworkImage *m_image;
    QPointer<InitialAvatarBox> m_initial;
    QString m_name;
};

DiscoverFollowingHeader::DiscoverFollowingHeader(QWidget *parent)
    : QWidget(parent)
    , m_more(new MoreTile(this))
{
    setObjectName(QStringLiteral("discover-following-header"));
    setAccessibleName(QStringLiteral("关注的创作者"));
    connect(m_more, &QAbstractButton::clicked, this, &DiscoverFollowingHeader::moreCreators);
    rebuild();
}

// Skips the work only when the authors are equal and the display-name connection exists. While
// userDisplayNameData() gives null, a repeated call with the same list still goes through, which
// is how the connection gets made later.
void DiscoverFollowingHeader::setAuthors(const QList<FeedAuthor> &authors)
{
    if (authors == m_authors && m_namesChanged)
        return;
    m_authors = authors;
    if (!m_namesChanged) {
        if (UserDisplayNameData *names = userDisplayNameData(this))
            m_namesChanged =
                connect(names, &UserDisplayNameData::changed, this, [this] { rebuild(); });
    }
    rebuild();
}

QStringList DiscoverFollowingHeader::shownNames() const
{
    QStringList names;
    for (const AuthorColumn *column : m_columns)
        names.append(column->name());
    return names;
}

// Matches the columns to the authors and refills them in place. It runs for new authors and for
// changed display names; with no authors it just places the leading tile.
void DiscoverFollowingHeader::rebuild()
{
    // Surplus columns go from the end: four columns and two authors delete the last two. Taking
    // the pointer out of the list first leaves no dangling entry.
    while (m_columns.size() > m_authors.size())
        delete m_columns.takeLast();
    while (m_columns.size() < m_authors.size()) {
        auto *column = new AuthorColumn(this);
        // A child added to a parent that is already visible stays hidden until shown.
        column->show();
        m_columns.append(column);
    }
    for (qsizetype i = 0; i < m_authors.size(); ++i) {
        const FeedAuthor &author = m_authors[i];
        UserNameQuery query;
        query.userId = QString::number(author.id);
        query.deleted = author.isDeletedUser;
        // The name is resolved here, not stored with the author, so a later change of display
        // names needs just another rebuild().
        m_columns[i]->set(author.avatarUrl, userName(this, author.displayName, query));
    }
    resizeEvent(nullptr);
}

QSize DiscoverFollowingHeader::sizeHint() const
{
    return {360, stripHeight()};
}

// Columns advance by 52 + 12 = 64 pixels: the tile sits at x = 16, the authors at 80, 144, 208 and
// 272. Four authors end at 324, inside the hinted width of 360.
void DiscoverFollowingHeader::resizeEvent(QResizeEvent *)
{
    const int columnHeight = avatarSide + nameGap + nameHeight();
    int x = stripSide;
    m_more->setGeometry(x, stripTop, columnWidth, columnHeight);
    for (AuthorColumn *column : m_columns) {
        x += columnWidth + columnGap;
        column->setGeometry(x, stripTop, columnWidth, columnHeight);
    }
}

void DiscoverFollowingHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrvatColors::surface);
}

DiscoverListHeader::DiscoverListHeader(bool following, QWidget *parent)
    : QWidget(parent)
    , m_notice(new DiscoverNotice(this))
{
    setObjectName(QStringLiteral("discover-list-header"));
    m_notice->hide();
    if (following)
        m_following = new DiscoverFollowingHeader(this);
}

// The text is set before the notice is shown, so the heights asked for afterwards belong to the
// new message. Without a message the old text stays in the hidden notice.
void DiscoverListHeader::setMessage(const std::optional<QString> &message)
{
    if (message)
        m_notice->setMessage(*message);
    // isVisibleTo(this) asks about the notice's own state; isVisible() would be false as long as
    // the header itself is not on screen.
    if (m_notice->isVisibleTo(this) != bool(message)) {
        m_notice->setVisible(bool(message));
        updateGeometry();
    }
    resizeEvent(nullptr);
}

// Adds up the visible parts and a gap of 6. A plain tab without a notice is 6 high; a notice of 70
// makes it 76.
int DiscoverListHeader::heightForWidth(int width) const
{
    int height = 0;
    if (m_notice->isVisibleTo(this))
        height += m_notice->heightForWidth(width);
    if (m_following)
        height += m_following->sizeHint().height();
    // The first card keeps its distance from what is above it.
    return height + (height > 0 || !m_following ? 6 : 0);
}

// The notice wraps differently at each width, so the hint uses the real width once there is one.
QSize DiscoverListHeader::sizeHint() const
{
    return {360, heightForWidth(width() > 0 ? width() : 360)};
}

// Stacks in the order heightForWidth() counts: the notice, then the strip. The gap of 6 is what
// remains below them.
void DiscoverListHeader::resizeEvent(QResizeEvent *)
{
    int y = 0;
    if (m_notice->isVisibleTo(this)) {
        const int h = m_notice->heightForWidth(width());
        m_notice->setGeometry(0, y, width(), h);
        y += h;
    }
    if (m_following) {
        const int h = m_following->sizeHint().height();
        m_following->setGeometry(0, y, width(), h);
    }
}

DiscoverListFooter::DiscoverListFooter(QWidget *parent)
    : QWidget(parent)
    , m_button(new QPushButton(QStringLiteral("加载更多"), this))
{
    setObjectName(QStringLiteral("discover-list-footer"));
    m_button->setObjectName(QStringLiteral("discover-load-more"));
    styleDiscoverOutlinedButton(m_button);
    m_button->hide();
    connect(m_button, &QPushButton::clicked, this, &DiscoverListFooter::loadMore);
}

// Loading disables the button, so a second click cannot emit loadMore() while a page is on its
// way.
void DiscoverListFooter::set(bool shown, bool loading)
{
    const QString text = loading ? QStringLiteral("正在加载…") : QStringLiteral("加载更多");
    m_button->setText(text);
    m_button->setAccessibleName(text);
    m_button->setEnabled(!loading);
    if (m_button->isVisibleTo(this) != shown) {
        m_button->setVisible(shown);
        updateGeometry();
    }
    resizeEvent(nullptr);
}

// The room for the floating button stays when there is no button: 96 then, and 140 with a button
// 40 high.
int DiscoverListFooter::heightForWidth(int) const
{
    return (m_button->isVisibleTo(this) ? m_button->sizeHint().height() + 4 : 0) +
           floatingButtonRoom;
}

QSize DiscoverListFooter::sizeHint() const
{
    return {360, heightForWidth(360)};
}

// The 4 pixels above the button are the same 4 that heightForWidth() adds.
void DiscoverListFooter::resizeEvent(QResizeEvent *)
{
    const int h = m_button->sizeHint().height();
    m_button->setGeometry(16, 4, std::max(0, width() - 32), h);
}

} // namespace orvat
