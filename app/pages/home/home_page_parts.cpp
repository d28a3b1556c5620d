/*
 * Builds the notice, cards, section heading and progress strip that stand around the home's
 * content. The parts with child widgets use no layouts: heightForWidth or sizeHint adds up the
 * margins that resizeEvent then uses to place the children, so the two must be changed together.
 * When a message or mode is set, the notice and the state card announce a new size and rerun their
 * own placement at once. Frames, skeletons and the progress bar are painted by hand, and clicks
 * leave as signals. Only the progress strip keeps time, through the clock it is given.
 */
#include "home_page_parts.h"

#include "app/components/common/detail/orvat_glyphs.h"
#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "framework/async/clock.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <cmath>

namespace orvat {

namespace {

constexpr int noticeLeft = 12;
constexpr int noticeTop = 8;
constexpr int noticeRight = 6;
constexpr int noticeBottom = 8;
// Counted in the notice's height but left unpainted, so the space to whatever follows belongs to
// the notice itself.
constexpr int noticeGap = 8; // below the box
constexpr qreal cardRadius = 16;

constexpr int cardLeft = 24;
constexpr int cardTop = 34;
constexpr int cardRight = 24;
constexpr int cardBottom = 30;
// Kept free under the card inside the widget, because painting is clipped to the widget's
// rectangle. The shadow reaches 6 pixels down, which fits in these 10.
constexpr int shadowRoom = 10;
constexpr int markSide = 64;
constexpr int markGlyph = 30;
constexpr int markGap = 16;
constexpr int titleGap = 8;
constexpr int buttonsGap = 20;
constexpr int buttonSpacing = 10;

constexpr int emptyHeight = 96;
constexpr int creatorLoadingHeight = 180;
constexpr int postLoadingHeight = 220;

// Changes a copy of the palette and sets it back, so the label's other colour roles stay as they
// were. WindowText is the role a QLabel normally draws its text with.
void setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

void paintSkeletonLine(QPainter &painter, const QRectF &rect)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xEE, 0xEE, 0xEA));
    painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
}

// Leaves antialiasing switched on in the painter, which the skeleton card relies on for its discs
// and lines. Pen and brush are left changed too, so callers set their own before drawing more.
void paintBorderedCard(QPainter &painter, const QRectF &rect)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(OrvatColors::outline, 1));
    painter.setBrush(OrvatColors::surface);
    // A one pixel pen is centred on the path, so the half pixel inset puts the border on whole
    // pixels and keeps it inside the rectangle.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
}

// Painted parts speak with the role of what they show.
QAccessibleInterface *partAccessible(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    // Both sides of the comparison come from the meta object, so the namespace is part of the name
    // and a renamed class still matches.
    if (className == QLatin1String(HomeEmptySection::staticMetaObject.className()) ||
        className == QLatin1String(HomeLoadingCard::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    if (className == QLatin1String(HomeProgressStrip::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::ProgressBar);
    if (className == QLatin1String(HomeStateCard::staticMetaObject.className()) ||
        className == QLatin1String(HomeRefreshNotice::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    // Null means this factory does not handle the class, and Qt goes on looking elsewhere for an
    // interface.
    return nullptr;
}

void installPartAccessibility()
{
    // The static local runs its initialiser once per process, however many parts are constructed,
    // so the factory is not registered again for each widget.
    static const bool installed = [] {
        QAccessible::installFactory(&partAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

// The font is set on the widget and the rest in the style sheet. Padding of 20 on each side also
// fixes where the state card's spinner goes, so the two change together.
void styleHomeFilledButton(QPushButton *button)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(orvatFont(14, 700));
    // The disabled colour is written as HexArgb because the plain name() drops the alpha, which
    // would make the disabled button look like the enabled one.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                       "border-radius: 20px; padding: 0 20px; min-height: 40px; }"
                       "QPushButton:disabled { background: %2; color: white; }"
                       "QPushButton:focus { border: 2px solid %3; }")
            .arg(OrvatColors::brand.name(),
                 OrvatColors::withOpacity(OrvatColors::brand, 0.55).name(QColor::HexArgb),
                 OrvatColors::brandTint.name()));
}

void styleHomeOutlinedButton(QPushButton *button)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(orvatFont(14, 600));
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; "
                       "border-radius: 20px; padding: 0 20px; min-height: 40px; }"
                       "QPushButton:focus { border: 2px solid %1; }")
            .arg(OrvatColors::brand.name()));
}

// Hover and keyboard focus share one background, so focus stays visible on a button that has no
// border.
void styleHomeTextButton(QPushButton *button, const QColor &color)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setFont(orvatFont(14, 500));
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: none; "
                       "padding: 4px 6px; border-radius: 8px; }"
                       "QPushButton:hover, QPushButton:focus { background: %2; }")
            .arg(color.name(), OrvatColors::brandTint.name()));
}

