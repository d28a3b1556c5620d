/*
 * Shows one consented document from its JSON record, with a title derived from that record and a
 * body that loads the text on demand. The loader finds the web origin and clock through the page's
 * provider scope and leaves download and verification to the historical document API.
 */
#include "legal_historical_document_page.h"

#include "app/api/legal/historical_legal_document.h"
#include "app/api/legal/legal_web_origin.h"
#include "app/components/legal/legal_document_body.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/legal/legal_errors.h"
#include "framework/widgets/provider_scope.h"

#include <QPointer>

namespace orvat {

namespace {

// Anything but the string "privacy_policy" gets the user agreement title, including a record that
// is no object or has no type. A record with type 3 fails the string check before get() could
// throw.
QString titleOf(const OrderedJson &document)
{
    const auto type = document.is_object() ? document.find("type") : document.end();
    const bool privacy = document.is_object() && type != document.end() && type->is_string() &&
                         type->get<std::string>() == "privacy_policy";
    return privacy ? QStringLiteral("隐私政策") : QStringLiteral("用户协议");
}

QCoro::Task<QString> loadFor(QPointer<QWidget> page, OrderedJson document)
{
    ProviderContainer *container = page ? ProviderScope::containerOf(page) : nullptr;
    // Also reached when the page was destroyed before the loader ran, as the guarded pointer is
    // then null.
    if (!container)
        throw LegalStateError(QStringLiteral("Legal page outside the application"));
    auto loading = loadHistoricalLegalDocument(document, container->read(legalWebOriginProvider),
                                               container->read(clockProvider));
    co_return co_await std::move(loading);
}

} // namespace

LegalHistoricalDocumentPage::LegalHistoricalDocumentPage(const OrderedJson &document,
                                                         QWidget *parent)
    : LegalPageScaffold(titleOf(document), parent)
{
    setObjectName(QStringLiteral("legal_historical_document_page"));
    QPointer<QWidget> self(this);
    LegalDocumentBody::Texts texts;
    texts.loading = QStringLiteral("正在读取协议");
    texts.failure = QStringLiteral("正文读取或校验失败，请重试");
    texts.retry = true;
    // The record is captured by copy, so a retry does not depend on the caller's object still
    // existing.
    m_body = new LegalDocumentBody([self, document] { return loadFor(self, document); }, texts);
    setBody(m_body);
}

} // namespace orvat
