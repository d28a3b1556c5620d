/*
 * Runs one load at a time and swaps a single content widget as the state moves from Idle through
 * Loading to Loaded or Failed. The first show event starts the load, and the coroutine later
 * resumes with or without a text and puts up the document or a notice. The notice's retry signal
 * leads back into load(), which lets it through because the state is Failed by then.
 */
#include "legal_document_body.h"

#include "framework/async/spawn.h"
#include "legal_html_view.h"
#include "legal_notice.h"

#include <QVBoxLayout>

namespace orvat {

struct LegalDocumentBodyRun
{
    // The loader is taken by value so that the coroutine frame keeps the callable, and whatever it
    // captured, alive for the whole wait.
    static QCoro::Task<> run(QPointer<LegalDocumentBody> body, LegalDocumentBody::Loader loader)
    {
        std::optional<QString> text;
        try {
            auto loading = loader();
            text = co_await std::move(loading);
        } catch (...) {
            // No text is the failure: the notice below says so.
        }
        // The widget may have been destroyed during the wait, so nothing of it may be touched
        // before this check.
        if (!body)
            co_return;
        if (text) {
            body->m_state = LegalDocumentBody::State::Loaded;
            body->show(new LegalHtmlDocument(*text));
            co_return;
        }
        body->m_state = LegalDocumentBody::State::Failed;
        auto *notice =
            new LegalNotice(body->m_texts.failure, body->m_texts.retry ? LegalNotice::Retry::Offered
                                                                       : LegalNotice::Retry::None);
        QObject::connect(notice, &LegalNotice::retryRequested, body, &LegalDocumentBody::load);
        body->show(notice);
    }
};

LegalDocumentBody::LegalDocumentBody(Loader loader, Texts texts, QWidget *parent)
    : QWidget(parent)
    , m_loader(std::move(loader))
    , m_texts(std::move(texts))
{
    setObjectName(QStringLiteral("legal_document_body"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

LegalHtmlDocument *LegalDocumentBody::document() const
{
    return qobject_cast<LegalHtmlDocument *>(m_content.data());
}

bool LegalDocumentBody::event(QEvent *event)
{
    if (event->type() == QEvent::Show && m_state == State::Idle)
        load();
    return QWidget::event(event);
}

void LegalDocumentBody::load()
{
    if (m_state == State::Loading || m_state == State::Loaded)
        return;
    m_state = State::Loading;
    show(m_texts.loading ? new LegalNotice(*m_texts.loading) : legalLoadingView());
    spawn(LegalDocumentBodyRun::run(this, m_loader), QStringLiteral("orvat.legal"));
}

void LegalDocumentBody::show(QWidget *content)
{
    // The old content goes through deleteLater() because a retry arrives here from inside a signal
    // of the very notice being replaced.
    if (m_content) {
        m_content->hide();
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    content->setParent(this);
    layout()->addWidget(content);
    if (isVisible())
        content->show();
}

} // namespace orvat
