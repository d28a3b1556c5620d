/*
 * A button that shows a spinner before its centred text while busy. The two setters only store a
 * flag and call apply, which derives the enabled state, the spinner and the accessible description
 * from both flags. The spinner sits in no layout, so it is positioned by hand there and again on
 * each resize.
 */
#include "account_busy_button.h"

#include "app/components/common/image/orvat_image_spinner.h"

#include <QFontMetrics>

namespace orvat {

namespace {
constexpr int kSpinnerSide = 16;
constexpr int kSpinnerGap = 8;
} // namespace

AccountBusyButton::AccountBusyButton(const QString &text, OrvatButtonVariant variant,
                                     QWidget *parent)
    : QPushButton(text, parent)
    , m_spinner(new OrvatImageSpinner(variant == OrvatButtonVariant::Filled ? QColor(Qt::white)
                                                                            : OrvatColors::brand,
                                      kSpinnerSide, this))
{
    OrvatTheme::applyButtonVariant(this, variant);
    setMinimumHeight(44);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();
    apply();
}

void AccountBusyButton::setBusy(bool busy)
{
    m_busy = busy;
    apply();
}

void AccountBusyButton::setActionEnabled(bool enabled)
{
    m_actionEnabled = enabled;
    apply();
}

void AccountBusyButton::apply()
{
    // Busy wins, but the other flag is kept: setActionEnabled(true) during a run takes effect once
    // setBusy(false) is called.
    setEnabled(m_actionEnabled && !m_busy);
    m_spinner->setVisible(m_busy);
    // Assistive technology hears the progress the mark shows.
    setAccessibleDescription(m_busy ? QStringLiteral("处理中") : QString());
    place();
}

void AccountBusyButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    place();
}

void AccountBusyButton::place()
{
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    // Assumes centred text. At width 200 with text 60 wide, the text starts at 70 and the spinner
    // at 70 - 8 - 16 = 46.
    const int x = (width() - textWidth) / 2 - kSpinnerGap - kSpinnerSide;
    // At width 100 with text 70 wide, x would be 15 - 24 = -9; the clamp keeps the spinner inside
    // the button at 4.
    m_spinner->setGeometry(qMax(4, x), (height() - kSpinnerSide) / 2, kSpinnerSide, kSpinnerSide);
}

} // namespace orvat
