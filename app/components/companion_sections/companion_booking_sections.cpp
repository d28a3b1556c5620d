/*
 * Builds the cards of a booking page from model data: order state, trip summary, provider, reviews
 * and after-sale cases. Each constructor creates its labels once and lays them out, mostly inside
 * a CompanionPanel, and the accessors read the text back from those labels. The status card takes
 * its words from companionOrderState. The provider card is the one that changes later, when its
 * reviews are unfolded or the shown names change. The disputes card depends on the line order of
 * companionDisputeLines and reports clicks through a callback.
 */
#include "companion_booking_sections.h"

#include "app/components/common/detail/orvat_glyphs.h"
#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/companion/companion_badge.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_cover.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_section_title.h"
#include "app/components/companion_order/companion_order_state.h"
#include "app/components/friend/friend_avatar.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/models/companion/companion_display.h"
#include "app/models/companion/companion_status_groups.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

// A round tinted mark with a glyph for the order's state.
class StateMark : public QWidget
{
public:
    StateMark(const QString &icon, const QColor &color)
        : m_icon(icon)
        , m_color(color)
    {
        setFixedSize(40, 40);
        // The mark is decoration, so mouse events pass through to whatever lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::withOpacity(m_color, 0.12));
        painter.drawEllipse(QRectF(rect()));
        // An inset of 10 on each side of the 40 by 40 circle leaves a 20 by 20 box for the glyph.
        const QRectF box = QRectF(rect()).adjusted(10, 10, -10, -10);
        // The search glyph belongs to a different set with its own paint function, so it is drawn
        // and finished before the status glyphs are considered.
        if (m_icon == QLatin1String("search")) {
            paintOrvatGlyph(painter, OrvatGlyph::Search, box, m_color);
            return;
        }
        // Icon names without a case here, such as "payment", "calendar" or "lock", are drawn as
        // Info. A new icon name in companionOrderState therefore shows the Info glyph until it is
        // mapped here.
        const OrvatStatusGlyph glyph = m_icon == QLatin1String("check")    ? OrvatStatusGlyph::Check
                                       : m_icon == QLatin1String("cancel") ? OrvatStatusGlyph::Cross
                                       : m_icon == QLatin1String("help") ? OrvatStatusGlyph::Warning
                                                                         : OrvatStatusGlyph::Info;
        paintOrvatStatusGlyph(painter, glyph, box, m_color, 2.2);
    }

private:
    QString m_icon;
    QColor m_color;
};

} // namespace

CompanionBookingStatusSection::CompanionBookingStatusSection(const CompanionBooking &booking,
                                                             QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("companion-booking-status"));
    const CompanionOrderState state =
        companionOrderState(booking.status, booking.viewerRole, booking.serviceType);
    m_icon = state.icon;
    // The order still waits on a person: the accent colour draws the eye.
    const bool waiting = booking.status == QLatin1String("MATCHING") ||
                         booking.status == QLatin1String("CANDIDATE_HELD");
    // Orders still under way keep the brand colour too; the muted colour is left for terminal
    // ones.
    const QColor color = waiting || !companionOrderIsTerminal(booking) ? OrvatColors::brand
                                                                       : OrvatColors::secondaryText;
    m_title = orvatTextLabel(state.title, OrvatTextStyles::titleLarge);
    m_title->setObjectName(QStringLiteral("companion-booking-status-title"));
    m_description = orvatTextLabel(state.description, OrvatTextStyles::bodyMedium);
    m_description->setObjectName(QStringLiteral("companion-booking-status-description"));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(m_title);
    texts->addWidget(m_description);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new StateMark(m_icon, color), 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    // The panel takes widgets, not layouts, so the row needs a carrier. Installing the layout also
    // makes this widget the parent of the mark and both labels, which were created without one.
    auto *content = new QWidget;
    content->setLayout(row);
    row->setContentsMargins(0, 0, 0, 0);

    auto *panel = new CompanionPanel;
    panel->addFullWidthChild(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
}

QString CompanionBookingStatusSection::title() const
{
    return m_title->text();
}

QString CompanionBookingStatusSection::description() const
{
    return m_description->text();
}