// ---- HomeRefreshNotice ----

HomeRefreshNotice::HomeRefreshNotice(QWidget *parent)
    : QWidget(parent)
    , m_text(new OrvatLabel(this))
    , m_retry(new QPushButton(QStringLiteral("重试"), this))
{
    installPartAccessibility();
    setObjectName(QStringLiteral("home-refresh-notice"));
    m_text->setWordWrap(true);
    m_text->setFont(orvatFont(13));
    setTextColor(m_text, OrvatColors::secondaryText);
    m_retry->setObjectName(QStringLiteral("home-refresh-notice-retry"));
    m_retry->setAccessibleName(QStringLiteral("重试"));
    m_retry->setIcon(orvatGlyphIcon(OrvatGlyph::Refresh, OrvatColors::brand));
    m_retry->setIconSize(QSize(18, 18));
    styleHomeTextButton(m_retry, OrvatColors::brand);
    connect(m_retry, &QPushButton::clicked, this, &HomeRefreshNotice::retry);
}

// The new text may wrap to another number of lines. updateGeometry lets the parent ask for the
// height again, and the direct resizeEvent call places the children even if the size stays the
// same and Qt sends no event. Null is fine there, as the handler ignores its argument.
void HomeRefreshNotice::setMessage(const QString &message)
{
    m_text->setText(message);
    m_text->setAccessibleName(message);
    setAccessibleName(message);
    updateGeometry();
    resizeEvent(nullptr);
}

QString HomeRefreshNotice::message() const
{
    return m_text->text();
}

int HomeRefreshNotice::heightForWidth(int width) const
{
    // Must match the width resizeEvent gives the text. With a width of 358 and a button 70 wide,
    // this gives 358 - 12 - 6 - 70 - 6 = 264; there the button starts at 282, and 282 - 6 - 12 is
    // 264 again. The floor of 40 keeps a very narrow width from being measured as zero or
    // negative.
    const int textWidth =
        std::max(40, width - noticeLeft - noticeRight - m_retry->sizeHint().width() - 6);
    return noticeTop + noticeBottom + noticeGap +
           std::max(m_text->heightForWidth(textWidth), m_retry->sizeHint().height());
}

QSize HomeRefreshNotice::sizeHint() const
{
    // 358 is only a nominal width for the hint; the height for the real width comes from
    // heightForWidth.
    return {358, heightForWidth(358)};
}

void HomeRefreshNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::brandTint);
    painter.drawRoundedRect(QRectF(0, 0, width(), height() - noticeGap), cardRadius, cardRadius);
}

void HomeRefreshNotice::resizeEvent(QResizeEvent *)
{
    // The button is placed first because the text takes what remains to its left. The inner height
    // leaves out the unpainted gap, so both are centred on the visible box and not on the whole
    // widget.
    const QSize button = m_retry->sizeHint();
    const int inner = height() - noticeTop - noticeBottom - noticeGap;
    m_retry->setGeometry(width() - noticeRight - button.width(),
                         noticeTop + (inner - button.height()) / 2, button.width(),
                         button.height());
    m_text->setGeometry(noticeLeft, noticeTop, std::max(0, m_retry->x() - 6 - noticeLeft), inner);
}

