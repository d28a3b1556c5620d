#pragma once

#include "app/models/community/moderation_case.h"

#include <QWidget>
#include <memory>
#include <optional>

namespace orvat {

class ContentDispositionBody;
class ProviderContainer;

// The author's disposition block of one post, inside its detail. It shows
// nothing at all (hidden, no height) while the lookup runs, after it failed
// and when the post has no case; otherwise ContentDispositionBody, whose
// refresh re-reads the lookup. contentChanged() fires whenever what it shows
// changes, so a list row holding it measures again.
class ContentDispositionView : public QWidget
{
    Q_OBJECT

public:
    ContentDispositionView(ProviderContainer &container, qint64 postId, QWidget *parent = nullptr);
    ~ContentDispositionView() override;

    qint64 postId() const { return m_postId; }
    // The case on show, if any.
    std::optional<ModerationCase> shownCase() const;
    // Null while nothing is shown.
    ContentDispositionBody *body() const { return m_body; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Reads the case again.
    void refresh();

signals:
    void contentChanged();

private:
    struct Watch;

    void present(std::optional<ModerationCase> moderationCase);

    ProviderContainer &m_container;
    qint64 m_postId;
    ContentDispositionBody *m_body = nullptr;
    std::unique_ptr<Watch> m_watch;
};

} // namespace orvat
