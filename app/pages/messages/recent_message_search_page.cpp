/*
 * Builds the history search page and redraws it from a state object that the page owns. Typing,
 * chips, the retry action, the footer button and scrolling near the end call into the state, and
 * its changed signal leads back to refresh(). That one method rewrites the chips, heading,
 * progress line, results and footer, so apart from the typed text the widgets decide nothing
 * themselves. A change of display names takes the same way, because the names in the rows are
 * looked up during the redraw.
 */
#include "recent_message_search_page.h"

#include "app/components/common/bars/orvat_busy_line.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/messages/message_search_image_grid.h"
#include "app/components/messages/message_search_result_list.h"
#include "app/components/messages/messages_status_panel.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_current_user_controller.h"
#include "app/services/media/network_image_loader_provider.h"
#include "app/viewmodels/messages/recent_message_search_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

namespace {

// The order here is the order of the chips on screen. refresh() pairs m_chips[i] with kFilters[i],
// so chips may only be made by looping over this array.
constexpr MessageSearchFilter kFilters[] = {MessageSearchFilter::all, MessageSearchFilter::image,
                                            MessageSearchFilter::file};

// A grey disc with a white cross, drawn for both pixel ratios.
QIcon clearIcon()
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        // At ratio 2.0 the pixmap holds 40 by 40 pixels, but the painter still works in units of
        // 20 by 20, so the same coordinates serve both sizes.
        QPixmap pixmap(QSize(20, 20) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::secondaryText);
        painter.drawEllipse(QRectF(1, 1, 18, 18));
        painter.setPen(QPen(OrvatColors::surface, 1.8, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(7, 7), QPointF(13, 13));
        painter.drawLine(QPointF(13, 7), QPointF(7, 13));
        // Ends the painting explicitly, so the pixmap is no longer being drawn on when the icon
        // takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QString chipStyle()
{
    // The brand colour %3 appears twice, as the checked fill and as the focus border, so four
    // arguments fill five places.
    return QStringLiteral("QPushButton { border: none; border-radius: 15px; padding: 0 14px; "
                          "min-height: 30px; background: %1; color: %2; font-size: 14px; }"
                          "QPushButton:checked { background: %3; color: %4; font-weight: 600; }"
                          "QPushButton:focus { border: 2px solid %3; }")
        .arg(OrvatColors::pageBackground.name(), OrvatColors::text.name(),
             OrvatColors::brand.name(), OrvatColors::surface.name());
}

} // namespace

// Makes the state first, in the initialiser list, because the lambdas below and the closing
// refresh() use it. The widgets start out without values of their own; that last call gives them
// their first look.
RecentMessageSearchPage::RecentMessageSearchPage(ProviderContainer &container,
                                                 ImConversationKey conversation, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_state(std::make_unique<RecentMessageSearchState>(container, std::move(conversation)))
{
    setObjectName(QStringLiteral("recent-message-search-page"));

    // Everything below the title bar hangs under m_content, which lets refresh() hide the whole
    // search with one call while the scaffold stays.
    m_content = new QWidget;
    m_search = new OrvatInputField(
        orvatInputDecoration(QStringLiteral("搜索聊天记录"), QString(), OrvatInputKind::Search));
    m_search->setObjectName(QStringLiteral("message-search-field"));
    auto *clear = new OrvatIconButton(OrvatGlyph::Search, QStringLiteral("清空"));
    clear->setCustomIcon(clearIcon());
    clear->setGlyphSize(20);
    clear->setObjectName(QStringLiteral("message-search-clear"));
    clear->hide();
    m_clear = clear;

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 8, 16, 4);
    searchRow->setSpacing(8);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_clear);

