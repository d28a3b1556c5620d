#pragma once

#include "app/components/legal/legal_page_scaffold.h"
#include "framework/json/json.h"

namespace orvat {

class LegalDocumentBody;

// A document the user once consented to, downloaded again and shown only
// when it matches the recorded digest; "正文读取或校验失败，请重试" with a
// retry otherwise. The web origin and clock come from the page's provider
// scope.
class LegalHistoricalDocumentPage : public LegalPageScaffold
{
    Q_OBJECT
public:
    explicit LegalHistoricalDocumentPage(const OrderedJson &document, QWidget *parent = nullptr);

    LegalDocumentBody *documentBody() const { return m_body; }

private:
    LegalDocumentBody *m_body;
};

} // namespace orvat
