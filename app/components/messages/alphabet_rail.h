#pragma once

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

namespace orvat {

// The friends list's index at the right edge: a search mark, then "A" … "Z"
// and "#". Letters without a section are dimmed and do nothing; the lit
// letter follows the list. Each entry is a small painted button, so screen
// readers and the keyboard reach them one by one.
class AlphabetRail : public QWidget
{
    Q_OBJECT
public:
    static constexpr int entryHeight = 16;
    static constexpr int railWidth = 22;

    explicit AlphabetRail(QWidget *parent = nullptr);

    void setPresentLetters(const QStringList &letters);
    const QStringList &presentLetters() const { return m_present; }
    // Lights `letter` when it has a section, else the first present one.
    void setActiveLetter(const QString &letter);
    QString highlightedLetter() const { return m_highlighted; }

    // The button of a letter ("A" … "#"), or of the search mark for "搜索好友".
    QAbstractButton *entry(const QString &name) const;

    QSize sizeHint() const override;

signals:
    void letterChosen(const QString &letter);
    void searchChosen();

private:
    class Entry;
    QList<Entry *> m_entries;
    QStringList m_present;
    QString m_active = QStringLiteral("A");
    QString m_highlighted;
};

} // namespace orvat