    auto *chipRow = new QHBoxLayout;
    chipRow->setContentsMargins(16, 4, 16, 8);
    chipRow->setSpacing(8);
    for (const MessageSearchFilter filter : kFilters) {
        auto *chip = new QPushButton(messageSearchFilterLabel(filter));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(chipStyle());
        // The name ends in the enum's number, so reordering MessageSearchFilter renames the chips.
        chip->setObjectName(QStringLiteral("message-search-filter-%1").arg(int(filter)));
        // Uses clicked rather than toggled, because setChecked() in refresh() emits toggled too.
        // Clicking the chip already chosen makes Qt uncheck it; the direct refresh() checks it
        // again even if the state reports no change.
        connect(chip, &QPushButton::clicked, this, [this, filter] {
            m_state->selectFilter(filter);
            refresh();
        });
        chipRow->addWidget(chip);
        m_chips.append(chip);
    }
    chipRow->addStretch(1);

    m_heading = new OrvatLabel;
    m_heading->setObjectName(QStringLiteral("message-search-heading"));
    m_heading->setFont(orvatFont(13));
    m_heading->setContentsMargins(16, 0, 16, 6);
    {
        QPalette palette = m_heading->palette();
        palette.setColor(QPalette::WindowText, OrvatColors::secondaryText);
        m_heading->setPalette(palette);
    }

    m_progress =
        orvatBusyLine(QStringLiteral("message-search-progress"), QStringLiteral("正在加载"));

    m_area = new QStackedWidget;
    m_blank = new QWidget;
    m_status = new MessagesStatusPanel;
    m_list = new MessageSearchResultList;
    // Only plain pointers are handed over here and in the next call, so whatever holds the loader
    // and the clock has to outlast the list's use of them.
    m_list->setImageLoader(container.read(networkImageLoaderProvider).get());
    m_list->setClock(container.read(clockProvider).get());
    m_grid = new MessageSearchImageGrid;
    // This callback and the next read m_state, which is destroyed before the child widgets, so the
    // grid must not call them during its own teardown.
    m_grid->setPermit([this](const ImMessage &message) { return m_state->permitsShown(message); });
    m_grid->setDescribe([this](const ImMessage &message) {
        return QStringLiteral("图片，") + m_state->timeLabel(message);
    });
    // The casts give the braced list a single element type; with mixed pointer types the loop
    // would not compile.
    for (QWidget *page : {m_blank, static_cast<QWidget *>(m_status), static_cast<QWidget *>(m_list),
                          static_cast<QWidget *>(m_grid)}) {
        m_area->addWidget(page);
    }

    m_footerButton = new QPushButton;
    m_footerButton->setObjectName(QStringLiteral("message-search-more"));
    m_footerButton->setFlat(true);
    m_footerButton->setCursor(Qt::PointingHandCursor);
    m_footerButton->setStyleSheet(
        QStringLiteral("QPushButton { border: none; color: %1; font-size: 13px; padding: 10px; }"
                       "QPushButton:disabled { color: %2; }")
            .arg(OrvatColors::brand.name(), OrvatColors::secondaryText.name()));
    m_footerLabel = new OrvatLabel(QStringLiteral("没有更多可读取的记录"));
    m_footerLabel->setObjectName(QStringLiteral("message-search-end"));
    m_footerLabel->setAlignment(Qt::AlignCenter);
    m_footerLabel->setFont(orvatFont(13));
    m_footerLabel->setContentsMargins(0, 10, 0, 10);
    {
        QPalette palette = m_footerLabel->palette();
        palette.setColor(QPalette::WindowText, OrvatColors::secondaryText);
        m_footerLabel->setPalette(palette);
    }

    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(searchRow);
    layout->addLayout(chipRow);
    layout->addWidget(m_heading);
    layout->addWidget(m_progress);
    // The results area alone has a stretch factor, so it takes the spare height and keeps the
    // footer at the bottom.
    layout->addWidget(m_area, 1);
    layout->addWidget(m_footerButton);
    layout->addWidget(m_footerLabel);

    auto *body = new QWidget;
    body->setAutoFillBackground(true);
    {
        QPalette palette = body->palette();
        palette.setColor(QPalette::Window, OrvatColors::surface);
        body->setPalette(palette);
    }
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(m_content);
    m_scaffold = new MineDetailScaffold(QStringLiteral("查找聊天记录"), body);
    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(m_scaffold);

