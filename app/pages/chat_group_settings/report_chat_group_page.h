#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

namespace orvat {

class ProviderContainer;
class ReportChatGroupState;
class ReportForm;

// "举报群聊": the shared report form over a group report's state; closes
// with true once the report was accepted.
class ReportChatGroupPage : public QWidget
{
    Q_OBJECT
public:
    ReportChatGroupPage(ProviderContainer &container, qint64 groupId, QWidget *parent = nullptr);
    ~ReportChatGroupPage() override;

    // Pushes the page over `context`'s window as a plain page; true once a
    // report was accepted.
    static QCoro::Task<bool> open(QWidget *context, qint64 groupId);

    ReportChatGroupState &state() const { return *m_state; }
    ReportForm *form() const { return m_form; }

private:
    void render();

    ReportChatGroupState *m_state;
    ReportForm *m_form;
};

} // namespace orvat
