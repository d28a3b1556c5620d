#pragma once

#include "app/components/legal/legal_page_scaffold.h"
#include "app/models/legal/legal_document_type.h"
#include "app/services/legal/legal_runtime.h"

#include <qcoro/qcorotask.h>

namespace orvat {

class LegalDocumentBody;

// The user agreement or the privacy policy: the release the user consented
// to or the newest remote release, depending on where it is opened from, and
// at the bottom a card with "协议同意记录" that opens the consent history.
// The runtime is the one of the page's provider scope unless given.
class LegalDocumentPage : public LegalPageScaffold
{
    Q_OBJECT
public:
    LegalDocumentPage(LegalDocumentType type,
                      LegalDocumentReadScope scope = LegalDocumentReadScope::latest,
                      std::shared_ptr<LegalRuntime> runtime = nullptr, QWidget *parent = nullptr);

    LegalDocumentType type() const { return m_type; }
    LegalDocumentReadScope scope() const { return m_scope; }
    LegalDocumentBody *documentBody() const { return m_body; }

    void openHistory();

private:
    LegalDocumentType m_type;
    LegalDocumentReadScope m_scope;
    LegalDocumentBody *m_body;
};

// The text a document page shows: for `login` the release in force; else the
// remote release of the scope ("bootstrap" for `authentication`, the highest
// sequence for `latest`) when the runtime holds remote updates, otherwise the
// release in force. Loads the runtime first when it is not loaded.
QCoro::Task<QString> loadLegalDocumentText(std::shared_ptr<LegalRuntime> runtime,
                                           LegalDocumentType type, LegalDocumentReadScope scope);

// Opens the document page above everything of `context`'s application.
void showLegalDocument(QWidget *context, LegalDocumentType type,
                       LegalDocumentReadScope scope = LegalDocumentReadScope::latest);

} // namespace orvat
