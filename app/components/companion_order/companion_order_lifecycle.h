#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace orvat {

struct CompanionBooking;

// The lines of an order's progress panel, in the order they show.
struct CompanionLifecycleView
{
    struct Line
    {
        QString text;
        bool flagged = false; // shown with a warning glyph (open after-sale case)

        friend bool operator==(const Line &, const Line &) = default;
    };

    QString title;
    // The step strip's labels; empty for a terminal order.
    QStringList steps;
    int currentStep = -1;
    QList<Line> lines;

    friend bool operator==(const CompanionLifecycleView &,
                           const CompanionLifecycleView &) = default;
};

// `nowUtc` decides whether a candidate hold has run out.
CompanionLifecycleView companionLifecycleView(const CompanionBooking &booking,
                                              const QDateTime &nowUtc);

// The progress panel ("订单结果", "预约进度" or "履约进度") of one order.
class CompanionOrderLifecycle : public QWidget
{
    Q_OBJECT
public:
    CompanionOrderLifecycle(const CompanionLifecycleView &view, QWidget *parent = nullptr);

    const CompanionLifecycleView &view() const { return m_view; }

private:
    CompanionLifecycleView m_view;
};

} // namespace orvat
