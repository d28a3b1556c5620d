/*
 * Wraps a caller-supplied loader and asset path, both captured by copy, in a document body that
 * fetches the text when it needs it.
 */
#include "legal_local_document_page.h"

namespace orvat {

LegalLocalDocumentPage::LegalLocalDocumentPage(const QString &label, const QString &assetPath,
                                               DocumentLoader loader, QWidget *parent)
    : LegalPageScaffold(label, parent)
{
    setObjectName(QStringLiteral("legal_local_document_page"));
    LegalDocumentBody::Texts texts;
    // The loading text and the retry setting keep their defaults.
    texts.failure = QStringLiteral("协议加载失败，请返回后重试");
    m_body = new LegalDocumentBody([loader, assetPath] { return loader(assetPath); }, texts);
    setBody(m_body);
}

} // namespace orvat
