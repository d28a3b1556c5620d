/*
 * Draws any kind of search row in one reusable widget and reports its height and clicks. bind
 * stores the row, makes the child widgets its kind needs, hides those of other kinds, fills the
 * visible ones and lays them out with place. Heights come from contentHeight and measure, clicks
 * go to the shared actions, and all of these read the stored row. Children are kept once made, so
 * a widget that has served several kinds holds several cards of which one shows at most.
 */
#include "search_row_widget.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/community/community_summary_card.h"
#include "app/components/post/post_media_grid.h"
#include "app/components/search/search_result_cards.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"

#include <QLabel>
#include <QPushButton>

namespace orvat {

namespace {

// Split evenly above and below the card. contentHeight adds it and place takes it off again: a
// card of height 100 gives a row of 112, with the card at y 6.
constexpr int kCommunityGap = 12;
constexpr int kSpinnerSide = 28;

// The kinds shown with the label, button and spinner instead of a card. A gap is not among them
// and shows nothing at all.
bool isStatusKind(SearchRow::Kind kind)
{
    switch (kind) {
    case SearchRow::Kind::spinner:
    case SearchRow::Kind::message:
    case SearchRow::Kind::refreshFailure:
    case SearchRow::Kind::section:
    case SearchRow::Kind::footer:
        return true;
    default:
        return false;
    }
}

} // namespace

SearchRowWidget::SearchRowWidget(std::shared_ptr<const SearchRowActions> actions, QWidget *parent)
    : MeasuredRowWidget(360, parent)
    , m_actions(std::move(actions))
{}

SearchRowWidget::~SearchRowWidget() = default;

// The three parts are made together, so m_label alone tells whether all of them exist; bind and
// place rely on that.
void SearchRowWidget::ensureStatusParts()
{
    if (m_label)
        return;
    m_label = new OrvatLabel(this);
    m_label->setWordWrap(true);
    m_button = new QPushButton(this);
    OrvatTheme::applyButtonVariant(m_button, OrvatButtonVariant::Text);
    connect(m_button, &QPushButton::clicked, this, &SearchRowWidget::buttonClicked);
    m_spinner = new OrvatImageSpinner(OrvatColors::brand, kSpinnerSide, this);
    m_spinner->setAccessibleName(QStringLiteral("正在加载"));
}

// The widget may have shown any other kind before, so every visible property has to be set again
// here. Each card is made and connected once, on the first row of its kind; connecting on every
// bind would fire an action several times per click.
void SearchRowWidget::bind(const SearchRow &row)
{
    // place and the measuring overrides read m_row, not the argument, so it has to be current
    // before they run.
    m_row = row;
    setObjectName(row.key);
    const bool status = isStatusKind(row.kind);
    if (status)
        ensureStatusParts();
    if (row.kind == SearchRow::Kind::creator && !m_creator) {
        m_creator = new SearchCreatorCard(this);
        connect(m_creator, &SearchCreatorCard::opened, this, [this](qint64 id) {
            // Calling an empty std::function throws, so an action that was not filled in is
            // skipped.
            if (m_actions->openCreator)
                m_actions->openCreator(id);
        });
        connect(m_creator, &SearchCreatorCard::followPressed, this, [this](qint64 id) {
            if (m_actions->follow)
                m_actions->follow(id);
        });
    }
    if (row.kind == SearchRow::Kind::content && !m_content) {
        m_content = new SearchContentCard(this);
        connect(m_content, &SearchContentCard::opened, this, [this](qint64 id) {
            if (m_actions->openPost)
                m_actions->openPost(id);
        });
        // The media grid can change its height after the bind, so the row has to check its own
        // height again.
        connect(m_content->mediaGrid(), &PostMediaGrid::contentHeightChanged, this,
                &SearchRowWidget::scheduleHeightCheck);
    }
    if (row.kind == SearchRow::Kind::community && !m_community) {
        m_community = new CommunitySummaryCard(this);
        connect(m_community, &CommunitySummaryCard::tapped, this,
                [this](const CommunitySummary &community) {
                    if (m_actions->openCommunity)
                        m_actions->openCommunity(community.id);
                });
        connect(m_community, &CommunitySummaryCard::joinClicked, this,
                [this](const CommunitySummary &community) {
                    if (m_actions->join)
                        m_actions->join(community.id);
                });
    }
    // Cards of other kinds stay around hidden. Visibility is settled before place, which skips
    // hidden cards.
    if (m_creator)
        m_creator->setVisible(row.kind == SearchRow::Kind::creator);
    if (m_content)
        m_content->setVisible(row.kind == SearchRow::Kind::content);
    if (m_community)
        m_community->setVisible(row.kind == SearchRow::Kind::community);
    if (row.kind == SearchRow::Kind::creator)
        m_creator->bind(row.creator);
    if (row.kind == SearchRow::Kind::content)
        m_content->bind(row.content);
    // For a community row `text` carries the search keyword, put there by searchRows.
    if (row.kind == SearchRow::Kind::community)
        m_community->bind({row.community, row.community.viewer.isJoined, row.joining, row.text});

    // Also runs for card and gap rows once the parts exist: text and button then stay empty and
    // the parts left from an earlier status row are hidden.
    if (m_label) {
        using Footer = SearchResultsTabState::Footer;
        QString text;
        QString button;
        bool spinner = false;
        switch (row.kind) {
        case SearchRow::Kind::spinner:
            spinner = true;
            break;
        case SearchRow::Kind::message:
            text = row.text;
            button = row.retry ? QStringLiteral("重新加载") : QString();
            break;
        case SearchRow::Kind::refreshFailure:
            // The text goes on the button, not the label, so that the message itself can be
            // clicked.
            button = row.text;
            break;
        case SearchRow::Kind::section:
            text = row.text;
            button = row.showAll ? QStringLiteral("查看全部") : QString();
            break;
        case SearchRow::Kind::footer:
            switch (row.footer) {
            case Footer::retry:
                button = QStringLiteral("加载更多失败，点击重试");
                break;
            case Footer::more:
                button = QStringLiteral("加载更多");
                break;
            case Footer::end:
                text = QStringLiteral("没有更多了");
                break;
            case Footer::loading:
                spinner = true;
                break;
            }
            break;
        default:
            break;
        }
        const bool sectionRow = row.kind == SearchRow::Kind::section;
        // Font, colour and alignment are set on every bind, because the same label can be a
        // section title first and a footer text later.
        const OrvatTextStyle style =
            sectionRow ? OrvatTextStyles::titleMedium : OrvatTextStyles::bodySmall;
        m_label->setFont(style.font());
        QPalette palette = m_label->palette();
        palette.setColor(QPalette::WindowText, style.color);
        m_label->setPalette(palette);
        m_label->setAlignment(sectionRow ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        m_label->setText(text);
        m_label->setVisible(status && !text.isEmpty());
        m_button->setText(button);
        // False only for a refresh failure whose reload is already running, which keeps a second
        // click from starting another.
        m_button->setEnabled(row.enabled);
        m_button->setVisible(status && !button.isEmpty());
        m_button->setObjectName(row.key + QStringLiteral("-button"));
        m_spinner->setVisible(status && spinner);
    }
    // Comes last because the layout depends on which parts are visible and on the size hints of
    // their new texts.
    place();
    updateGeometry();
}

// Asks for visibility relative to the row, so the answer holds even while the row or its page is
// not on screen.
bool SearchRowWidget::showsSpinner() const
{
    return m_spinner && m_spinner->isVisibleTo(this);
}

// One button serves four kinds, so its meaning is taken from the row bound at the time of the
// click. The footer loads more only in its retry and more states; the other two show no button.
void SearchRowWidget::buttonClicked()
{
    using Footer = SearchResultsTabState::Footer;
    switch (m_row.kind) {
    case SearchRow::Kind::message:
    case SearchRow::Kind::refreshFailure:
        if (m_actions->reload)
            m_actions->reload();
        break;
    case SearchRow::Kind::section:
        if (m_actions->showAllCreators)
            m_actions->showAllCreators();
        break;
    case SearchRow::Kind::footer:
        if ((m_row.footer == Footer::retry || m_row.footer == Footer::more) && m_actions->loadMore)
            m_actions->loadMore();
        break;
    default:
        break;
    }
}

// Hands back the height saved by the tab under this key, so that a widget newly bound to the row
// need not start without one.
SearchRowWidget::Measure SearchRowWidget::measure() const
{
    return {m_row.key, m_row.measuredWidth, m_row.measuredHeight};
}

// Content is the one kind whose media grid reports height changes after the bind.
bool SearchRowWidget::remeasuresItself() const
{
    return m_row.kind == SearchRow::Kind::content;
}

// Must agree with place on margins and gaps. At width 400 a community card is asked for its height
// at 368, and 12 is added for the gap.
int SearchRowWidget::contentHeight(int width) const
{
    switch (m_row.kind) {
    case SearchRow::Kind::spinner:
    case SearchRow::Kind::message:
        // A lone status row fills the view so that its text sits in the middle: a view of 600
        // gives 600, one of 90 gives the minimum of 160.
        return std::max(minimumStatusHeight, m_row.fillHeight);
    case SearchRow::Kind::refreshFailure:
    case SearchRow::Kind::section:
        return sectionHeight;
    case SearchRow::Kind::gap:
        return gapHeight;
    case SearchRow::Kind::creator:
        return SearchCreatorCard::cardHeight;
    case SearchRow::Kind::content:
        return m_content ? m_content->heightForWidth(width) : 0;
    case SearchRow::Kind::community:
        return m_community ? m_community->heightForWidth(std::max(1, width - 2 * sideMargin)) +
                                 kCommunityGap
                           : 0;
    case SearchRow::Kind::footer:
        return footerHeight;
    }
    return 0;
}

void SearchRowWidget::resizeEvent(QResizeEvent *event)
{
    MeasuredRowWidget::resizeEvent(event);
    place();
}

// Positions the visible parts within the current size. It runs after each bind and each resize,
// since a rebind at the same size brings no resize event.
void SearchRowWidget::place()
{
    const int w = width();
    const int h = height();
    if (m_creator && m_creator->isVisibleTo(this))
        m_creator->setGeometry(0, 0, w, h);
    if (m_content && m_content->isVisibleTo(this))
        m_content->setGeometry(0, 0, w, h);
    if (m_community && m_community->isVisibleTo(this))
        m_community->setGeometry(sideMargin, kCommunityGap / 2, std::max(1, w - 2 * sideMargin),
                                 std::max(1, h - kCommunityGap));
    if (!m_label)
        return;
    const QSize button = m_button->sizeHint();
    if (m_row.kind == SearchRow::Kind::section) {
        const int buttonWidth = m_button->isVisibleTo(this) ? button.width() : 0;
        // The label ends where the button starts. At width 360 with a button 80 wide, the label
        // runs from 16 for 248 pixels and the button begins at 264.
        m_label->setGeometry(sideMargin, 0, std::max(1, w - 2 * sideMargin - buttonWidth), h);
        m_button->setGeometry(w - sideMargin - button.width(), (h - button.height()) / 2,
                              button.width(), button.height());
    } else {
        const bool both = m_label->isVisibleTo(this) && m_button->isVisibleTo(this);
        const int labelHeight = m_label->isVisibleTo(this) ? m_label->sizeHint().height() : 0;
        // Label and button are centred as one block, with 8 pixels between them only if both show.
        // In a height of 160, a label of 20 and a button of 32 make 60, so the label starts at 50
        // and the button at 78.
        const int total = labelHeight + (both ? 8 : 0) +
                          (m_button->isVisibleTo(this) ? button.height() : 0);
        const int top = (h - total) / 2;
        m_label->setGeometry(sideMargin, top, std::max(1, w - 2 * sideMargin), labelHeight);
        m_button->setGeometry((w - button.width()) / 2, top + labelHeight + (both ? 8 : 0),
                              button.width(), button.height());
    }
    // Centred in the whole row; in a footer of 56 the spinner sits at y 14.
    m_spinner->setGeometry((w - kSpinnerSide) / 2, (h - kSpinnerSide) / 2, kSpinnerSide,
                           kSpinnerSide);
}

} // namespace orvat
