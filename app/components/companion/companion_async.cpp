/*
 * Supplies the error part of the asynchronous view: a panel with a text label and the base's retry
 * button, whose text the base has filled in before it shows the panel.
 */
#include "companion_async.h"

#include "app/api/companion/companion_commands.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/constants/orvat_text_styles.h"
#include "companion_button_look.h"
#include "companion_panel.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace orvat {

CompanionAsync::CompanionAsync(QWidget *parent)
    : CompanionAsyncView(QStringLiteral("companion-async"), parent)
    , m_errorLabel(orvatTextLabel(QString(), OrvatTextStyles::bodyMedium))
{
    m_errorLabel->setObjectName(QStringLiteral("companion-async-error"));
    m_errorLabel->setWordWrap(true);
    retryButton()->setIcon(QIcon::fromTheme(QStringLiteral("view-refresh")));
    styleCompanionButton(retryButton(), CompanionButtonLook::Text);
    // Has to happen in the constructor, because the base uses the error view in each change of
    // state.
    setErrorView(new CompanionPanel({m_errorLabel, retryButton()}));
}

void CompanionAsync::fillErrorView(std::exception_ptr error)
{
    m_errorLabel->setText(companionErrorText(error));
}

QString CompanionAsync::errorText() const
{
    // The label keeps its last text after a recovery, so the state decides whether it still
    // counts.
    return showing() == Showing::Error ? m_errorLabel->text() : QString();
}

} // namespace orvat
