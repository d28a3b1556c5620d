/*
 * Follows the disposition case of one post and shows it in a card that exists only while there is
 * a case. The provider's listener reduces loading, error and answer to an optional case, and
 * present() creates, updates or deletes the card to match. refresh() invalidates the provider, so
 * the new answer returns through that same listener. Without a card the view reports zero size.
 */
#include "content_disposition_view.h"

#include "app/stores/community/content_disposition_providers.h"
#include "content_disposition_body.h"
#include "framework/state/provider_container.h"

#include <QVBoxLayout>

namespace orvat {

using DispositionValue = AsyncValue<std::optional<ModerationCase>>;

struct ContentDispositionView::Watch
{
    ProviderSubscription subscription;
    // Set by the view's own refresh: the case on show stays until the new
    // answer, so the block does not blink away and back.
    bool refreshing = false;
};

ContentDispositionView::ContentDispositionView(ProviderContainer &container, qint64 postId,
                                               QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_postId(postId)
    , m_watch(std::make_unique<Watch>())
{
    setObjectName(QStringLiteral("content_disposition_view"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A view with no parent is a window of its own, so its visibility is left to whoever shows it,
    // here and in present().
    if (parent)
        setVisible(false);
    // Fire::Immediately can run the callback before listen() returns, so the layout and m_watch
    // have to be ready by now.
    m_watch->subscription = container.listen(
        contentDispositionProvider(postId),
        [this](const DispositionValue &next) {
            if (next.isLoading()) {
                // Another account's case, or the first lookup: show nothing
                // until the answer, unless this view asked for it itself.
                if (!m_watch->refreshing)
                    present(std::nullopt);
                return;
            }
            m_watch->refreshing = false;
            const std::optional<ModerationCase> *value = next.valueOrNull();
            // Null means no value, and an empty optional means no case; both remove the card, as
            // does an error.
            present(next.hasError() || !value ? std::nullopt : *value);
        },
        Fire::Immediately);
}

// Defined here because destroying m_watch needs the complete Watch type.
ContentDispositionView::~ContentDispositionView() = default;

std::optional<ModerationCase> ContentDispositionView::shownCase() const
{
    if (!m_body)
        return std::nullopt;
    return m_body->moderationCase();
}

void ContentDispositionView::refresh()
{
    // Set before invalidate(), which may report loading at once; with no card there is nothing to
    // keep on show.
    m_watch->refreshing = m_body != nullptr;
    m_container.invalidate(contentDispositionProvider(m_postId));
}

void ContentDispositionView::present(std::optional<ModerationCase> moderationCase)
{
    if (!moderationCase) {
        if (!m_body)
            return;
        delete m_body;
        m_body = nullptr;
        if (parentWidget())
            setVisible(false);
        updateGeometry();
        emit contentChanged();
        return;
    }
    if (m_body) {
        // An unchanged case causes no relayout and no contentChanged().
        if (m_body->moderationCase() == *moderationCase)
            return;
        m_body->setCase(*moderationCase);
    } else {
        m_body = new ContentDispositionBody(m_container, *moderationCase, this);
        connect(m_body, &ContentDispositionBody::refreshRequested, this,
                &ContentDispositionView::refresh);
        layout()->addWidget(m_body);
        if (parentWidget())
            setVisible(true);
    }
    updateGeometry();
    emit contentChanged();
}

int ContentDispositionView::heightForWidth(int width) const
{
    // Zero keeps an empty view from taking up room in the parent's layout.
    return m_body ? layout()->totalHeightForWidth(width) : 0;
}

QSize ContentDispositionView::sizeHint() const
{
    return m_body ? layout()->totalSizeHint() : QSize(0, 0);
}

QSize ContentDispositionView::minimumSizeHint() const
{
    return m_body ? layout()->totalMinimumSize() : QSize(0, 0);
}

} // namespace orvat