    // This also fires when the clear button empties the field, so that button needs no call to the
    // state of its own.
    connect(searchEdit(), &QLineEdit::textChanged, this,
            [this](const QString &text) { m_state->setQuery(text); });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        searchEdit()->clear();
        searchEdit()->setFocus();
    });
    // The panel gets an action label only when loading failed, so this is the retry. It makes the
    // same request as the footer button.
    connect(m_status, &MessagesStatusPanel::actionClicked, this,
            [this] { m_state->requestLoad(); });
    connect(m_footerButton, &QPushButton::clicked, this, [this] { m_state->requestLoad(); });
    // Scrolling reports to reachedEnd() instead of requestLoad(), which lets the state treat it
    // differently from a pressed button.
    connect(m_list, &MessageSearchResultList::nearEnd, this, [this] { m_state->reachedEnd(); });
    connect(m_grid, &MessageSearchImageGrid::nearEnd, this, [this] { m_state->reachedEnd(); });
    connect(m_state.get(), &RecentMessageSearchState::changed, this,
            &RecentMessageSearchPage::refresh);

    // Builds the focus chain from the field to the clear button and then through the chips from
    // left to right. Each call places its second widget after its first, so the calls have to run
    // in this order.
    setTabOrder(searchEdit(), m_clear);
    QWidget *previous = m_clear;
    for (QPushButton *chip : std::as_const(m_chips)) {
        setTabOrder(previous, chip);
        previous = chip;
    }
    refresh();
}

// Members are destroyed after this body, and the child widgets later still, in the QWidget base.
// Both connections that lead to refresh() are therefore cut here, while m_state still exists.
RecentMessageSearchPage::~RecentMessageSearchPage()
{
    // The state goes first, so nothing it says reaches widgets being torn down.
    disconnect(m_state.get(), nullptr, this, nullptr);
    // If no name scope was ever found, the handle is empty and this call does nothing.
    disconnect(m_names);
}

QLineEdit *RecentMessageSearchPage::searchEdit() const
{
    return m_search->lineEdit();
}

void RecentMessageSearchPage::setTimeZone(const QTimeZone &zone)
{
    m_state->setTimeZone(zone);
}

QWidget *RecentMessageSearchPage::shownArea() const
{
    return m_area->currentWidget();
}

// Connects to the display name scope once. The scope is looked up from this widget and may not be
// found at first, so refresh() calls this on each pass until a connection exists.
void RecentMessageSearchPage::followDisplayNames()
{
    // The handle also tests false after the scope object is destroyed, so a later refresh looks
    // for a scope again.
    if (m_names)
        return;
    if (UserDisplayNameData *names = userDisplayNameData(this))
        m_names =
            connect(names, &UserDisplayNameData::changed, this, &RecentMessageSearchPage::refresh);
}

// Builds one result row. An own message shows the current profile, but only while the signed-in
// account is the one the page was opened under. If the page was opened by user 7 and user 9 is
// signed in now, or nobody is, an own message takes its name and picture from the sender fields
// like any other.
MessageSearchResultRow RecentMessageSearchPage::rowOf(const ImMessage &message,
                                                      const QString &keyword) const
{
    MessageSearchResultRow row;
    row.messageId = message.providerMessageId;
    const std::optional<OVUser> &user = m_container.read(ovCurrentUserProvider);
    // The test for an empty id keeps a page opened without a user from matching an account whose
    // id is empty.
    const bool stillOpener =
        user && !m_state->openedUserId().isEmpty() && user->id() == m_state->openedUserId();
    if (message.mine && stillOpener) {
        row.name = user->nickname().value_or(QString()).trimmed();
        row.avatarUrl = user->avatarUrl().value_or(QString());
    } else {
        UserNameQuery query;
        query.imUserId = message.senderImUserId.trimmed();
        row.name = userName(this, message.senderName.value_or(QString()), query).trimmed();
        row.avatarUrl = message.senderAvatarUrl.value_or(QString());
    }
    // Both branches trim the name, so one made only of spaces counts as missing and gets the
    // fallback.
    if (row.name.isEmpty())
        row.name = QStringLiteral("群成员");
    row.time = m_state->timeLabel(message);
    row.preview = messageSearchPreview(message);
    // The keyword is looked for in the preview rather than in the message, so the matches fit the
    // text the row shows.
    row.matches = messageSearchMatches(row.preview, keyword);
    return row;
}