CompanionBookingSummarySection::CompanionBookingSummarySection(const CompanionBooking &booking,
                                                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("companion-booking-summary"));
    auto *panel = new CompanionPanel;
    panel->addFullWidthChild(
        new CompanionCover(booking.serviceType, booking.coverImageUrl, 160, std::nullopt, false));
    auto *title = orvatTextLabel(booking.productTitle, OrvatTextStyles::titleLarge);
    title->setObjectName(QStringLiteral("companion-booking-summary-title"));
    panel->addFullWidthChild(title);
    // An empty place or empty notes add no widget at all, so the panel shows no blank line for
    // them.
    if (!booking.locationName.isEmpty())
        panel->addFullWidthChild(orvatTextLabel(booking.locationName, OrvatTextStyles::bodySmall));

    // Adds one label and value pair to the panel. The object names and the "rowLabel" property set
    // here are what row() searches by, so they must change together with it.
    const auto addRow = [panel](const QString &label, const QString &value) {
        auto *rowWidget = new QWidget;
        rowWidget->setObjectName(QStringLiteral("companion-summary-row"));
        rowWidget->setProperty("rowLabel", label);
        auto *row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        QLabel *name = orvatTextLabel(label, OrvatTextStyles::bodySmall);
        // The fixed width makes the values of all rows start at the same x position.
        name->setFixedWidth(48);
        QLabel *shown = orvatTextLabel(value, OrvatTextStyles::bodyMedium);
        shown->setObjectName(QStringLiteral("companion-summary-value"));
        // Ties the value to its label for assistive tools, which would otherwise meet a bare time
        // or number.
        shown->setAccessibleDescription(label);
        name->setBuddy(shown);
        row->addWidget(name, 0, Qt::AlignTop);
        row->addWidget(shown, 1);
        panel->addFullWidthChild(rowWidget);
    };
    addRow(QStringLiteral("开始"), companionTime(booking.startAt));
    addRow(QStringLiteral("结束"), companionTime(booking.endAt));
    // Each arg() call replaces the lowest numbered marker left, so the calls must keep this order:
    // 2 adults, 1 child and 240 minutes give "2位成人 · 1位儿童 · 240分钟".
    addRow(QStringLiteral("人数"), QStringLiteral("%1位成人 · %2位儿童 · %3分钟")
                                       .arg(booking.adults)
                                       .arg(booking.children)
                                       .arg(booking.durationMinutes));
    // The divider belongs to the notes and appears only with them. Without notes, row("需求") finds
    // nothing and returns an empty string.
    if (!booking.notes.isEmpty()) {
        auto *divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: #EBEAE6;"));
        panel->addFullWidthChild(divider);
        addRow(QStringLiteral("需求"), booking.notes);
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
}

// Compares the label exactly and returns the first match. The search is recursive because the rows
// sit inside the panel and are not direct children of this section.
QString CompanionBookingSummarySection::row(const QString &label) const
{
    for (QWidget *rowWidget : findChildren<QWidget *>(QStringLiteral("companion-summary-row"))) {
        if (rowWidget->property("rowLabel").toString() == label) {
            if (auto *value =
                    rowWidget->findChild<QLabel *>(QStringLiteral("companion-summary-value")))
                return value->text();
        }
    }
    return QString();
}