// ---- HomeStateCard ----

HomeStateCard::HomeStateCard(QWidget *parent)
    : QWidget(parent)
    , m_title(new OrvatLabel(this))
    , m_message(new OrvatLabel(this))
    , m_primary(new QPushButton(this))
    , m_secondary(new QPushButton(QStringLiteral("寻找宝藏"), this))
    , m_spinner(new OrvatImageSpinner(Qt::white, 14, m_primary))
{
    installPartAccessibility();
    setObjectName(QStringLiteral("home-state-card"));
    // Top alignment keeps the text at the start of the height measured for it, and wrapping makes
    // that height depend on the width.
    for (QLabel *label : {m_title, m_message}) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    m_title->setFont(orvatFont(17, 800));
    setTextColor(m_title, OrvatColors::text);
    m_message->setFont(orvatFont(13));
    setTextColor(m_message, OrvatColors::secondaryText);
    m_primary->setObjectName(QStringLiteral("home-state-card-primary"));
    m_primary->setIconSize(QSize(18, 18));
    styleHomeFilledButton(m_primary);
    m_secondary->setObjectName(QStringLiteral("home-state-card-treasure"));
    m_secondary->setAccessibleName(m_secondary->text());
    styleHomeOutlinedButton(m_secondary);
    m_spinner->hide();
    connect(m_primary, &QPushButton::clicked, this, &HomeStateCard::primaryClicked);
    connect(m_secondary, &QPushButton::clicked, this, &HomeStateCard::secondaryClicked);
    // Starts in a complete state, with texts, icon and hidden second button all set. It has to
    // come last, since it also runs the placement, which uses every child.
    showFailure(QStringLiteral("内容暂时没有加载出来"), false);
}

// Sets everything that showEmpty changes, so the card can switch between the two modes in either
// order. Calling it again with another `refreshing` value only turns the busy look on or off.
void HomeStateCard::showFailure(const QString &title, bool refreshing)
{
    m_mark = Mark::failed;
    m_title->setText(title);
    m_message->setText(QStringLiteral("页面结构已就绪，稍后再试一次或下拉刷新"));
    const QString label = refreshing ? QStringLiteral("正在加载…") : QStringLiteral("再试一次");
    m_primary->setText(label);
    m_primary->setAccessibleName(label);
    // A disabled button emits no clicks, so a second retry cannot be started from here while one
    // is running.
    m_primary->setEnabled(!refreshing);
    // Room on the left for the spinner, where the icon would be.
    m_primary->setIcon(
        orvatGlyphIcon(OrvatGlyph::Refresh, refreshing ? Qt::transparent : QColor(Qt::white)));
    m_spinner->setVisible(refreshing);
    m_secondary->hide();
    setAccessibleName(title);
    updateGeometry();
    // Hiding the second button or changing a label moves the children even when the card keeps its
    // size, so the placement is rerun by hand. The update after it is for the painted mark, which
    // no child widget repaints.
    resizeEvent(nullptr);
    update();
}

void HomeStateCard::showEmpty()
{
    m_mark = Mark::empty;
    m_title->setText(QStringLiteral("暂时没有新的推荐"));
    m_message->setText(QStringLiteral("换个分类或稍后回来看看"));
    m_primary->setText(QStringLiteral("刷新内容"));
    m_primary->setAccessibleName(m_primary->text());
    m_primary->setEnabled(true);
    m_primary->setIcon(orvatGlyphIcon(OrvatGlyph::Refresh, Qt::white));
    m_spinner->hide();
    // Has to come before resizeEvent, which reads the button's hidden flag to choose between one
    // centred button and a pair.
    m_secondary->show();
    setAccessibleName(m_title->text());
    updateGeometry();
    resizeEvent(nullptr);
    update();
}

QString HomeStateCard::title() const
{
    return m_title->text();
}

