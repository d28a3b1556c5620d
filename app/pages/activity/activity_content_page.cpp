/*
 * Shows a fixed page with an app bar, three tabs and a scrolling column of two sample cards, whose
 * texts and counts are literals. A tab choice goes through selectTab(), which keeps the tab bar
 * and m_selected in step and has rebuildCards() replace both cards. Only the first card depends on
 * the tab. The free functions and small widgets at the top assemble one card from labels, icons
 * and a picture, and popPage() handles the way back.
 */
#include "activity_content_page.h"

#include "activity_cover_header.h"
#include "activity_icons.h"
#include "activity_text.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/tabs/orvat_secondary_tab_bar.h"
#include "app/components/common/layout/outlined_card.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QColor kGrey = OrvatColors::secondaryText;
const QColor kGreen = OrvatColors::brand;

// Does nothing when the page is already gone, has no router, or the router has nothing to pop. The
// QPointer lives in the coroutine's frame, so the check holds however late it runs.
QCoro::Task<> popPage(QPointer<QWidget> page)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (router && router->canPop()) {
        auto popping = router->pop();
        co_await std::move(popping);
    }
}

QLabel *plainLabel(const QString &text, const OrvatTextStyle &style, QWidget *parent)
{
    auto *label = new OrvatLabel(text, parent);
    label->setFont(style.font());
    QPalette palette = label->palette();
    // QLabel draws its text with the WindowText role. Starting from the label's own palette leaves
    // the other roles as they were.
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

// A white disc with the play mark, centred on a video's picture.
class PlayBadge : public QWidget
{
public:
    explicit PlayBadge(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(38, 38);
        // Mouse events pass through the badge to the picture under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(QStringLiteral("视频"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(rect());
        // An inset of 10 on each side of the 38 pixel disc leaves an 18 by 18 square for the mark.
        paintActivityIcon(painter, ActivityIcon::play, QRectF(rect()).adjusted(10, 10, -10, -10),
                          kGreen);
    }
};

// The picture keeps its play badge centred when it resizes.
class SamplePicture : public OrvatNetworkImage
{
public:
    // The badge exists only for a video and is null otherwise, which resizeEvent() checks. A
    // video's picture is also 20 pixels taller.
    SamplePicture(bool video, QWidget *parent)
        : OrvatNetworkImage(QString::fromLatin1(ActivityCoverHeader::fallbackCover), parent)
        , m_badge(video ? new PlayBadge(this) : nullptr)
    {
        setFit(ImageFit::Cover);
        setFixedHeight(video ? 180 : 160);
        setAccessibleName(video ? QStringLiteral("视频封面") : QStringLiteral("图片"));
        new CornerMask(8, OrvatColors::surface, this);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        OrvatNetworkImage::resizeEvent(event);
        if (m_badge) {
            // At 338 by 180, for example, the 38 pixel badge goes to x = 150 and y = 71. raise()
            // then keeps it above the picture's other child widgets.
            m_badge->move((width() - m_badge->width()) / 2, (height() - m_badge->height()) / 2);
            m_badge->raise();
        }
    }

private:
    QWidget *m_badge;
};

QWidget *counter(ActivityIcon icon, int iconSide, const QString &count, const QString &name,
                 QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new ActivityIconWidget(icon, kGrey, iconSide, {}, box));
    auto *label = plainLabel(count, {13, 400, kGrey}, box);
    // Read aloud, a bare number would not say what it counts, so the name goes in front, as in "点赞
    // 1.2k".
    label->setAccessibleName(name + QLatin1Char(' ') + count);
    row->addWidget(label);
    return box;
}