CompanionReviewContent::CompanionReviewContent(const CompanionReview &review, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("companion-review"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // A rating of 4 reads "4 / 5 分". The value is shown as it comes, without clamping to the
    // scale.
    column->addWidget(orvatTextLabel(QStringLiteral("%1 / 5 分").arg(review.rating),
                                     OrvatTextStyles::bodyMedium.withWeight(600)));
    if (!review.content.isEmpty())
        column->addWidget(orvatTextLabel(review.content, OrvatTextStyles::bodyMedium));
    column->addWidget(orvatTextLabel(companionTime(review.createdAt), OrvatTextStyles::bodySmall));
}

// Reads the direct child labels in the order they were added: rating, text, time. A review without
// text gives two lines, so the time is the last entry and not always the third.
QStringList CompanionReviewContent::lines() const
{
    QStringList texts;
    for (QLabel *label : findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        texts.append(label->text());
    return texts;
}

// Trimming serves only the emptiness test: a name of spaces becomes "服务人员", while any other name
// is kept with its own spacing. The name label starts empty and is filled by refreshName() at the
// end.
CompanionProviderSection::CompanionProviderSection(const CompanionProviderSummary &profile,
                                                   const QString &displayName,
                                                   std::optional<qint64> providerUserId,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_givenName(displayName.trimmed().isEmpty() ? QStringLiteral("服务人员") : displayName)
    , m_userId(providerUserId)
    , m_name(orvatTextLabel(QString(), OrvatTextStyles::titleMedium))
    , m_rating(orvatTextLabel(QString(), OrvatTextStyles::bodySmall))
{
    setObjectName(QStringLiteral("companion-provider-section"));
    m_name->setObjectName(QStringLiteral("companion-provider-name"));
    m_rating->setObjectName(QStringLiteral("companion-provider-rating"));
    auto *avatar = new FriendAvatar(48);
    avatar->set(profile.avatarUrl, m_givenName);
    avatar->setAccessibleName(QStringLiteral("服务人员头像"));

    // Needs both a positive count and an average; if either is missing, the card says there are no
    // reviews yet. An average of 4.76 over 12 reviews reads "4.8 / 5 · 12 条评价".
    if (profile.reviewCount && *profile.reviewCount > 0 && profile.ratingAverage) {
        m_rating->setText(QStringLiteral("%1 / 5 · %2 条评价")
                              .arg(QString::number(*profile.ratingAverage, 'f', 1))
                              .arg(*profile.reviewCount));
    } else {
        m_rating->setText(QStringLiteral("暂无历史服务评价"));
    }

    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    names->addWidget(m_name);
    names->addWidget(m_rating);
    auto *head = new QWidget;
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(12);
    headRow->addWidget(avatar, 0, Qt::AlignTop);
    headRow->addLayout(names, 1);

    auto *panel = new CompanionPanel;
    panel->addFullWidthChild(head);
    if (!profile.languages.isEmpty())
        panel->addChild(new CompanionBadge(profile.languages, OrvatColors::secondary));
    if (!profile.introduction.isEmpty())
        panel->addFullWidthChild(orvatTextLabel(profile.introduction, OrvatTextStyles::bodyMedium));
    // A permanent qualification takes precedence over an end date. With neither, no label is made
    // and m_qualification stays null, which qualificationLine() has to allow for.
    QString qualification;
    if (profile.permanentQualification())
        qualification = QStringLiteral("接单资格长期有效");
    else if (profile.validUntil)
        qualification = QStringLiteral("资格有效至 ") + companionTime(profile.validUntil);
    if (!qualification.isEmpty()) {
        m_qualification = orvatTextLabel(qualification, OrvatTextStyles::bodySmall);
        m_qualification->setObjectName(QStringLiteral("companion-provider-qualification"));
        panel->addChild(m_qualification);
    }
    // The toggle and the list are created together or not at all, so the handler below can use
    // both pointers without a null check.
    if (!profile.recentReviews.isEmpty()) {
        m_reviewsToggle = new QToolButton;
        m_reviewsToggle->setObjectName(QStringLiteral("companion-provider-reviews-toggle"));
        m_reviewsToggle->setText(QStringLiteral("近期服务评价"));
        m_reviewsToggle->setCheckable(true);
        m_reviewsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_reviewsToggle->setArrowType(Qt::RightArrow);
        m_reviewsToggle->setAutoRaise(true);
        m_reviewsToggle->setCursor(Qt::PointingHandCursor);
        m_reviews = new QWidget;
        m_reviews->setObjectName(QStringLiteral("companion-provider-reviews"));
        auto *list = new QVBoxLayout(m_reviews);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(12);
        for (const CompanionReview &review : profile.recentReviews)
            list->addWidget(new CompanionReviewContent(review));
        // Hidden explicitly so that showing the card does not reveal the list. This matches the
        // toggle's initial state, unchecked with a right arrow.
        m_reviews->hide();
        // Passing this as the context object ends the connection when the section is destroyed, so
        // the captured pointer is not used after that.
        connect(m_reviewsToggle, &QToolButton::toggled, this, [this](bool open) {
            m_reviewsToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            m_reviews->setVisible(open);
        });
        panel->addChild(m_reviewsToggle);
        panel->addFullWidthChild(m_reviews);
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);

    // Gives the label a name before the first show; showEvent() resolves it again once the section
    // is in its window.
    refreshName();
}

// Runs on each show, not just the first. The flag keeps the connection single, since a second one
// would run refreshName() twice per change. If no name data is found, the flag stays false and the
// next show tries again.
void CompanionProviderSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only now is the section inside the window's scope of shown names.
    if (!m_namesFollowed) {
        if (UserDisplayNameData *names = userDisplayNameData(this)) {
            connect(names, &UserDisplayNameData::changed, this,
                    &CompanionProviderSection::refreshName);
            m_namesFollowed = true;
        }
    }
    // Done even when already connected or when no name data was found, so the label is resolved
    // afresh at each show.
    refreshName();
}

// Always starts from the stored m_givenName and not from the label's current text, so an earlier
// resolved name never becomes the input of the next lookup. Without a user id the query goes out
// with no id set.
void CompanionProviderSection::refreshName()
{
    UserNameQuery query;
    if (m_userId)
        query.userId = QString::number(*m_userId);
    m_name->setText(userName(this, m_givenName, query));
}

QString CompanionProviderSection::name() const
{
    return m_name->text();
}

QString CompanionProviderSection::ratingLine() const
{
    return m_rating->text();
}

QString CompanionProviderSection::qualificationLine() const
{
    return m_qualification ? m_qualification->text() : QString();
}

// The first two entries are fixed: case number, then status label. CompanionDisputesSection draws
// index 1 as a badge, so nothing optional may be inserted before it. The later entries depend on
// the data and have no fixed index.
QStringList companionDisputeLines(const CompanionDispute &dispute, bool viewerIsBuyer)
{
    QStringList lines{QStringLiteral("售后编号 ") + dispute.id, dispute.statusLabel()};
    if (!dispute.reason.isEmpty())
        lines.append(dispute.reason);
    lines.append(QStringLiteral("申请时间 ") + companionTime(dispute.createdAt));
    if (!dispute.resolutionText.isEmpty())
        lines.append(dispute.resolutionText);
    if (dispute.isOpen())
        lines.append(
            QStringLiteral("平台正在核实，请保留服务沟通和履约材料，处理结果将在此更新。"));
    // An unset refund adds no line, which differs from zero: 0 says that no refund was ruled, and
    // a positive amount is shown with a pointer to the refund progress. The test for a set value
    // comes before the dereference inside the block.
    if (viewerIsBuyer && dispute.status == QLatin1String("resolved") && dispute.refundMinor) {
        lines.append(*dispute.refundMinor > 0
                         ? QStringLiteral("裁定退款 ") + companionMoney(*dispute.refundMinor) +
                               QStringLiteral("，到账情况请查看退款进度。")
                         : QStringLiteral("本次裁定未安排退款。"));
    }
    if (dispute.updatedAt)
        lines.append(QStringLiteral("更新时间 ") + companionTime(dispute.updatedAt));
    return lines;
}

// Builds one block per case in the order given. An empty list still produces the panel with its
// heading, so leaving the section out is up to the caller.
CompanionDisputesSection::CompanionDisputesSection(const QList<CompanionDispute> &disputes,
                                                   bool viewerIsBuyer, OpenDispute openDispute,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_openDispute(std::move(openDispute))
{
    setObjectName(QStringLiteral("companion-disputes"));
    auto *panel = new CompanionPanel;
    panel->addFullWidthChild(new CompanionSectionTitle(QStringLiteral("售后处理进度")));
    for (const CompanionDispute &dispute : disputes) {
        auto *block = new QWidget;
        // The case id makes the block's name distinct, while the button inside has the same name
        // in each block. To find one button, look up its block first.
        block->setObjectName(QStringLiteral("companion-dispute-") + dispute.id);
        auto *column = new QVBoxLayout(block);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(4);
        const QStringList lines = companionDisputeLines(dispute, viewerIsBuyer);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Index 1 is the status label from companionDisputeLines; it becomes a badge, in the
            // brand colour while the case is open. Index 0, the case number, is set in a heavier
            // weight below.
            if (i == 1) {
                column->addWidget(new CompanionBadge(lines.at(i), dispute.isOpen()
                                                                      ? OrvatColors::brand
                                                                      : OrvatColors::text),
                                  0, Qt::AlignLeft);
                continue;
            }
            column->addWidget(
                orvatTextLabel(lines.at(i), i == 0 ? OrvatTextStyles::bodyMedium.withWeight(600)
                                                   : OrvatTextStyles::bodyMedium));
        }
        auto *open = new QPushButton(QStringLiteral("查看售后详情"));
        open->setObjectName(QStringLiteral("companion-dispute-open"));
        styleCompanionButton(open, CompanionButtonLook::Text);
        // The lambda captures its own copy of the case. The loop variable refers into the caller's
        // list, which may be gone by the time of a click.
        connect(open, &QPushButton::clicked, this, [this, dispute] {
            // An empty callback is allowed; the button is still shown, and a click then does
            // nothing.
            if (m_openDispute)
                m_openDispute(dispute);
        });
        column->addWidget(open, 0, Qt::AlignLeft);
        panel->addFullWidthChild(block);
        // The list holds plain pointers for disputeBlocks(); the blocks themselves belong to the
        // widget tree.
        m_blocks.append(block);
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
}

} // namespace orvat