QString HomeStateCard::message() const
{
    return m_message->text();
}

int HomeStateCard::buttonsHeight() const
{
    int h = m_primary->sizeHint().height();
    // isHidden follows the button's own show and hide calls. isVisible would also be false while
    // the card itself is off screen, and the height would then be measured without the button.
    if (!m_secondary->isHidden())
        h = std::max(h, m_secondary->sizeHint().height());
    return h;
}

// Follows the same steps as resizeEvent. Apart from texts and buttons the height is 34 + 64 + 16 +
// 8 + 20 + 30 + 10 = 182.
int HomeStateCard::heightForWidth(int width) const
{
    const int inner = std::max(40, width - cardLeft - cardRight);
    int h = cardTop + markSide + markGap + m_title->heightForWidth(inner) + titleGap +
            m_message->heightForWidth(inner) + buttonsGap;
    // With a width of 358 the inner width is 310, so buttons of 130 and 110 need 250 and share a
    // line. With a width of 270 the inner width is 222, and the same pair takes two lines.
    const int row = m_primary->sizeHint().width() +
                    (m_secondary->isHidden() ? 0 : buttonSpacing + m_secondary->sizeHint().width());
    // The buttons wrap onto two lines when the card is too narrow for both.
    if (row > inner && !m_secondary->isHidden())
        h += m_primary->sizeHint().height() + buttonSpacing + m_secondary->sizeHint().height();
    else
        h += buttonsHeight();
    return h + cardBottom + shadowRoom;
}

QSize HomeStateCard::sizeHint() const
{
    return {358, heightForWidth(358)};
}

void HomeStateCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(0, 0, width(), height() - shadowRoom);
    // A soft shadow six pixels below the card.
    for (int i = 0; i < 6; ++i) {
        // Six nearly transparent layers add up to a soft edge. The first is inset by 2 at the
        // sides and ends 6 below the card, the last is inset by 7 and ends 3.5 below, so the
        // shadow is darkest near the card and fades outwards.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 3));
        painter.drawRoundedRect(card.adjusted(2 + i, 6 + i, -2 - i, 6 - 1.0 * i / 2), cardRadius,
                                cardRadius);
    }
    // Painted over the shadow, so only the part below the card's lower edge remains visible.
    paintBorderedCard(painter, card);
    const QRectF circle((width() - markSide) / 2.0, cardTop, markSide, markSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::brandTint);
    painter.drawEllipse(circle);
    const QRectF glyph(circle.center().x() - markGlyph / 2.0, circle.center().y() - markGlyph / 2.0,
                       markGlyph, markGlyph);
    paintOrvatStatusGlyph(
        painter, m_mark == Mark::failed ? OrvatStatusGlyph::Exclamation : OrvatStatusGlyph::Info,
        glyph, OrvatColors::brand);
}

// Walks down the card with `y`, using the measurements of heightForWidth. The wrap test must stay
// the same in both, or the second button would fall outside the measured height.
void HomeStateCard::resizeEvent(QResizeEvent *)
{
    const int inner = std::max(40, width() - cardLeft - cardRight);
    int y = cardTop + markSide + markGap;
    const int titleHeight = m_title->heightForWidth(inner);
    m_title->setGeometry(cardLeft, y, inner, titleHeight);
    y += titleHeight + titleGap;
    const int messageHeight = m_message->heightForWidth(inner);
    m_message->setGeometry(cardLeft, y, inner, messageHeight);
    y += messageHeight + buttonsGap;
    const QSize primary = m_primary->sizeHint();
    if (m_secondary->isHidden()) {
        m_primary->setGeometry((width() - primary.width()) / 2, y, primary.width(),
                               primary.height());
    } else {
        const QSize secondary = m_secondary->sizeHint();
        const int row = primary.width() + buttonSpacing + secondary.width();
        if (row > inner) {
            m_primary->setGeometry((width() - primary.width()) / 2, y, primary.width(),
                                   primary.height());
            y += primary.height() + buttonSpacing;
            m_secondary->setGeometry((width() - secondary.width()) / 2, y, secondary.width(),
                                     secondary.height());
        } else {
            // The pair is centred as one block: in a card 358 wide, a row of 250 starts at 54.
            const int left = (width() - row) / 2;
            m_primary->setGeometry(left, y, primary.width(), primary.height());
            m_secondary->setGeometry(left + primary.width() + buttonSpacing, y, secondary.width(),
                                     secondary.height());
        }
    }
    // Comes last because the spinner is centred on the height the primary button has just been
    // given.
    placeSpinner();
}

