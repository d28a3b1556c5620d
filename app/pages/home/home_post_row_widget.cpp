/*
 * Shows a list row with one of three child widgets, built the first time a row of that kind
 * arrives and reused afterwards. bind stores the row, brings up the matching child, hides the
 * others and lays it out. Signals, measuring and layout read that stored row, so a rebind changes
 * their answers without any reconnecting. Show and hide events, together with bind, keep the post
 * card told whether it is in view.
 */
#include "home_post_row_widget.h"

#include "app/components/home/new_creator_post_card.h"
#include "home_page_parts.h"

#include <QEvent>

namespace orvat {

namespace {

QString objectNameOf(HomePostRow::Kind kind)
{
    switch (kind) {
    case HomePostRow::Kind::loading:
        return QStringLiteral("home-posts-loading");
    case HomePostRow::Kind::empty:
        return QStringLiteral("home-posts-empty");
    case HomePostRow::Kind::post:
        return QStringLiteral("home-post-row");
    }
    return {};
}

} // namespace

HomePostRowWidget::HomePostRowWidget(std::shared_ptr<const HomePostRowActions> actions,
                                     QWidget *parent)
    : MeasuredRowWidget(390, parent)
    , m_handlers(std::move(actions))
{}

HomePostRowWidget::~HomePostRowWidget() = default;

NewCreatorPostCard *HomePostRowWidget::card() const
{
    return m_row.kind == HomePostRow::Kind::post ? m_card : nullptr;
}

// Runs its body once per widget, so a recycled row never connects the card's signals twice.
void HomePostRowWidget::ensureCard()
{
    if (m_card)
        return;
    m_card = new NewCreatorPostCard(this);
    m_card->installEventFilter(this);
    connect(m_card, &NewCreatorPostCard::contentHeightChanged, this,
            &HomePostRowWidget::scheduleHeightCheck);
    connect(m_card, &NewCreatorPostCard::openRequested, this, [this] {
        // The row is read when the signal arrives, not when it was connected, so a tap opens the
        // post now bound. The last test matters because calling an empty std::function throws.
        if (m_row.kind == HomePostRow::Kind::post && !m_row.retaining && m_handlers->openPost)
            m_handlers->openPost(m_row.post);
    });
    connect(m_card, &NewCreatorPostCard::followRequested, this, [this] {
        if (m_row.kind == HomePostRow::Kind::post && !m_row.retaining && m_handlers->followPost)
            m_handlers->followPost(m_row.post);
    });
}

// The row is stored first because the helpers called below, content() among them, choose by
// m_row.kind.
void HomePostRowWidget::bind(const HomePostRow &row)
{
    m_row = row;
    setObjectName(objectNameOf(row.kind));
    switch (row.kind) {
    case HomePostRow::Kind::post:
        ensureCard();
        m_card->setPost(row.post, row.showFollow);
        // The content still belongs to the category before: it takes no input.
        m_card->setEnabled(!row.retaining);
        // A row may be bound while still hidden; showEvent then marks the card as in view later.
        m_card->setPlacedInView(isVisible());
        showOnly(m_card);
        scheduleHeightCheck();
        break;
    case HomePostRow::Kind::loading:
        if (!m_loading)
            m_loading = new HomeLoadingCard(HomeLoadingCard::Kind::post, this);
        showOnly(m_loading);
        break;
    case HomePostRow::Kind::empty:
        if (!m_empty)
            m_empty = new HomeEmptySection(QStringLiteral("暂无新人内容，去发现页看看吧"), this);
        showOnly(m_empty);
        break;
    }
    // Margins depend on the kind, and a rebind at an unchanged size brings no resize event. The
    // handler ignores its argument, so null will do.
    resizeEvent(nullptr);
    update();
}

// The card is told it left the view before it is hidden. Children not built yet are null and
// skipped.
void HomePostRowWidget::showOnly(QWidget *content)
{
    if (m_card && content != m_card)
        m_card->setPlacedInView(false);
    for (QWidget *part : std::initializer_list<QWidget *>{m_card, m_loading, m_empty}) {
        if (part && part != content)
            part->hide();
    }
    if (content)
        content->show();
}

QWidget *HomePostRowWidget::content() const
{
    switch (m_row.kind) {
    case HomePostRow::Kind::post:
        return m_card;
    case HomePostRow::Kind::loading:
        return m_loading;
    case HomePostRow::Kind::empty:
        return m_empty;
    }
    return nullptr;
}

HomePostRowWidget::Measure HomePostRowWidget::measure() const
{
    return {m_row.key, m_row.measuredWidth, m_row.measuredHeight};
}

bool HomePostRowWidget::remeasuresItself() const
{
    return m_row.kind == HomePostRow::Kind::post;
}

// For a row 390 wide the card is measured at 390 - 2 * 4 = 382, the width resizeEvent gives it.
// The two must keep the same inset, or the measured height belongs to another width.
int HomePostRowWidget::contentHeight(int width) const
{
    switch (m_row.kind) {
    case HomePostRow::Kind::post:
        return m_card ? m_card->heightForWidth(std::max(0, width - 2 * postCardInset)) : 0;
    case HomePostRow::Kind::loading:
        return (m_loading ? m_loading->sizeHint().height() : 0) + blockGap;
    case HomePostRow::Kind::empty:
        return (m_empty ? m_empty->sizeHint().height() : 0) + blockGap;
    }
    return 0;
}

void HomePostRowWidget::resizeEvent(QResizeEvent *)
{
    QWidget *part = content();
    if (!part)
        return;
    // At 390 wide a post card spans 4 to 386, while the other kinds span 16 to 374 and leave
    // blockGap free below, the same 12 that contentHeight added.
    if (m_row.kind == HomePostRow::Kind::post)
        part->setGeometry(postCardInset, 0, std::max(0, width() - 2 * postCardInset), height());
    else
        part->setGeometry(sideInset, 0, std::max(0, width() - 2 * sideInset),
                          std::max(0, height() - blockGap));
}

} // namespace orvat

namespace orvat {

void HomePostRowWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A recycled row can own a card while showing another kind; that card must stay out of view.
    if (m_card && m_row.kind == HomePostRow::Kind::post)
        m_card->setPlacedInView(true);
}

void HomePostRowWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_card)
        m_card->setPlacedInView(false);
}

} // namespace orvat
