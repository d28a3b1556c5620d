/*
 * Lists group management notices page by page and lets the viewer mark them read one at a time.
 * load() starts fetch(), whose reply goes through applyPage() into m_items; markRead() starts
 * sendRead(), whose success goes through finishRead(). Each change of state ends in rebuild(),
 * which redraws the section from the members. Replies can arrive after a refresh, a session change
 * or the section's end, so each carries the counter and identity it started with and is dropped
 * when they no longer match.
 */
#include "group_management_notices_section.h"

#include "app/api/chat_group/group_governance_repository.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "framework/async/spawn.h"
#include "framework/time/iso_date_time.h"
#include "group_notice_section_header.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Gives null for a non-object, a missing key and a JSON null alike, so callers treat the three as
// "absent". The pointer leads into `object` and must not outlive it or a change to it.
const Json *field(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

QString textOf(const Json &object, const char *key)
{
    const Json *value = field(object, key);
    return value ? jsonValueText(*value) : QString();
}

// A name through the viewer's remarks: `idKey` parsed as an integer, the
// trimmed `nameKey` as the fallback, `standIn` when that is blank.
QString personOf(const QObject *context, const Json &notice, const char *idKey, const char *nameKey,
                 const QString &standIn)
{
    QString fallback = textOf(notice, nameKey).trimmed();
    if (fallback.isEmpty())
        fallback = standIn;
    // The id is parsed and printed again, so " 42 " is looked up as "42". Text that is not an
    // integer, empty text included, leaves `ok` false and the name is resolved without an id.
    bool ok = false;
    const qint64 id = textOf(notice, idKey).trimmed().toLongLong(&ok);
    if (!ok)
        return userName(context, fallback);
    return userName(context, fallback, UserNameQuery{QString::number(id), {}, {}, false});
}

QString readFailedText()
{
    return QStringLiteral("标记已读失败，请重试");
}

// The result is shown as markup, so each piece is escaped by itself before the bold tags are put
// round it; a name containing an angle bracket then appears as typed instead of being read as a
// tag.
QString richText(const QList<GroupManagementNoticeSpan> &spans)
{
    QString html;
    for (const GroupManagementNoticeSpan &span : spans)
        html += span.bold
                    ? QStringLiteral("<b>") + span.text.toHtmlEscaped() + QStringLiteral("</b>")
                    : span.text.toHtmlEscaped();
    return html;
}

// The accessible name is the text given here. A caller that sets other text later, as buildRow()
// does for the sentence, must set the accessible name again.
QLabel *styledLabel(const QString &text, const OrvatTextStyle &style, QWidget *parent)
{
    auto *label = new OrvatLabel(text, parent);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    label->setAccessibleName(text);
    return label;
}

QPushButton *textButton(const QString &text, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    OrvatTheme::applyButtonVariant(button, OrvatButtonVariant::Text);
    return button;
}

} // namespace

// Builds the sentence as pieces so that one list serves both the bold markup and the plain text
// for accessibility. "admin" grants the administrator role and "member" takes it away. An action
// outside the three known ones gives a general sentence that names nobody.
QList<GroupManagementNoticeSpan> groupManagementNoticeSpan(const QObject *context,
                                                           const Json &notice)
{
    const QString action = textOf(notice, "action");
    const QString actor =
        personOf(context, notice, "operator_user_id", "operator_name", QStringLiteral("群主"));
    const QString target =
        personOf(context, notice, "target_user_id", "target_name", QStringLiteral("群成员"));
    if (action == QLatin1String("transfer"))
        return {{actor, true},
                {QStringLiteral("将"), false},
                {QStringLiteral("群主转让"), true},
                {QStringLiteral("给了"), false},
                {target, true}};
    if (action == QLatin1String("admin"))
        return {{actor, true},
                {QStringLiteral("将"), false},
                {target, true},
                {QStringLiteral("设为管理员"), true}};
    if (action == QLatin1String("member"))
        return {{actor, true},
                {QStringLiteral("取消了"), true},
                {target, true},
                {QStringLiteral("的"), false},
                {QStringLiteral("管理员身份"), true}};
    return {{QStringLiteral("群管理身份已更新"), false}};
}

QString groupManagementNoticeText(const QList<GroupManagementNoticeSpan> &spans)
{
    QString text;
    for (const GroupManagementNoticeSpan &span : spans)
        text += span.text;
    return text;
}