void HomeStateCard::placeSpinner()
{
    const QSize size = m_spinner->sizeHint();
    // The spinner is a child of the primary button, so these are the button's coordinates. The 20
    // is the left padding from the filled style, which puts it over the transparent icon.
    m_spinner->setGeometry(20 + 2, (m_primary->height() - size.height()) / 2, size.width(),
                           size.height());
}

// ---- HomeEmptySection ----

HomeEmptySection::HomeEmptySection(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    installPartAccessibility();
    setAccessibleName(text);
    // A minimum only, so a parent may make the section taller; the text stays centred in whatever
    // height it gets.
    setMinimumHeight(emptyHeight);
}

QSize HomeEmptySection::sizeHint() const
{
    return {358, emptyHeight};
}

void HomeEmptySection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBorderedCard(painter, QRectF(rect()));
    painter.setPen(OrvatColors::secondaryText);
    painter.setFont(orvatFont(14));
    painter.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignCenter | Qt::TextWordWrap, m_text);
}

// ---- HomeLoadingCard ----

HomeLoadingCard::HomeLoadingCard(Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    installPartAccessibility();
    setObjectName(kind == Kind::creator ? QStringLiteral("home-creator-loading")
                                        : QStringLiteral("home-post-loading"));
    setAccessibleName(QStringLiteral("加载中"));
}

// The two kinds differ in width as well as height, as the creator card is hinted narrow and the
// post card at the nominal full width.
QSize HomeLoadingCard::sizeHint() const
{
    return m_kind == Kind::creator ? QSize(160, creatorLoadingHeight)
                                   : QSize(358, postLoadingHeight);
}

// Bar lengths are shares of the width, while the discs and vertical positions are fixed, so the
// shapes stretch sideways only.
void HomeLoadingCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBorderedCard(painter, QRectF(rect()));
    const qreal w = width();
    if (m_kind == Kind::creator) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xEE, 0xEE, 0xEA));
        painter.drawEllipse(QRectF(16, 18, 48, 48));
        paintSkeletonLine(painter, QRectF(16, 80, w * 0.55, 14));
        paintSkeletonLine(painter, QRectF(16, 104, w * 0.4, 10));
        paintSkeletonLine(painter, QRectF(16, 124, w - 32, 10));
        // Anchored to the bottom: at a height of 180 the block runs from 134 to 164, leaving the
        // 16 pixel margin used at the sides.
        paintSkeletonLine(painter, QRectF(16, height() - 46, w - 32, 30));
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xEE, 0xEE, 0xEA));
    painter.drawEllipse(QRectF(16, 16, 40, 40));
    paintSkeletonLine(painter, QRectF(68, 20, w * 0.35, 13));
    paintSkeletonLine(painter, QRectF(68, 42, w * 0.2, 10));
    paintSkeletonLine(painter, QRectF(16, 74, w * 0.7, 14));
    paintSkeletonLine(painter, QRectF(16, 98, w - 32, 10));
    paintSkeletonLine(painter, QRectF(16, 116, w * 0.8, 10));
    painter.setBrush(QColor(0xF1, 0xF1, 0xEE));
    // Takes up the remaining height less a 16 pixel bottom margin: at a height of 220 it is 66
    // high, from 138 to 204.
    painter.drawRoundedRect(QRectF(16, 138, w - 32, height() - 154), 12, 12);
}

// ---- HomeSectionHeader ----

