#pragma once

#include "app/models/community/moderation_case.h"
#include "framework/state/async_value.h"
#include "framework/state/provider_container.h"

#include <QWidget>

class QScrollArea;
class QStackedLayout;

namespace orvat {

class ContentDispositionBody;
class OrvatListStatus;
class OrvatSecondaryAppBar;

// "内容处置结果": one of the author's cases by its id. Loading shows a spinner;
// a failure "暂时无法查看该处置记录" with "重试"; the case shows the
// disposition body, whose refresh reads it again. Back pops the page.
class ContentDispositionPage : public QWidget
{
    Q_OBJECT

public:
    ContentDispositionPage(ProviderContainer &container, qint64 caseId, QWidget *parent = nullptr);
    ~ContentDispositionPage() override;

    qint64 caseId() const { return m_caseId; }
    OrvatSecondaryAppBar *appBar() const { return m_appBar; }
    // The spinner or the failure line with its retry; hidden while the case shows.
    OrvatListStatus *status() const { return m_status; }
    // Null until the case has loaded.
    ContentDispositionBody *body() const { return m_body; }

    // Reads the case again; the one on show stays until the answer.
    void reload();

private:
    void apply(const AsyncValue<ModerationCase> &value);

    ProviderContainer &m_container;
    qint64 m_caseId;
    OrvatSecondaryAppBar *m_appBar = nullptr;
    QStackedLayout *m_stack = nullptr;
    OrvatListStatus *m_status = nullptr;
    QScrollArea *m_scroll = nullptr;
    ContentDispositionBody *m_body = nullptr;
    bool m_reloading = false;
    ProviderSubscription m_subscription;
};

} // namespace orvat
