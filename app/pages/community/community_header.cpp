/*
 * Lays out and paints the top of a community page: cover picture with its buttons, title, counts,
 * description, sort tabs and the report tasks button. Data comes in through setContent, which
 * fills the children and sets their visibility; clicks go out as signals, and nothing is decided
 * here. One routine, arrange, both measures and places the children, so the height reported to the
 * parent and the actual layout can't drift apart. It depends on the visibility flags, which
 * therefore have to be set before it runs.
 */
#include "community_header.h"

#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/tabs/orvat_secondary_tab_bar.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/pages/discover/discover_row_parts.h"
#include "app/viewmodels/community/community_page_rules.h"
#include "community_cover_button.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {

constexpr int kSide = 16;
constexpr int kBarInset = 12;
constexpr int kBarGap = 8;
constexpr int kTitleTop = 14;
constexpr int kLineGap = 6;
constexpr int kTabsTop = 10;
constexpr int kTasksHeight = 40;

// Dark at the top for the buttons, clear in the middle, dark again at the
// foot, so white text reads on any picture.
class CoverShade final : public QWidget
{
public:
    explicit CoverShade(QWidget *parent)
        : QWidget(parent)
    {
        // The shade lies over the cover and is there just to be seen, so mouse events pass through
        // it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0.0, QColor(0, 0, 0, 115));
        shade.setColorAt(0.38, QColor(0, 0, 0, 20));
        shade.setColorAt(0.62, QColor(0, 0, 0, 25));
        shade.setColorAt(1.0, QColor(0, 0, 0, 140));
        painter.fillRect(rect(), shade);
    }
};

// The key is the object name by which the label can be found. The text colour goes through the
// palette because a font can't carry it.
QLabel *label(QWidget *parent, const OrvatTextStyle &style, const QString &key)
{
    auto *out = new OrvatLabel(parent);
    out->setObjectName(key);
    out->setFont(style.font());
    out->setWordWrap(true);
    out->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = out->palette();
    palette.setColor(QPalette::WindowText, style.color);
    out->setPalette(palette);
    return out;
}

