#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <functional>

class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QVBoxLayout;

namespace orvat {

class OrvatImageSpinner;

// What a settings row shows besides its title. A row is tappable only when
// it is enabled, tap-enabled, has an `onTap` and is not loading; the chevron
// shows only when it is asked for, the row is enabled and it has an `onTap`
// or is loading (then a small progress mark stands in its place).
struct MineSettingRowOptions
{
    QString subtitle;
    QString value; // cut with an ellipsis; `trailing` replaces it
    QWidget *leading = nullptr;
    std::function<void()> onTap;
    bool enabled = true;
    // A second gate on tapping that leaves the row's colours alone.
    bool tapEnabled = true;
    bool showChevron = true;
    bool destructive = false;
    QWidget *trailing = nullptr;
    // The kit's list rows: smaller text, a white surface, the value at most
    // 40 % of the row and readable in full from its tooltip.
    bool dense = false;
    bool loading = false;
    int horizontalPadding = 16;
    int minHeight = 44;
};

// The row every settings page is made of. It is one button for the keyboard
// and for assistive technology: its name is the title, its description the
// subtitle and the value.
class MineSettingRow : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr qreal denseTrailingShare = 0.4;

    // The row takes `options.leading` and `options.trailing`.
    explicit MineSettingRow(const QString &title, MineSettingRowOptions options = {},
                            QWidget *parent = nullptr);

    QString title() const { return text(); }
    void setTitle(const QString &title);
    QString subtitle() const { return m_options.subtitle; }
    void setSubtitle(const QString &subtitle);
    QString value() const { return m_options.value; }
    void setValue(const QString &value);
    void setOnTap(std::function<void()> onTap);
    bool rowEnabled() const { return m_options.enabled; }
    void setRowEnabled(bool enabled);
    void setTapEnabled(bool tapEnabled);
    void setLoading(bool loading);
    bool loading() const { return m_options.loading; }
    bool dense() const { return m_options.dense; }
    bool destructive() const { return m_options.destructive; }

    bool isTappable() const;
    bool showsChevron() const;
    bool showsProgress() const;
    // The colour the title is drawn in.
    QColor titleColor() const;
    // The value as drawn (cut when it does not fit), empty without one.
    QString shownValue() const;
    QWidget *trailingWidget() const { return m_options.trailing; }

protected:
    // For rows that paint their own trailing content: the box kept free for it.
    void reserveTrailingBox(const QSize &size);
    QRect trailingBox() const;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void changeEvent(QEvent *event) override;

private:
    class ValueLabel;
    class Chevron;

    void refresh();
    void tapped();

    MineSettingRowOptions m_options;
    QHBoxLayout *m_row;
    QLabel *m_title;
    QLabel *m_subtitle;
    ValueLabel *m_value;
    Chevron *m_chevron;
    OrvatImageSpinner *m_progress;
    QSpacerItem *m_trailingSpace = nullptr;
};

} // namespace orvat
