/*
 * Lets the user pick one of the communities they have joined, in a bottom sheet. The widget starts
 * its request from the constructor and shows a spinner until fetch() hands the result to
 * showRows(). A tap goes through choose(), which closes the sheet with the whole CommunitySummary,
 * and showPublishCommunityPicker() turns that answer back into an optional.
 */
#include "publish_community_picker.h"

#include "app/api/community/community_repository.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "framework/async/spawn.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

PublishCommunityPicker::PublishCommunityPicker(std::shared_ptr<CommunityRepository> communities,
                                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("publish-community-picker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 12);
    column->setSpacing(8);
    auto *title = new OrvatLabel(QStringLiteral("选择社区"), this);
    title->setFont(OrvatTextStyles::titleMedium.font());
    title->setContentsMargins(16, 0, 16, 0);
    column->addWidget(title);

    // Index 0 is the spinner and index 1 the list. showRows() switches by number, so the order of
    // the two addWidget() calls matters.
    m_stack = new QStackedWidget(this);
    auto *spinnerBox = new QWidget(m_stack);
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    auto *spinner = new OrvatImageSpinner(OrvatColors::brand, 24, spinnerBox);
    spinner->setAccessibleName(QStringLiteral("正在加载社区"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerBox);
    auto *scroll = new QScrollArea(m_stack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rows = new QWidget(scroll);
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    scroll->setWidget(m_rows);
    m_stack->addWidget(scroll);
    m_stack->setMinimumHeight(160);
    column->addWidget(m_stack, 1);

    // Started last because the coroutine runs at once up to its first suspension and, should the
    // answer be ready, goes straight on to use m_stack and m_rowLayout.
    spawn(fetch(QPointer<PublishCommunityPicker>(this), std::move(communities)),
          QStringLiteral("publish.communities"));
}

// Static, with its arguments held by value: the sheet may be closed during the request, while the
// repository has to stay alive until the request ends. Only one page is requested; no cursor is
// followed.
QCoro::Task<> PublishCommunityPicker::fetch(QPointer<PublishCommunityPicker> self,
                                            std::shared_ptr<CommunityRepository> communities)
{
    QList<CommunitySummary> found;
    try {
        const QString scope = QStringLiteral("joined");
        const CursorPage<CommunitySummary> page = co_await communities->fetchMyCommunities(scope);
        found = page.items;
    } catch (...) {
        // An empty list says enough.
    }
    // The sheet was closed while the request was running, so there is nothing left to fill.
    if (!self)
        co_return;
    self->m_loading = false;
    self->m_communities = found;
    self->showRows();
}

// Appends without clearing, so it may run only once per picker; a second call would repeat every
// row.
void PublishCommunityPicker::showRows()
{
    for (const CommunitySummary &community : std::as_const(m_communities)) {
        MineSettingRowOptions options;
        options.value = QString::number(community.memberCount) + QStringLiteral(" 成员");
        options.dense = true;
        const qint64 id = community.id;
        // Captures the id by value, as the loop variable is gone by the time the row is tapped.
        options.onTap = [this, id] { choose(id); };
        auto *row = new MineSettingRow(community.name, options, m_rows);
        row->setObjectName(QStringLiteral("publish-community-") + QString::number(id));
        m_rowLayout->addWidget(row);
    }
    m_rowLayout->addStretch(1);
    m_stack->setCurrentIndex(1);
}

// Searches the loaded list, so it returns false and leaves the sheet open for an unknown id, and
// for any id while the request is still running.
bool PublishCommunityPicker::choose(qint64 id)
{
    for (const CommunitySummary &community : std::as_const(m_communities)) {
        if (community.id == id) {
            popOverlay(this, community);
            return true;
        }
    }
    return false;
}

// Answers nullopt when the context has gone before the sheet opens, and when the sheet closes
// without a choice.
QCoro::Task<std::optional<CommunitySummary>>
showPublishCommunityPicker(QPointer<QWidget> context,
                           std::shared_ptr<CommunityRepository> communities)
{
    if (!context)
        co_return std::nullopt;
    auto *sheet = new OrvatBottomSheet(new PublishCommunityPicker(std::move(communities)));
    sheet->setMaxHeightFraction(0.7);
    const QWidget *at = context.data();
    const std::any answer = co_await showOrvatBottomSheet(at, sheet);
    // The pointer form of any_cast gives null for an empty or differently typed answer, where the
    // value form would throw. The type must stay the one that choose() passes to popOverlay().
    if (const auto *community = std::any_cast<CommunitySummary>(&answer))
        co_return *community;
    co_return std::nullopt;
}

} // namespace orvat
