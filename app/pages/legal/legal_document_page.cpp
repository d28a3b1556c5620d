/*
 * Picks which release of a legal document to read, fetches its text and shows it above a footer
 * that leads to the consent history. The page gives its body a loader; when that runs, it settles
 * on a runtime and passes it to the shared loading function, which chooses between a remote update
 * and the release in force. Failures travel as exceptions through the awaited tasks rather than as
 * empty text.
 */
#include "legal_document_page.h"

#include "app/components/legal/legal_document_body.h"
#include "app/components/legal/legal_section_card.h"
#include "app/components/legal/legal_setting_row.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/models/legal/legal_errors.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "framework/async/spawn.h"
#include "framework/widgets/provider_scope.h"
#include "legal_history_page.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Authentication looks only at the "bootstrap" update, and may find none even though updates for
// other scopes exist. The other scopes reaching this function consider every update held.
std::optional<RemoteLegalUpdate> remoteUpdateFor(const RemoteLegalState &state,
                                                 LegalDocumentReadScope scope)
{
    if (scope == LegalDocumentReadScope::authentication)
        return state.forScope(QStringLiteral("bootstrap"));
    std::optional<RemoteLegalUpdate> newest;
    for (const auto &update : state.updates()) {
        // On equal sequences the later entry wins: with 4, 7, 7 the third update is returned. An
        // empty list yields no update.
        if (!newest || update.sequence() >= newest->sequence())
            newest = update;
    }
    return newest;
}

QCoro::Task<QString> textInForce(std::shared_ptr<LegalRuntime> runtime, QString typeKey)
{
    const auto binding = runtime->bindingInForce();
    const LegalDocumentBinding *doc = binding ? binding->document(typeKey) : nullptr;
    // Covers both no binding in force and a binding that lacks this document type; the pointer is
    // null in either case.
    if (!doc)
        throw LegalStateError(QStringLiteral("No element"));
    auto reading = runtime->document(doc->asset);
    co_return co_await std::move(reading);
}

// The runtime of the widget's provider scope, read when the page loads.
QCoro::Task<QString> loadForPage(QPointer<QWidget> page, std::shared_ptr<LegalRuntime> runtime,
                                 LegalDocumentType type, LegalDocumentReadScope scope)
{
    // The lookup has to wait until the loader runs, since a page under construction is not yet
    // placed in a provider scope. If the page is already gone and no runtime was given, the check
    // below throws.
    if (!runtime && page) {
        if (ProviderContainer *container = ProviderScope::containerOf(page))
            runtime = container->read(legalRuntimeProvider);
    }
    if (!runtime)
        throw LegalStateError(QStringLiteral("Legal binding unavailable"));
    auto loading = loadLegalDocumentText(runtime, type, scope);
    co_return co_await std::move(loading);
}

} // namespace

QCoro::Task<QString> loadLegalDocumentText(std::shared_ptr<LegalRuntime> runtime,
                                           LegalDocumentType type, LegalDocumentReadScope scope)
{
    // The binding in force and the remote state are read from the runtime further down, so loading
    // has to finish first.
    if (!runtime->isLoaded()) {
        auto loading = runtime->load();
        co_await std::move(loading);
    }
    const QString typeKey = legalDocumentTypeKey(type);
    // Login skips remote updates entirely, even when newer ones are held, and goes straight to the
    // release in force.
    if (scope != LegalDocumentReadScope::login) {
        const auto remote = runtime->remoteState();
        const auto update =
            remote && !remote->updates().isEmpty() ? remoteUpdateFor(*remote, scope) : std::nullopt;
        if (update) {
            const LegalDocumentBinding *doc = update->binding().document(typeKey);
            const auto text = doc ? remote->document(*update, doc->asset) : std::nullopt;
            // Once an update is chosen, a missing document or text is an error. Falling back to
            // the release in force here would show the text of a different release without saying
            // so.
            if (!text)
                throw LegalFormatError(QStringLiteral("Legal document integrity failure"));
            co_return *text;
        }
    }
    // Reached for login, when no updates are held, and when authentication finds no "bootstrap"
    // update.
    auto reading = textInForce(runtime, typeKey);
    co_return co_await std::move(reading);
}

LegalDocumentPage::LegalDocumentPage(LegalDocumentType type, LegalDocumentReadScope scope,
                                     std::shared_ptr<LegalRuntime> runtime, QWidget *parent)
    : LegalPageScaffold(legalDocumentTitle(type), parent)
    , m_type(type)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("legal_document_page"));
    QPointer<QWidget> self(this);
    LegalDocumentBody::Texts texts;
    texts.loading = QStringLiteral("正在读取协议");
    texts.failure = QStringLiteral("协议校验失败，请重新打开后重试");
    // The loader keeps its own copies and only a guarded pointer to the page. A runtime left null
    // here stays null in the capture, so the provider scope is consulted on each run.
    m_body = new LegalDocumentBody(
        [self, runtime, type, scope] { return loadForPage(self, runtime, type, scope); }, texts);
    setBody(m_body);

    auto *footer = new QWidget;
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(16, 16, 16, 16);
    auto *card = new LegalSectionCard(footer);
    auto *history = new LegalSettingRow(QStringLiteral("协议同意记录"), QString(), card);
    history->setObjectName(QStringLiteral("history_row"));
    connect(history, &LegalSettingRow::clicked, this, &LegalDocumentPage::openHistory);
    card->addRow(history);
    footerLayout->addWidget(card);
    addFooter(footer);
}

void LegalDocumentPage::openHistory()
{
    spawn(pushPageOver(this, new LegalHistoryPage(QString())), QStringLiteral("orvat.legal"));
}

void showLegalDocument(QWidget *context, LegalDocumentType type, LegalDocumentReadScope scope)
{
    spawn(pushPageOver(context, new LegalDocumentPage(type, scope)), QStringLiteral("orvat.legal"));
}

} // namespace orvat
