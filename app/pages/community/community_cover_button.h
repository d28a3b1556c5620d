#pragma once

#include "app/components/common/detail/orvat_glyphs.h"

#include <QPushButton>
#include <optional>

namespace orvat {

class OrvatImageSpinner;

// A button on the community's cover: white text on a dark translucent pill,
// readable on any picture, or a white glyph on a round one (the back arrow,
// as on every other page; the text is then its name). While busy a spinner
// stands in for the label (the pill keeps its width) and taps are refused.
class CommunityCoverButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CommunityCoverButton(const QString &text, QWidget *parent = nullptr);

    // Shows `glyph` instead of the text.
    void setGlyph(OrvatGlyph glyph);

    void setBusy(bool busy);
    bool busy() const { return m_busy; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    OrvatImageSpinner *m_spinner;
    std::optional<OrvatGlyph> m_glyph;
    bool m_busy = false;
};

} // namespace orvat
