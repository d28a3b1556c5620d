/*
 * Stacks the profile header, a card of facts and the posts' heading from top to bottom with
 * geometry computed by hand. The constructor builds every part and then calls setProfile(), which
 * fills in the values, hides the source when there is none and lays everything out again.
 * heightForWidth() adds up the same heights and gaps that relayout() places, so a change to one
 * needs the same change in the other.
 */
#include "public_profile_top.h"

#include "app/components/common/text/orvat_label.h"
#include "app/components/mine/mine_card_divider.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/utils/wan_count.h"
#include "public_user_profile_header.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace orvat {

namespace {

constexpr int kSide = 12;
constexpr int kGap = 12;
constexpr int kHeadingHeight = 44;
// Index of the source row in m_factRows; the divider above row i is at i - 1 in m_dividers, as the
// first row has none.
constexpr int kSourceRow = 2;

MineSettingRow *factRow(const QString &label)
{
    MineSettingRowOptions options;
    options.showChevron = false;
    options.tapEnabled = false;
    auto *row = new MineSettingRow(label, options);
    row->setObjectName(QStringLiteral("public-profile-fact"));
    return row;
}

} // namespace

PublicProfileTop::PublicProfileTop(const PublicUserProfile &profile, QWidget *parent)
    : QWidget(parent)
    , m_header(new PublicUserProfileHeader(profile, this))
{
    setObjectName(QStringLiteral("public-profile-top"));
    // setProfile() writes to these rows by index, so their order must match it and kSourceRow.
    m_factRows = {factRow(QStringLiteral("发布的帖子")), factRow(QStringLiteral("公共群")),
                  factRow(QStringLiteral("来源"))};
    MineSectionCardStyle style;
    style.padding = QMargins(0, 2, 0, 2);
    auto *card = new MineSectionCard({}, style, this);
    card->setObjectName(QStringLiteral("public-profile-facts"));
    for (qsizetype i = 0; i < m_factRows.size(); ++i) {
        if (i > 0) {
            auto *divider = new MineCardDivider;
            m_dividers.append(divider);
            card->addChild(divider);
        }
        card->addChild(m_factRows[i]);
    }
    m_facts = card;

    m_postsHeading = new QWidget(this);
    m_postsHeading->setObjectName(QStringLiteral("public-profile-posts-heading"));
    const OrvatTextStyle titleStyle = OrvatTextStyles::titleMedium;
    m_postsTitle = new OrvatLabel(m_postsHeading);
    m_postsTitle->setObjectName(QStringLiteral("public-profile-posts-title"));
    m_postsTitle->setFont(titleStyle.font());
    QPalette palette = m_postsTitle->palette();
    palette.setColor(QPalette::WindowText, titleStyle.color);
    m_postsTitle->setPalette(palette);
    m_showAll = new QPushButton(QStringLiteral("查看全部"), m_postsHeading);
    m_showAll->setObjectName(QStringLiteral("public-profile-show-all"));
    OrvatTheme::applyButtonVariant(m_showAll, OrvatButtonVariant::Text);
    // A click only emits the signal; the heading and button change when setProfile() is next
    // called with showAllPosts true.
    connect(m_showAll, &QPushButton::clicked, this, &PublicProfileTop::showAllRequested);

    // Has to come last, because it uses the rows, dividers and heading created above.
    setProfile(profile, false);
}

void PublicProfileTop::setProfile(const PublicUserProfile &profile, bool showAllPosts)
{
    m_header->setProfile(profile);
    m_factRows[0]->setValue(wanCount(profile.postCount));
    m_factRows[1]->setValue(wanCount(profile.publicGroupCount));
    const QString source = profile.relationship.sourceLabel.trimmed();
    m_factRows[kSourceRow]->setValue(source);
    m_factRows[kSourceRow]->setVisible(!source.isEmpty());
    // The divider goes with its row, otherwise a line would be left at the bottom of the card. A
    // label of only spaces counts as no source.
    m_dividers[kSourceRow - 1]->setVisible(!source.isEmpty());
    const QString title = showAllPosts ? QStringLiteral("全部动态") : QStringLiteral("最新动态");
    m_postsTitle->setText(title);
    m_postsTitle->setAccessibleName(title);
    m_showAll->setVisible(!showAllPosts);
    // Hiding the source can change the card's height while this widget keeps its size, so no
    // resize event can be relied on. updateGeometry() then tells the parent layout that the height
    // may differ.
    relayout();
    updateGeometry();
}

QList<std::pair<QString, QString>> PublicProfileTop::facts() const
{
    QList<std::pair<QString, QString>> out;
    for (const MineSettingRow *row : m_factRows) {
        // isHidden() is true only for a row hidden explicitly, so the facts are also right before
        // the widget is on screen, when isVisible() would be false for every row.
        if (!row->isHidden())
            out.append({row->title(), row->value()});
    }
    return out;
}

int PublicProfileTop::heightForWidth(int width) const
{
    // Only the header depends on the width; the rest adds the card's hinted height and a fixed 12
    // + 12 + 44 = 68 pixels.
    return m_header->heightForWidth(width) + kGap + m_facts->sizeHint().height() + kGap +
           kHeadingHeight;
}

QSize PublicProfileTop::sizeHint() const
{
    return {390, heightForWidth(390)};
}

void PublicProfileTop::resizeEvent(QResizeEvent *)
{
    relayout();
}

void PublicProfileTop::relayout()
{
    const int width = this->width();
    const int headerHeight = m_header->heightForWidth(width);
    m_header->setGeometry(0, 0, width, headerHeight);
    const int factsTop = headerHeight + kGap;
    const int factsHeight = m_facts->sizeHint().height();
    m_facts->setGeometry(kSide, factsTop, std::max(0, width - 2 * kSide), factsHeight);
    const int headingTop = factsTop + factsHeight + kGap;
    m_postsHeading->setGeometry(0, headingTop, width, kHeadingHeight);
    const int buttonWidth = std::max(72, m_showAll->sizeHint().width());
    m_postsTitle->setGeometry(kSide + 4, 0, std::max(0, width - 2 * kSide - buttonWidth),
                              kHeadingHeight);
    // With a 72-pixel button at width 390, x is 390 - 12 - 72 = 306 and y is (44 - 36) / 2 = 4.
    m_showAll->setGeometry(width - kSide - buttonWidth, (kHeadingHeight - 36) / 2, buttonWidth,
                           36);
}

} // namespace orvat
