/*
 * Turns the session and one page of consent history into a single body widget: a notice for the
 * signed-out, loading, failed and empty states, or a scrolling list of record cards. The watcher
 * calls refresh() when something it watches changes, and refresh() works out the state afresh each
 * time. Each result goes through showBody() with a key, which keeps the current widget when
 * nothing changed. Older records and single documents open as further pages on top.
 */
#include "legal_history_page.h"

#include "app/components/legal/legal_notice.h"
#include "app/components/legal/legal_record_card.h"
#include "app/components/legal/legal_setting_row.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/session/session_store.h"
#include "app/viewmodels/legal/legal_history_provider.h"
#include "framework/async/spawn.h"
#include "legal_historical_document_page.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace orvat {

namespace {

// A missing, null or non-string "next_cursor" gives an empty string, which the list takes as the
// end of the history.
QString cursorOf(const OrderedJson &history)
{
    const auto it = history.find("next_cursor");
    return it != history.end() && it->is_string() ? toQString(it->get<std::string>()) : QString();
}

} // namespace

LegalHistoryPage::LegalHistoryPage(const QString &cursor, QWidget *parent)
    : LegalPageScaffold(QStringLiteral("协议同意记录"), parent)
    , m_cursor(cursor)
    , m_watcher(this, [this] { refresh(); })
{
    setObjectName(QStringLiteral("legal_history_page"));
}

bool LegalHistoryPage::event(QEvent *event)
{
    // Watching starts once the page sits in its provider scope.
    if (event->type() == QEvent::Show && !m_watcher.hasUpdated())
        m_watcher.updateNow();
    return LegalPageScaffold::event(event);
}

void LegalHistoryPage::refresh()
{
    // The session is watched before the history, and the early return keeps a signed-out page from
    // asking for records at all.
    if (!m_watcher.watch(sessionStoreProvider).isAuthenticated()) {
        showBody(QStringLiteral("signed_out"),
                 new LegalNotice(QStringLiteral("登录后可查看当前账号的记录")));
        return;
    }
    const AsyncValue<OrderedJson> history = m_watcher.watch(legalHistoryProvider(m_cursor));
    // Loading replaces the body only while there is no value yet. During a reload that still holds
    // the earlier records, the list stays up.
    if (history.isLoading() && !history.hasValue()) {
        showBody(QStringLiteral("loading"), new LegalNotice(QStringLiteral("正在读取记录")));
        return;
    }
    // An error wins even if an earlier value is still held, so the user gets the retry notice
    // instead of possibly outdated records.
    if (history.hasError() || !history.hasValue()) {
        auto *notice = new LegalNotice(QStringLiteral("记录读取失败，请稍后重试"),
                                       LegalNotice::Retry::Offered);
        connect(notice, &LegalNotice::retryRequested, this, &LegalHistoryPage::retry);
        showBody(QStringLiteral("failed"), notice);
        return;
    }
    const OrderedJson &data = history.value();
    // An answer without "items" is treated like an empty list.
    const OrderedJson items = data.value("items", OrderedJson::array());
    if (items.empty()) {
        showBody(QStringLiteral("empty"), new LegalNotice(QStringLiteral("暂无协议同意记录")));
        return;
    }

    auto *list = new QScrollArea;
    list->setObjectName(QStringLiteral("history_list"));
    list->setFrameShape(QFrame::NoFrame);
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    for (const auto &record : items) {
        auto *card = new LegalRecordCard(record, content);
        connect(card, &LegalRecordCard::documentRequested, this, &LegalHistoryPage::openDocument);
        column->addWidget(card);
        column->addSpacing(12);
    }
    const QString next = cursorOf(data);
    if (!next.isEmpty()) {
        auto *card = new LegalSectionCard(content);
        auto *older = new LegalSettingRow(QStringLiteral("更早的记录"), QString(), card);
        older->setObjectName(QStringLiteral("older_row"));
        // The cursor is captured by value, since the row is clicked long after this function has
        // returned.
        connect(older, &LegalSettingRow::clicked, this, [this, next] { openOlder(next); });
        card->addRow(older);
        column->addWidget(card);
    }
    column->addStretch();
    list->setWidget(content);
    // The data decides the list: a new answer builds it again.
    showBody(QStringLiteral("list:") + QString::fromUtf8(toJsonBytes(data)), list);
}

// Takes charge of `body` in either case: it is installed or deleted, so callers must not use it
// afterwards. If the same answer arrives twice, the second list is built, found to have the same
// key and deleted, and the first keeps its scroll position.
void LegalHistoryPage::showBody(const QString &key, QWidget *body)
{
    if (key == m_shownKey && this->body()) {
        delete body;
        return;
    }
    m_shownKey = key;
    setBody(body);
}

void LegalHistoryPage::retry()
{
    // Drops only the entry for this page's cursor; history pages opened with other cursors keep
    // their data.
    m_watcher.container().invalidate(legalHistoryProvider(m_cursor));
}

void LegalHistoryPage::openOlder(const QString &cursor)
{
    // The older records get a page of their own with its own cursor, so going back returns to this
    // list as it was.
    spawn(pushPageOver(this, new LegalHistoryPage(cursor)), QStringLiteral("orvat.legal"));
}

void LegalHistoryPage::openDocument(const OrderedJson &document)
{
    spawn(pushPageOver(this, new LegalHistoricalDocumentPage(document)),
          QStringLiteral("orvat.legal"));
}

} // namespace orvat