GroupManagementNoticesSection::GroupManagementNoticesSection(ProviderContainer &container,
                                                             QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_identity(container.read(sessionIdentityProvider))
    , m_body(new QVBoxLayout)
{
    setObjectName(QStringLiteral("group_management_notices"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new GroupNoticeSectionHeader(QStringLiteral("管理变更"), std::nullopt, this));
    m_body->setSpacing(8);
    column->addLayout(m_body);

    // The callbacks hold a QPointer, so a notification that arrives once the section is gone does
    // nothing.
    QPointer<GroupManagementNoticesSection> self = this;
    m_refreshSubscription =
        container.listen(groupManagementNoticeRefreshProvider, [self](const qint64 &) {
            if (self)
                self->load(true);
        });
    m_identitySubscription =
        container.listen(sessionIdentityProvider, [self](const SessionIdentity &) {
            if (self)
                self->sessionChanged();
        });
    // Comes after m_body is in the layout, because load() rebuilds at once. The `changed` emitted
    // during this call reaches nobody, as no one can have connected yet.
    load(true);
}

GroupManagementNoticesSection::~GroupManagementNoticesSection() = default;

// Serves both "加载更多" and the retry button. A failed fetch leaves m_cursor and m_hasMore alone, so
// the same page is asked for again; after a failed first page the cursor is still empty and the
// list starts from the top.
void GroupManagementNoticesSection::loadMore()
{
    load(false);
}

// The listener may report an identity equal to the one held; the list is then left as it is.
void GroupManagementNoticesSection::sessionChanged()
{
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    if (identity == m_identity)
        return;
    m_identity = identity;
    // Makes the reply to a read still under way stale. That reply will return before clearing
    // m_reading, so the flag has to be cleared here or marking would stay disabled.
    ++m_readSequence;
    m_reading = false;
    // The marks belong to the previous identity and must not be laid over the notices of the next
    // one.
    m_readMarks.clear();
    load(true);
}

// A reset goes ahead even while a page is loading; the next page is asked for only when nothing is
// loading and more is expected.
void GroupManagementNoticesSection::load(bool reset)
{
    if (!reset && (m_loading || !m_hasMore))
        return;
    if (reset) {
        // Outdates any fetch under way. Loading a further page keeps the number, which is enough
        // because m_loading lets only one such fetch run per generation.
        ++m_loadGeneration;
        m_items.clear();
        m_usedCursors.clear();
        m_cursor.reset();
        // Assumed until the first page says otherwise; with false here, a retry after a failed
        // first page would return at the top of load().
        m_hasMore = true;
    }
    m_loading = true;
    m_failed = false;
    // Drawn before the fetch starts, so the spinner shows and the fetch's own rebuild() comes
    // later even if it finishes at once.
    rebuild();
    spawn(fetch(QPointer<GroupManagementNoticesSection>(this), m_loadGeneration, m_identity,
                m_container.read(groupGovernanceRepositoryProvider), m_cursor),
          QStringLiteral("group_management_notices.load"));
}

// Works through `self` and its own copies, since the section may be destroyed during the wait.
QCoro::Task<> GroupManagementNoticesSection::fetch(
    QPointer<GroupManagementNoticesSection> self, qint64 generation, SessionIdentity identity,
    std::shared_ptr<GroupGovernanceRepository> repository, std::optional<QString> cursor)
{
    std::optional<Json> data;
    try {
        data = co_await repository->notices(cursor);
    } catch (...) {
        // Shown as "加载失败，点击重试".
    }
    // If a refresh raises the generation from 3 to 4 while 3 is loading, the reply to 3 ends here.
    // It must leave m_loading alone, because the flag now belongs to load 4.
    if (!self || self->m_loadGeneration != generation || self->m_identity != identity)
        co_return;
    if (data)
        self->applyPage(*data);
    else
        self->m_failed = true;
    self->m_loading = false;
    self->rebuild();
}

// Appends the page to m_items, skipping ids already listed, so pages that overlap because new
// notices arrived in between show no notice twice. Rows without an id share the empty one, so just
// the first of them is kept.
void GroupManagementNoticesSection::applyPage(const Json &data)
{
    QSet<QString> present;
    for (const Json &item : std::as_const(m_items))
        present.insert(textOf(item, "id"));
    if (const Json *items = field(data, "items"); items && items->is_array()) {
        for (const Json &item : *items) {
            if (!item.is_object())
                continue;
            const QString id = textOf(item, "id");
            if (present.contains(id))
                continue;
            present.insert(id);
            Json kept = item;
            // A notice marked read here stays read after a reload, even if the fetched copy does
            // not say so yet.
            if (const auto mark = m_readMarks.constFind(id); mark != m_readMarks.cend())
                kept["read_at"] = mark->toStdString();
            m_items.append(std::move(kept));
        }
    }
    const Json *next = field(data, "next_cursor");
    m_cursor = next ? std::optional<QString>(jsonValueText(*next)) : std::nullopt;
    const Json *more = field(data, "has_more");
    const bool flagged = more && more->is_boolean() && more->get<bool>();
    // Needs has_more to be a real boolean true, a cursor, and one not seen since the last reset.
    // With next cursors "a", "b", "a", the first two allow another page and the third stops, so a
    // repeating cursor cannot page in circles.
    m_hasMore = flagged && m_cursor && !m_usedCursors.contains(*m_cursor);
    // Must follow the check above: inserted earlier, each cursor would count as used and paging
    // would end after the first page.
    if (m_cursor)
        m_usedCursors.insert(*m_cursor);
}

// One request runs at a time. An id that is no longer listed, or one already read, is ignored
// without a call.
void GroupManagementNoticesSection::markRead(const QString &id)
{
    if (m_reading)
        return;
    const auto row = std::find_if(m_items.cbegin(), m_items.cend(),
                                  [&](const Json &item) { return textOf(item, "id") == id; });
    if (row == m_items.cend() || field(*row, "read_at"))
        return;
    const qint64 sequence = ++m_readSequence;
    m_reading = true;
    // Redraws with m_reading set, which disables the read button of each row until the reply.
    rebuild();
    spawn(sendRead(QPointer<GroupManagementNoticesSection>(this), sequence, m_identity,
                   m_container.read(groupGovernanceRepositoryProvider), id),
          QStringLiteral("group_management_notices.read"));
}

QCoro::Task<> GroupManagementNoticesSection::sendRead(
    QPointer<GroupManagementNoticesSection> self, qint64 sequence, SessionIdentity identity,
    std::shared_ptr<GroupGovernanceRepository> repository, QString id)
{
    bool done = false;
    QList<qint64> ids;
    ids.append(id.toLongLong());
    try {
        co_await repository->markRead(ids);
        done = true;
    } catch (...) {
        // Told below, when still current.
    }
    // Only sessionChanged() can have outdated this while it ran, and it has already cleared
    // m_reading for the new session.
    if (!self || self->m_readSequence != sequence || self->m_identity != identity)
        co_return;
    if (done)
        self->finishRead(id);
    else
        OrvatToast::show(self, readFailedText(), OrvatToastType::Error);
    self->m_reading = false;
    // Also needed after a failure, where it enables the buttons again so the user can retry.
    self->rebuild();
}

// Saves the mark in two places: m_readMarks for pages that arrive later, including one loading
// right now, and the listed item for the coming rebuild(). The list tests read_at only for
// presence, so the exact time does not affect what is shown.
void GroupManagementNoticesSection::finishRead(const QString &id)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(
        m_container.read(clockProvider)->epochMillis(), QTimeZone::systemTimeZone());
    const QString mark = now.toString(Qt::ISODateWithMs);
    m_readMarks.insert(id, mark);
    for (Json &item : m_items) {
        if (textOf(item, "id") == id)
            item["read_at"] = mark.toStdString();
    }
    // The summary was computed with this notice unread, so it has to be computed again.
    m_container.invalidate(messageCenterSummaryProvider);
}

// Replaces the widgets listed in m_shown with new ones; the header is not among them and stays.
// The card holds the rows, and below it comes at most one tail, picked in this order: spinner,
// retry, more, empty card. A full list with nothing more to load has no tail.
void GroupManagementNoticesSection::rebuild()
{
    for (QWidget *widget : std::as_const(m_shown)) {
        widget->hide();
        // Deletion is deferred because this often runs inside the click of a button being removed;
        // markRead() even holds a reference to the id stored in that button's handler. Hiding
        // takes the old widgets off the screen and out of the layout's spacing meanwhile.
        widget->deleteLater();
    }
    m_shown.clear();
    if (!m_items.isEmpty()) {
        auto *card = new GroupNoticeCard(this);
        card->setObjectName(QStringLiteral("group_management_notices_card"));
        auto *rows = new QVBoxLayout(card);
        rows->setContentsMargins(0, 4, 0, 4);
        rows->setSpacing(0);
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (i > 0) {
                auto *divider = new QFrame(card);
                divider->setFixedHeight(1);
                divider->setStyleSheet(QStringLiteral("background: #EBEAE6;"));
                rows->addWidget(divider);
            }
            rows->addWidget(buildRow(m_items[i], card));
        }
        m_body->addWidget(card);
        m_shown.append(card);
    }
    QWidget *tail = nullptr;
    if (m_loading) {
        auto *spinner = new OrvatImageSpinner(OrvatColors::brand, 20, this);
        spinner->setObjectName(QStringLiteral("group_management_notices_loading"));
        spinner->setAccessibleName(QStringLiteral("加载中"));
        spinner->setFixedHeight(36);
        tail = spinner;
    } else if (m_failed) {
        auto *retry = textButton(QStringLiteral("加载失败，点击重试"),
                                 "group_management_notices_retry", this);
        connect(retry, &QPushButton::clicked, this, &GroupManagementNoticesSection::loadMore);
        tail = retry;
    } else if (m_hasMore) {
        auto *more = textButton(QStringLiteral("加载更多"), "group_management_notices_more", this);
        connect(more, &QPushButton::clicked, this, &GroupManagementNoticesSection::loadMore);
        tail = more;
    } else if (m_items.isEmpty()) {
        auto *card = new GroupNoticeCard(this);
        card->setObjectName(QStringLiteral("group_management_notices_empty"));
        auto *layout = new QVBoxLayout(card);
        layout->setContentsMargins(16, 18, 16, 18);
        layout->addWidget(
            styledLabel(QStringLiteral("暂无管理变更通知"), OrvatTextStyles::bodySmall, card), 0,
            Qt::AlignCenter);
        card->setAccessibleName(QStringLiteral("暂无管理变更通知"));
        tail = card;
    }
    if (tail) {
        m_body->addWidget(tail);
        m_shown.append(tail);
    }
    emit changed();
}