QWidget *sampleCard(const QString &author, const QString &text, bool video, QWidget *parent)
{
    auto *card = new QFrame(parent);
    styleAsOutlinedCard(card, QStringLiteral("activity_content_card"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    auto *avatar = new OrvatLabel(card);
    avatar->setFixedSize(36, 36);
    // The radius of 18 is half the side of 36, which makes the square a circle.
    avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 18px;")
                              .arg(OrvatColors::brandTint.name()));
    auto *person = new ActivityIconWidget(ActivityIcon::person, kGreen, 20, {}, avatar);
    // The avatar has no layout, so the icon is centred by hand: (36 - 20) / 2 = 8.
    person->move(8, 8);
    top->addWidget(avatar);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(plainLabel(author, {13, 700, OrvatColors::text}, card));
    names->addWidget(plainLabel(QStringLiteral("10分钟前 发布"), {11, 400, kGrey}, card));
    top->addLayout(names, 1);
    column->addLayout(top);

    column->addWidget(new SpacedTextLabel(text, {13, 400, OrvatColors::text, 1.4}, card));
    column->addWidget(new SamplePicture(video, card));

    auto *counters = new QHBoxLayout;
    counters->setSpacing(18);
    counters->addWidget(counter(ActivityIcon::like, 18, QStringLiteral("1.2k"),
                                QStringLiteral("点赞"), card));
    counters->addWidget(counter(ActivityIcon::comment, 17, QStringLiteral("128"),
                                QStringLiteral("评论"), card));
    // The stretch pushes the share counter to the right edge, while likes and comments stay on the
    // left.
    counters->addStretch(1);
    counters->addWidget(counter(ActivityIcon::share, 17, QStringLiteral("45"),
                                QStringLiteral("分享"), card));
    column->addLayout(counters);
    return card;
}

} // namespace

// m_cardsLayout is built on m_cards, so m_cards must stay declared before it in the class: members
// are initialised in the order of declaration.
ActivityContentPage::ActivityContentPage(QWidget *parent)
    : QWidget(parent)
    , m_tabs(new OrvatSecondaryTabBar({QStringLiteral("全部"), QStringLiteral("图文"),
                                       QStringLiteral("视频")},
                                      0, nullptr, OrvatTabBarLayout::Expanded, this))
    , m_cards(new QWidget)
    , m_cardsLayout(new QVBoxLayout(m_cards))
{
    setObjectName(QStringLiteral("activity_content_page"));
    setAccessibleName(QStringLiteral("精选参与内容"));
    // A child widget does not paint its palette's Window colour unless it fills its background, so
    // the page colour set below needs this.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(palette);

    auto *bar = new OrvatSecondaryAppBar(QStringLiteral("精选参与内容"), this);
    connect(bar, &OrvatSecondaryAppBar::backRequested, this,
            [this] { spawn(popPage(this), QStringLiteral("activity.content")); });
    connect(m_tabs, &OrvatSecondaryTabBar::tabSelected, this, &ActivityContentPage::selectTab);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("activity_content_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_cards->setAutoFillBackground(false);
    m_cardsLayout->setContentsMargins(12, 12, 12, 12);
    m_cardsLayout->setSpacing(12);
    scroll->setWidget(m_cards);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_tabs);
    layout->addWidget(scroll, 1);
    // The first fill has to be made directly: m_selected already is 0, so selectTab(0) would
    // return before building anything.
    rebuildCards();
}

void ActivityContentPage::selectTab(int index)
{
    if (index < 0 || index > 2)
        return;
    // When code rather than a tap picks the tab, the bar has to be moved too. The comparison skips
    // that when the bar already shows this index.
    if (m_tabs->selectedIndex() != index)
        m_tabs->setSelectedIndex(index);
    // Choosing the current tab again keeps the existing cards.
    if (index == m_selected)
        return;
    // Must be set before the rebuild, which reads it through firstCardIsVideo().
    m_selected = index;
    rebuildCards();
}

bool ActivityContentPage::firstCardIsVideo() const
{
    // Index 2 is the "视频" tab; under 0 and 1 the first card shows a plain picture.
    return m_selected == 2;
}

void ActivityContentPage::rebuildCards()
{
    // takeAt() returns null once the layout is empty, which ends the loop; on the first call that
    // is at once. A layout item does not own its widget, so both are deleted. For the stretch at
    // the end widget() is null, and deleting null does nothing.
    while (QLayoutItem *item = m_cardsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_cardsLayout->addWidget(sampleCard(
        QStringLiteral("向野出发"),
        QStringLiteral("周末去了郊外的野生菌基地，发现了超级多的美味松茸！徒步林间真的很治愈。"),
        firstCardIsVideo(), m_cards));
    m_cardsLayout->addWidget(sampleCard(QStringLiteral("露营达人小K"),
                                        QStringLiteral("帐篷搭好了，篝火也生起来了！秋夜露营温度刚刚好。"),
                                        false, m_cards));
    // Keeps the cards at the top when they are shorter than the view. The loop above removed the
    // previous stretch, so they do not pile up over rebuilds.
    m_cardsLayout->addStretch(1);
}

} // namespace orvat
