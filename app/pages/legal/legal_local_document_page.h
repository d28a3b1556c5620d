#pragma once

#include "app/components/legal/legal_document_body.h"
#include "app/components/legal/legal_page_scaffold.h"

namespace orvat {

// A document of the consent screen, read from the application's own release:
// titled with its label, the verified text, a progress mark while it loads
// and "协议加载失败，请返回后重试" when it cannot be read or verified.
class LegalLocalDocumentPage : public LegalPageScaffold
{
    Q_OBJECT
public:
    using DocumentLoader = std::function<QCoro::Task<QString>(QString assetPath)>;

    LegalLocalDocumentPage(const QString &label, const QString &assetPath, DocumentLoader loader,
                           QWidget *parent = nullptr);

    LegalDocumentBody *documentBody() const { return m_body; }

private:
    LegalDocumentBody *m_body;
};

} // namespace orvat