// Brings every widget in line with the state. It can be called at any time and as often as needed,
// since it reads everything anew and keeps nothing from the previous pass.
void RecentMessageSearchPage::refresh()
{
    // Filling the list or grid may lead through nearEnd and the state's changed signal back to
    // this method. Such a nested call returns at once instead of recursing.
    if (m_refreshing)
        return;
    m_refreshing = true;
    followDisplayNames();
    const RecentMessageSearchState &state = *m_state;
    m_content->setVisible(state.isCurrent());

    const MessageSearchFilter filter = state.filter();
    const bool images = filter == MessageSearchFilter::image;
    m_search->setDecoration(orvatInputDecoration(images ? QStringLiteral("按时间浏览图片")
                                                        : QStringLiteral("搜索聊天记录"),
                                                 QString(), OrvatInputKind::Search));
    // Pictures are browsed by time, so the field is locked but keeps its text. With a typed word
    // and the picture chip chosen, the clear button stays visible but cannot be pressed.
    m_search->setEnabled(!images);
    m_clear->setVisible(!searchEdit()->text().isEmpty());
    m_clear->setEnabled(!images);
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(kFilters[i] == filter);

    const QString heading = state.heading();
    m_heading->setText(heading);
    m_heading->setVisible(!heading.isEmpty());
    m_progress->setVisible(state.loading());

    // Each case fills its page before raising it, so the contents of an earlier search do not show
    // through.
    switch (state.area()) {
    case RecentMessageSearchState::Area::blank:
        m_area->setCurrentWidget(m_blank);
        break;
    case RecentMessageSearchState::Area::failed:
        m_status->show(state.areaText(), QString(), QStringLiteral("重试"));
        m_area->setCurrentWidget(m_status);
        break;
    // These two areas differ only in the state's text, and neither offers an action button.
    case RecentMessageSearchState::Area::prompt:
    case RecentMessageSearchState::Area::noMatch:
        m_status->show(state.areaText(), QString());
        m_area->setCurrentWidget(m_status);
        break;
    case RecentMessageSearchState::Area::images:
        m_grid->setDays(state.imageDays());
        m_area->setCurrentWidget(m_grid);
        break;
    case RecentMessageSearchState::Area::list: {
        const QString keyword = state.keyword();
        // The rows are rebuilt in full, because names, time labels and the keyword can all have
        // changed since the last pass.
        QList<MessageSearchResultRow> rows;
        for (const ImMessagePtr &message : state.results())
            rows.append(rowOf(*message, keyword));
        m_list->setRows(std::move(rows));
        m_area->setCurrentWidget(m_list);
        break;
    }
    }
    // Views that are not shown are emptied, so switching from files to pictures, for instance,
    // leaves no old rows behind in the list.
    if (state.area() != RecentMessageSearchState::Area::list)
        m_list->setRows({});
    if (state.area() != RecentMessageSearchState::Area::images)
        m_grid->setDays({});

    const bool more = state.hasMore();
    // Exactly one of the two footers is visible: the button while older history remains, otherwise
    // the end label.
    m_footerButton->setVisible(more);
    m_footerLabel->setVisible(!more);
    m_footerButton->setText(state.footerText());
    // The button is disabled during a load, so a second press cannot ask again.
    m_footerButton->setEnabled(state.footer() != RecentMessageSearchState::Footer::loading);
    // The guard is released only here, so an early return added above would block every later
    // refresh.
    m_refreshing = false;
}

} // namespace orvat
