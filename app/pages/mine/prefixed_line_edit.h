#pragma once

#include <QLineEdit>

namespace orvat {

// A line edit that shows a fixed prefix ("+86  ") before the text; the
// prefix is not part of the text.
class PrefixedLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit PrefixedLineEdit(const QString &prefix, QWidget *parent = nullptr);

    QString prefix() const { return m_prefix; }
    // Leaves room for the prefix; call again after anything resets the
    // text margins (such as a field applying its style).
    void reservePrefixRoom();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_prefix;
};

} // namespace orvat
