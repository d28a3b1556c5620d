/*
 * Shows the consent line as a controlled widget: a click asks for a change, and the display moves
 * only when the owner answers. A click on the toggle leaves its checked state alone and emits
 * changeRequested() with the opposite of the stored value; the owner then calls setValue(), which
 * updates the toggle and rebuilds the sentence in the matching colour. Links in the sentence are
 * told apart by their href and passed on as signals.
 */
#include "auth_agreement.h"

#include "app/components/common/buttons/focus_ring_button.h"
#include "app/components/common/text/orvat_label.h"
#include "app/core/widgets/button_keyboard_support.h"
#include "auth_glyphs.h"
#include "auth_style.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <cmath>

namespace orvat {

// The 22 by 22 round toggle. It is checkable for screen readers, but a click
// only asks: the page decides and passes the value back.
class AgreementToggle : public FocusRingButton
{
public:
    explicit AgreementToggle(QWidget *parent)
        : FocusRingButton(parent)
    {
        setObjectName(QStringLiteral("auth-agreement-toggle"));
        setCheckable(true);
        setAccessibleName(QStringLiteral("同意用户协议和隐私协议"));
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // Makes Qt repaint when the pointer enters or leaves, which the hover tint in paintEvent()
        // depends on.
        setAttribute(Qt::WA_Hover);
    }

protected:
    // Left empty so that a click does not flip the checked state. With the value false, a click
    // emits changeRequested(true) and the toggle stays unticked until setValue(true) arrives.
    void nextCheckState() override {}

    // The full 22 by 22 square takes clicks, including the corners outside the drawn circle.
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Keys that clicksOnEnter() does not take go on to the base class.
        if (!clicksOnEnter(this, event))
            FocusRingButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Tint, ring and mark are painted in this order, so the mark ends up on top. Pressing
        // gives the stronger tint, 0.18 against 0.10 for hover or focus.
        if (isDown() || underMouse() || focusRingShown()) {
            QColor ink = AuthStyle::accent;
            ink.setAlphaF(isDown() ? 0.18f : 0.10f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawEllipse(QRectF(rect()));
        }
        if (focusRingShown()) {
            painter.setPen(QPen(AuthStyle::accent, 1.5));
            painter.setBrush(Qt::NoBrush);
            // Inset by half the 1.5 px pen, so the ring is not cut off at the widget's edge.
            painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
        }
        paintAgreementMark(painter, QRectF(rect()), isChecked());
    }
};

namespace {

// The consent sentence: as wide as its one line wants, narrower (wrapping)
// when the row is.
class AgreementText : public OrvatLabel
{
public:
    using OrvatLabel::OrvatLabel;

    // Measures the markup itself, because a word-wrapping QLabel would suggest a narrower,
    // multi-line shape. Rounding up and adding 2 px keeps a fraction from forcing a wrap: an ideal
    // width of 231.4 gives 234.
    QSize sizeHint() const override
    {
        QTextDocument document;
        document.setDefaultFont(font());
        document.setHtml(text());
        const int width = int(std::ceil(document.idealWidth())) + 2;
        return {width, heightForWidth(width)};
    }
    // Lets the layout squeeze the sentence down to 48 px, with the height it needs at that width.
    QSize minimumSizeHint() const override { return {48, heightForWidth(48)}; }
};

// These serve as link targets in refreshText() and are compared in the linkActivated handler, so
// both places must use the same constants.
const char kUserAgreement[] = "user-agreement";
const char kPrivacyPolicy[] = "privacy-policy";

QString cssColor(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

} // namespace

AuthAgreement::AuthAgreement(QColor untickedText, QColor tickedText, QWidget *parent)
    : QWidget(parent)
    , m_untickedText(untickedText)
    , m_tickedText(tickedText)
{
    setObjectName(QStringLiteral("auth_agreement"));
    m_toggle = new AgreementToggle(this);
    // The value is read at click time, so the request is the opposite of what was last set.
    connect(m_toggle, &QAbstractButton::clicked, this, [this] { emit changeRequested(!m_value); });

    m_text = new AgreementText(this);
    m_text->setObjectName(QStringLiteral("auth_agreement_text"));
    m_text->setWordWrap(true);
    useBuiltMarkup(m_text);
    m_text->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_text->setFocusPolicy(Qt::TabFocus);
    m_text->setAccessibleName(QStringLiteral("我已同意并阅读《用户协议》和《隐私协议》"));
    m_text->setCursor(Qt::ArrowCursor);
    connect(m_text, &QLabel::linkActivated, this, [this](const QString &link) {
        if (link == QLatin1String(kUserAgreement))
            emit userAgreementRequested();
        else if (link == QLatin1String(kPrivacyPolicy))
            emit privacyPolicyRequested();
    });

    // Centred on one line where it fits, wrapping under itself where not.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Equal stretches on both sides centre the toggle and the sentence as a pair.
    row->addStretch(1);
    row->addWidget(m_toggle, 0, Qt::AlignTop);
    row->addWidget(m_text, 0);
    row->addStretch(1);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height depends on the width, since a narrow row needs more lines of text.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    refreshText();
}

QAbstractButton *AuthAgreement::toggle() const
{
    return m_toggle;
}

void AuthAgreement::setValue(bool value)
{
    // Both the stored value and the toggle must already match before the work is skipped. Nothing
    // here emits changeRequested(), because setChecked() does not emit clicked, so an owner can
    // call this from its own handler without a loop.
    if (m_value == value && m_toggle->isChecked() == value)
        return;
    m_value = value;
    m_toggle->setChecked(value);
    m_toggle->update();
    refreshText();
}

// The colour is part of the markup, so each change of value rebuilds the text. The links keep the
// accent colour either way.
void AuthAgreement::refreshText()
{
    const QString text = cssColor(m_value ? m_tickedText : m_untickedText);
    const QString accent = cssColor(AuthStyle::accent);
    const QString link =
        QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none;\">%3</a>");
    // The three-argument arg() fills all places in one pass, so text inside an inserted link is
    // not scanned for place markers.
    m_text->setText(
        QStringLiteral("<div style=\"font-size:12px; font-weight:400; line-height:150%; "
                       "color:%1;\">我已同意并阅读%2和%3</div>")
            .arg(text,
                 link.arg(QLatin1String(kUserAgreement), accent, QStringLiteral("《用户协议》")),
                 link.arg(QLatin1String(kPrivacyPolicy), accent, QStringLiteral("《隐私协议》"))));
}

} // namespace orvat
