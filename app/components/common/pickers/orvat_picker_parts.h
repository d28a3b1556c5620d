#pragma once

#include "app/components/common/buttons/focus_ring_button.h"
#include "app/components/common/detail/orvat_status_glyphs.h"

class QKeyEvent;
class QLabel;
class QPushButton;

namespace orvat {

// Pieces the date and time pickers share.

// A round 40-pixel button showing one glyph (the month arrows).
class OrvatPickerGlyphButton : public FocusRingButton
{
    Q_OBJECT
public:
    OrvatPickerGlyphButton(OrvatStatusGlyph glyph, const QString &name, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OrvatStatusGlyph m_glyph;
};

// The caption over the picked value ("选择日期" over "1月5日 周一"), 24 in from
// the sides. Returns the block; `value` receives the label to update.
QWidget *makePickerHeader(const QString &caption, QLabel **value, QWidget *parent);

// "取消" and "确定" as brand-green text buttons at the end of a row.
QWidget *makePickerActions(QPushButton **cancel, QPushButton **confirm, QWidget *parent);

// Enter or Return, with no modifier but the keypad's, clicks `confirm` unless
// the picker is `closing`. False leaves the key to the dialog.
bool confirmOnEnter(QKeyEvent *event, QAbstractButton *confirm, bool closing);

} // namespace orvat
