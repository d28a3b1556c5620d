#pragma once

#include "companion_async_view.h"

class QLabel;

namespace orvat {

class CompanionPanel;

// The asynchronous view of companion pages; on error a panel with the error
// text (the 50304 channel text, an ApiException's message, or the general
// text) and "重新加载".
class CompanionAsync : public CompanionAsyncView
{
public:
    explicit CompanionAsync(QWidget *parent = nullptr);

    QString errorText() const;

private:
    void fillErrorView(std::exception_ptr error) override;

    QLabel *m_errorLabel;
};

} // namespace orvat
