/*
 * Builds a column of painted buttons, the search mark first and then the letters from
 * alphabetRailLetters(). The look depends on two stored inputs, the present letters and the active
 * letter; a change to either ends in setActiveLetter(), which works out the lit letter and passes
 * the result to the entries. A click on a present letter lights it and is then reported, while the
 * search click is passed straight on as a signal.
 */
#include "alphabet_rail.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/viewmodels/messages/friend_sections.h"

#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace orvat {

// The search entry has an empty text, by which setActiveLetter() recognises and skips it. It is
// enabled from the start; a letter stays disabled until setLook() says it is present.
class AlphabetRail::Entry : public QAbstractButton
{
public:
    Entry(const QString &letter, bool search, QWidget *parent)
        : QAbstractButton(parent)
        , m_search(search)
    {
        setText(letter);
        setAccessibleName(search ? QStringLiteral("搜索好友") : letter);
        // The Tab key reaches the entry, but a click does not move the focus to it.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(railWidth, entryHeight);
        setEnabled(search);
    }

    // Returns early when nothing changed, so following the list's scrolling repaints just the
    // entries that differ. Both flags start false, which matches the disabled state the
    // constructor gives a letter.
    void setLook(bool present, bool lit)
    {
        if (present == m_present && lit == m_lit)
            return;
        m_present = present;
        m_lit = lit;
        setEnabled(present || m_search);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(2, 0, -2, 0);
        if (hasFocus()) {
            painter.setPen(QPen(OrvatColors::brand, 1.5));
            painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
        if (m_search) {
            painter.setPen(QPen(OrvatColors::secondaryText, 1.4));
            painter.setBrush(Qt::NoBrush);
            // The lens has radius 4 and its handle starts at (3, 3), about 4.2 px from the centre
            // and so just outside the circle. The shift by one pixel makes room for the handle at
            // the lower right.
            const QPointF c = box.center() - QPointF(1, 1);
            painter.drawEllipse(c, 4, 4);
            painter.drawLine(c + QPointF(3, 3), c + QPointF(6, 6));
            return;
        }
        if (m_lit) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(OrvatColors::brand);
            // The box is 22 - 4 = 18 px wide and 16 px high, so the disc gets a diameter of 15 and
            // stays inside the entry.
            const qreal d = std::min(box.width(), box.height()) - 1;
            painter.drawEllipse(QRectF(box.center() - QPointF(d, d) / 2, QSizeF(d, d)));
        }
        painter.setFont(orvatFont(11, m_lit ? 700 : 500));
        painter.setPen(m_lit ? OrvatColors::surface
                             : (m_present
                                    ? OrvatColors::text
                                    : OrvatColors::withOpacity(OrvatColors::secondaryText, 0.45)));
        painter.drawText(box, Qt::AlignCenter, text());
    }

private:
    bool m_search;
    bool m_present = false;
    bool m_lit = false;
};

AlphabetRail::AlphabetRail(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("messages-alphabet-rail"));
    setAccessibleName(QStringLiteral("字母索引"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    auto *search = new Entry(QString(), true, this);
    connect(search, &QAbstractButton::clicked, this, &AlphabetRail::searchChosen);
    layout->addWidget(search);
    m_entries.append(search);
    for (const QString &letter : alphabetRailLetters()) {
        auto *entry = new Entry(letter, false, this);
        connect(entry, &QAbstractButton::clicked, this, [this, letter] {
            // Repeats the rule of the disabled button: a letter without a section neither lights
            // up nor emits.
            if (!m_present.contains(letter))
                return;
            // Set before the signal, so a receiver that reads highlightedLetter() already sees the
            // new state.
            setActiveLetter(letter);
            emit letterChosen(letter);
        });
        layout->addWidget(entry);
        m_entries.append(entry);
    }
    setPresentLetters({});
}

// Keeps the active letter even if it has lost its section. With "C" active and just "A" and "D"
// present, "A" is lit; once "C" is present again, the light returns to it.
void AlphabetRail::setPresentLetters(const QStringList &letters)
{
    m_present = letters;
    setActiveLetter(m_active);
}

void AlphabetRail::setActiveLetter(const QString &letter)
{
    m_active = letter;
    m_highlighted = highlightedRailLetter(letter, m_present);
    for (Entry *entry : std::as_const(m_entries)) {
        if (entry->text().isEmpty())
            continue;
        entry->setLook(m_present.contains(entry->text()), entry->text() == m_highlighted);
        entry->setAccessibleDescription(entry->text() == m_highlighted ? QStringLiteral("当前")
                                                                       : QString());
    }
}

// Matches the accessible name rather than the text, because the search mark has no text. An
// unknown name gives null.
QAbstractButton *AlphabetRail::entry(const QString &name) const
{
    for (Entry *entry : m_entries) {
        if (entry->accessibleName() == name)
            return entry;
    }
    return nullptr;
}

QSize AlphabetRail::sizeHint() const
{
    // The 8 is the layout's top and bottom margin of 4 each; 28 entries give 28 * 16 + 8 = 456 px.
    return {railWidth, entryHeight * int(m_entries.size()) + 8};
}

} // namespace orvat
