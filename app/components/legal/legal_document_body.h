#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class LegalHtmlDocument;

// The body of a page that shows one legal text: it runs its loader once it is
// first shown (so it already sits in its page and provider scope), shows a
// loading state meanwhile, then the text in a LegalHtmlDocument, or the
// failure text (with "重试" when offered, which loads again).
class LegalDocumentBody : public QWidget
{
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<QString>()>;

    struct Texts
    {
        std::optional<QString> loading; // a progress mark when absent
        QString failure;
        bool retry = false;
    };

    LegalDocumentBody(Loader loader, Texts texts, QWidget *parent = nullptr);

    enum class State { Idle, Loading, Loaded, Failed };
    State state() const { return m_state; }
    LegalHtmlDocument *document() const;

    // Starts loading now, unless a load runs already or the text is shown.
    void load();

protected:
    bool event(QEvent *event) override;

private:
    friend struct LegalDocumentBodyRun;
    void show(QWidget *content);

    Loader m_loader;
    Texts m_texts;
    State m_state = State::Idle;
    QPointer<QWidget> m_content;
};

} // namespace orvat