QWidget *GroupManagementNoticesSection::buildRow(const Json &item, QWidget *parent)
{
    const QString id = textOf(item, "id");
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("group_management_notice_") + id);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 12, 12);
    layout->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // The default covers an absent or null name; an empty string is shown as it is.
    const QString group =
        field(item, "group_name") ? textOf(item, "group_name") : QStringLiteral("群聊");
    texts->addWidget(styledLabel(group, OrvatTextStyles::bodyMedium.withWeight(700), row));
    const QList<GroupManagementNoticeSpan> spans = groupManagementNoticeSpan(this, item);
    const QString sentence = groupManagementNoticeText(spans);
    auto *line = styledLabel(QString(), OrvatTextStyles::bodyMedium, row);
    // Comes before setText, so the label is already set up for markup when the tagged text
    // arrives.
    useBuiltMarkup(line);
    line->setText(richText(spans));
    line->setWordWrap(true);
    // Uses the plain sentence, so a screen reader is not given the tags.
    line->setAccessibleName(sentence);
    texts->addWidget(line);
    QString when;
    // A time that is missing or cannot be parsed leaves `when` empty, and both the time label and
    // its part of the accessible name are left out.
    if (const auto time = IsoDateTime::parse(textOf(item, "occurred_at")))
        when = time->toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    if (!when.isEmpty())
        texts->addWidget(styledLabel(when, OrvatTextStyles::bodySmall, row));
    layout->addLayout(texts, 1);
    const bool unread = !field(item, "read_at");
    if (unread) {
        auto *mark = textButton(QStringLiteral("标为已读"), "", row);
        // Replaces the empty name passed above with one that carries the id, so each row's button
        // can be found.
        mark->setObjectName(QStringLiteral("group_management_notice_read_") + id);
        mark->setEnabled(!m_reading);
        // The id is captured by value because `item` refers into m_items, which a reload clears
        // while the button may still exist.
        connect(mark, &QPushButton::clicked, this, [this, id] { markRead(id); });
        layout->addWidget(mark, 0, Qt::AlignVCenter);
    }
    row->setAccessibleName(group + QLatin1Char(' ') + sentence +
                           (when.isEmpty() ? QString() : QLatin1Char(' ') + when) +
                           (unread ? QStringLiteral(" 未读") : QString()));
    return row;
}

} // namespace orvat
