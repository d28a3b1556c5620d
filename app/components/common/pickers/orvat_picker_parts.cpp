/*
 * Supplies the pieces a picker dialog is assembled from: a round glyph button, a
 * caption-over-value header, a cancel and confirm row, and an Enter-key rule. The two builder
 * functions return a widget parented to the given one and pass the inner label or buttons out
 * through pointer arguments, so the caller can set the text and connect the signals.
 * confirmOnEnter() then reaches the caller's own handler by clicking the confirm button.
 */
#include "orvat_picker_parts.h"

#include "app/components/common/buttons/round_button_backdrop.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/widgets/button_keyboard_support.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

OrvatPickerGlyphButton::OrvatPickerGlyphButton(OrvatStatusGlyph glyph, const QString &name,
                                               QWidget *parent)
    : FocusRingButton(parent)
    , m_glyph(glyph)
{
    // The button shows only a glyph, so the name is what assistive technology and the tooltip have
    // to describe it.
    setAccessibleName(name);
    setToolTip(name);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedSize(40, 40);
    installButtonKeyboardSupport(this);
}

void OrvatPickerGlyphButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
    // A disabled button gets no hover or pressed backdrop, matching its faded glyph.
    paintRoundButtonBackdrop(painter, circle, isEnabled() && (isDown() || underMouse()), isDown(),
                             focusRingShown());
    const QColor color =
        isEnabled() ? OrvatColors::text : OrvatColors::withOpacity(OrvatColors::text, 0.3);
    paintOrvatStatusGlyph(painter, m_glyph, QRectF(8, 8, 24, 24), color, 2.0);
}

// The pointer written to value must not be null. The label belongs to the header, so the caller
// may update it but must not delete it.
QWidget *makePickerHeader(const QString &caption, QLabel **value, QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("orvat-picker-header"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(24, 20, 24, 14);
    column->setSpacing(6);
    auto *captionLabel = new OrvatLabel(caption, header);
    captionLabel->setFont(orvatFont(13, 500));
    captionLabel->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                    .arg(OrvatColors::secondaryText.name()));
    auto *valueLabel = new OrvatLabel(header);
    valueLabel->setObjectName(QStringLiteral("orvat-picker-value"));
    valueLabel->setFont(orvatFont(26, 600));
    valueLabel->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(OrvatColors::text.name()));
    column->addWidget(captionLabel);
    column->addWidget(valueLabel);
    *value = valueLabel;
    return header;
}

QWidget *makePickerActions(QPushButton **cancel, QPushButton **confirm, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("orvat-picker-actions"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 4, 12, 12);
    layout->setSpacing(8);
    layout->addStretch(1);
    auto *cancelButton = new QPushButton(QStringLiteral("取消"), row);
    auto *confirmButton = new QPushButton(QStringLiteral("确定"), row);
    for (QPushButton *button : {cancelButton, confirmButton}) {
        OrvatTheme::applyButtonVariant(button, OrvatButtonVariant::Text);
        // With auto-default on, a button inside a QDialog could become the one Enter triggers,
        // competing with confirmOnEnter().
        button->setAutoDefault(false);
        // The kit's dialog buttons have 8-pixel corners and a semibold label.
        button->setStyleSheet(QStringLiteral("QPushButton { border-radius: 8px; font-weight: 600; "
                                             "min-width: 48px; }"));
        layout->addWidget(button);
    }
    *cancel = cancelButton;
    *confirm = confirmButton;
    return row;
}

bool confirmOnEnter(QKeyEvent *event, QAbstractButton *confirm, bool closing)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, so that flag is masked out; Ctrl+Enter or
    // Shift+Enter is refused. Refusing while closing keeps a repeated Enter from confirming twice.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) || closing)
        return false;
    event->accept();
    // click() runs the connected handlers before returning, and does nothing on a disabled button,
    // though the key still counts as handled.
    confirm->click();
    return true;
}

} // namespace orvat