QIcon tasksIcon()
{
    // The icon is drawn at 40 pixels and shown at 18, which leaves spare detail for screens with a
    // higher pixel density.
    QPixmap pixmap(QSize(40, 40));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOrvatStatusGlyph(painter, OrvatStatusGlyph::Warning, QRectF(4, 4, 32, 32),
                          OrvatColors::brand);
    // Painting has to end before the pixmap is handed to QIcon, because a pixmap shouldn't be
    // copied while a painter is still active on it.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// Siblings created later lie on top, so the order of the members matters here: first the cover,
// then the shade, then the buttons that must stay visible above both.
CommunityHeader::CommunityHeader(QWidget *parent)
    : QWidget(parent)
    , m_cover(new OrvatNetworkImage(QString(), this))
    , m_shade(new CoverShade(this))
    , m_back(new CommunityCoverButton(QStringLiteral("返回"), this))
    , m_coverChange(new CommunityCoverButton(QStringLiteral("更换社区封面"), this))
    , m_share(new CommunityCoverButton(QStringLiteral("分享"), this))
    , m_report(new CommunityCoverButton(QStringLiteral("举报社区"), this))
    , m_title(label(this, OrvatTextStyles::headlineMedium, QStringLiteral("community-title")))
    , m_counts(label(this, OrvatTextStyles::bodySmall, QStringLiteral("community-counts")))
    , m_description(
          label(this, OrvatTextStyles::bodyMedium, QStringLiteral("community-description")))
    , m_tabs(new OrvatSecondaryTabBar(
          [] {
              QStringList labels;
              // The labels follow the order of communitySorts(), so the index sent with
              // sortSelected can be looked up in that list.
              for (const CommunitySort &sort : communitySorts())
                  labels << sort.label;
              return labels;
          }(),
          0, nullptr, OrvatTabBarLayout::Expanded, this))
    , m_tasks(new QPushButton(QStringLiteral("社区举报待办"), this))
{
    setObjectName(QStringLiteral("community-header"));
    setAccessibleName(QStringLiteral("社区信息"));
    m_cover->setObjectName(QStringLiteral("community-cover"));
    m_cover->setFit(ImageFit::Cover);
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setFont(orvatFont(22, 700));
    m_back->setObjectName(QStringLiteral("community-back"));
    m_back->setGlyph(OrvatGlyph::Back);
    m_coverChange->setObjectName(QStringLiteral("community-change-cover"));
    m_share->setObjectName(QStringLiteral("community-share"));
    m_report->setObjectName(QStringLiteral("community-report"));
    m_tabs->setObjectName(QStringLiteral("community-sort-tabs"));
    m_tasks->setObjectName(QStringLiteral("community-report-tasks"));
    m_tasks->setAccessibleName(m_tasks->text());
    m_tasks->setIcon(tasksIcon());
    m_tasks->setIconSize(QSize(18, 18));
    styleDiscoverTextButton(m_tasks);
    // Optional parts start hidden, so none of them flashes up or takes space before setContent has
    // said which ones apply.
    m_coverChange->hide();
    m_share->hide();
    m_report->hide();
    m_tasks->hide();

    connect(m_back, &QPushButton::clicked, this, &CommunityHeader::backRequested);
    connect(m_coverChange, &QPushButton::clicked, this, &CommunityHeader::coverChangeRequested);
    connect(m_share, &QPushButton::clicked, this, &CommunityHeader::shareRequested);
    connect(m_report, &QPushButton::clicked, this, &CommunityHeader::reportRequested);
    connect(m_tasks, &QPushButton::clicked, this, &CommunityHeader::reportTasksRequested);
    connect(m_tabs, &OrvatSecondaryTabBar::tabSelected, this, &CommunityHeader::sortSelected);
}

CommunityHeader::~CommunityHeader() = default;

void CommunityHeader::setContent(const CommunityHeaderContent &content)
{
    // Equal content is skipped to save a new layout on each state change. m_shown lets the very
    // first call through even if its content equals the default value.
    if (m_shown && content == m_content)
        return;
    m_shown = true;
    m_content = content;
    const CommunitySummary &community = content.community;
    m_cover->setAddress(community.coverUrl);
    // With a blank address the picture is hidden, and the wash painted by paintEvent shows in its
    // place.
    m_cover->setVisible(!community.coverUrl.trimmed().isEmpty());
    m_cover->setAccessibleName(QStringLiteral("社区封面"));
    const QString title = QStringLiteral("# ") + community.name;
    m_title->setText(title);
    m_title->setAccessibleName(title);
    const QString counts = communityCountsLine(community);
    m_counts->setText(counts);
    m_counts->setAccessibleName(counts);
    m_description->setText(community.description);
    m_description->setAccessibleName(community.description);
    m_description->setVisible(!community.description.trimmed().isEmpty());
    m_coverChange->setVisible(content.owner);
    m_coverChange->setBusy(content.coverBusy);
    m_share->setVisible(content.canShare);
    m_report->setVisible(content.canReport);
    m_tasks->setVisible(content.reportTasks);
    // The tabs are left alone when they already show the right index, as they do after the user
    // has tapped one.
    if (m_tabs->selectedIndex() != content.sortIndex)
        m_tabs->setSelectedIndex(content.sortIndex);
    // New text or visibility can change the height while the width stays the same, so the children
    // are placed here without waiting for a resize. updateGeometry then tells the parent layout to
    // ask for the height again.
    arrange(width(), true);
    updateGeometry();
    update();
}

int CommunityHeader::coverHeightFor(int width)
{
    // The height follows the width between two fixed limits. A width of 390 gives 163.8, rounded
    // to 164 before the limits apply.
    return std::clamp(int(std::lround(width * 0.42)), minCoverHeight, maxCoverHeight);
}

// Walks down the parts and returns the total height for the given width. With place false it
// measures without moving anything, which is how heightForWidth can try out widths the widget
// doesn't have.
int CommunityHeader::arrange(int width, bool place) const
{
    const int cover = coverHeightFor(width);
    if (place) {
        m_cover->setGeometry(0, 0, width, cover);
        m_shade->setGeometry(0, 0, width, cover);
        const QSize back = m_back->sizeHint();
        m_back->setGeometry(kBarInset, kBarInset, back.width(), back.height());
        int right = width - kBarInset;
        // These buttons are set from the right edge inwards. At width 390 the first one ends at
        // 378; if it is 80 wide it starts at 298, and the next one ends at 290. Hidden buttons
        // leave no gap.
        for (CommunityCoverButton *button : {m_report, m_share, m_coverChange}) {
            // isHidden looks at the button's own flag. isVisible would also be false while a
            // parent isn't shown yet, and the buttons would then be skipped in an early layout.
            if (button->isHidden())
                continue;
            const QSize hint = button->sizeHint();
            right -= hint.width();
            button->setGeometry(right, kBarInset, hint.width(), hint.height());
            right -= kBarGap;
        }
    }
    const int textWidth = std::max(0, width - 2 * kSide);
    int y = cover + kTitleTop;
    // Places one part at the current y if asked to, then moves y down by its height in either
    // mode. Gaps are added between the calls.
    const auto put = [&](QWidget *part, int height, int left, int partWidth) {
        if (place)
            part->setGeometry(left, y, partWidth, height);
        y += height;
    };
    put(m_title, m_title->heightForWidth(textWidth), kSide, textWidth);
    y += kLineGap;
    put(m_counts, m_counts->heightForWidth(textWidth), kSide, textWidth);
    // A hidden description takes up neither its height nor the gap before it.
    if (!m_description->isHidden()) {
        y += kLineGap + 2;
        put(m_description, m_description->heightForWidth(textWidth), kSide, textWidth);
    }
    y += kTabsTop;
    put(m_tabs, m_tabs->sizeHint().height(), 0, width);
    if (!m_tasks->isHidden()) {
        y += 4;
        const int tasksWidth = std::min(textWidth, m_tasks->sizeHint().width());
        put(m_tasks, kTasksHeight, kSide - 8, tasksWidth);
    }
    return y + 8;
}

int CommunityHeader::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize CommunityHeader::sizeHint() const
{
    // Before the first layout there is no width to measure with, so 390 stands in for it; the
    // wrapped labels need some width to give a height.
    const int width = this->width() > 0 ? this->width() : 390;
    return {width, heightForWidth(width)};
}

void CommunityHeader::resizeEvent(QResizeEvent *)
{
    arrange(width(), true);
}

void CommunityHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int cover = coverHeightFor(width());
    // The surface fills the whole widget first and the wash then covers the top part. Child
    // widgets paint after their parent, so a visible cover hides the wash.
    painter.fillRect(rect(), OrvatColors::surface);
    // Under the picture (and in place of a missing one): a brand wash.
    QLinearGradient wash(0, 0, width(), cover);
    wash.setColorAt(0, OrvatColors::brand);
    wash.setColorAt(1, OrvatColors::secondary);
    painter.fillRect(QRect(0, 0, width(), cover), wash);
}

} // namespace orvat