HomeSectionHeader::HomeSectionHeader(const QString &title, const QString &action, QWidget *parent)
    : QWidget(parent)
    , m_title(new OrvatLabel(title, this))
    , m_action(new QPushButton(action, this))
{
    m_title->setFont(orvatFont(16, 800));
    setTextColor(m_title, OrvatColors::text);
    m_title->setAccessibleName(title);
    m_action->setAccessibleName(action);
    styleHomeTextButton(m_action, OrvatColors::secondaryText);
    connect(m_action, &QPushButton::clicked, this, &HomeSectionHeader::actionClicked);
}

QString HomeSectionHeader::title() const
{
    return m_title->text();
}

QSize HomeSectionHeader::sizeHint() const
{
    // The 12 extra pixels become 6 above and 6 below the taller child, as resizeEvent centres both
    // vertically.
    return {358, std::max(m_title->sizeHint().height(), m_action->sizeHint().height()) + 12};
}

void HomeSectionHeader::resizeEvent(QResizeEvent *)
{
    const QSize button = m_action->sizeHint();
    // The action keeps its full width and the title gets the rest, less a gap of 8. The title is
    // clamped at zero when the action alone fills the row.
    m_action->setGeometry(width() - button.width(), (height() - button.height()) / 2,
                          button.width(), button.height());
    const int titleHeight = m_title->sizeHint().height();
    m_title->setGeometry(0, (height() - titleHeight) / 2, std::max(0, m_action->x() - 8),
                         titleHeight);
}

// ---- HomeProgressStrip ----

namespace {
constexpr auto progressFrame = std::chrono::milliseconds(16);
constexpr double sweepSeconds = 1.2;
// Share of the strip's width that the moving segment covers.
constexpr double segmentShare = 0.3;
} // namespace

HomeProgressStrip::HomeProgressStrip(std::shared_ptr<Clock> clock, QWidget *parent)
    : QWidget(parent)
    , m_clock(std::move(clock))
{
    installPartAccessibility();
    setObjectName(QStringLiteral("home-progress-strip"));
    setFixedHeight(stripHeight);
}

HomeProgressStrip::~HomeProgressStrip()
{
    // The repeating callback captures `this`, so it must not fire once the strip is gone.
    m_frames.cancel();
}

// Repeating the current state does nothing, so a second call during one refresh does not throw the
// sweep back to its start. Stopping still schedules a repaint, which clears the bar while the
// strip keeps its height.
void HomeProgressStrip::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    setAccessibleName(running ? QStringLiteral("正在刷新") : QString());
    m_frames.cancel();
    update();
    if (!running)
        return;
    m_start = m_clock->monotonic();
    // The tick only asks for a repaint; the position is worked out from the clock in paintEvent. A
    // late tick therefore skips ahead and does not slow the sweep.
    m_frames = m_clock->repeating(progressFrame, [this] { update(); });
}

QSize HomeProgressStrip::sizeHint() const
{
    return {100, stripHeight};
}

void HomeProgressStrip::paintEvent(QPaintEvent *)
{
    if (!m_running)
        return;
    QPainter painter(this);
    const QRectF track(0, (height() - barHeight) / 2.0, width(), barHeight);
    painter.fillRect(track, OrvatColors::brandTint);
    const double seconds = std::chrono::duration<double>(m_clock->monotonic() - m_start).count();
    // The remainder restarts the sweep every 1.2 seconds: after 1.8 seconds, 1.8 / 1.2 = 1.5
    // leaves a phase of 0.5.
    const double phase = std::fmod(seconds / sweepSeconds, 1.0);
    const double segment = width() * segmentShare;
    // Starts wholly off the left edge and ends just past the right one, so the restart is not
    // seen. In a strip 100 wide the segment is 30, and left goes from -30 through 35 at half time
    // towards 100.
    const double left = -segment + phase * (width() + segment);
    painter.fillRect(QRectF(left, track.top(), segment, barHeight), OrvatColors::brand);
}

} // namespace orvat
