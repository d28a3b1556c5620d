#pragma once

#include <QString>
#include <QWidget>
#include <optional>

namespace orvat {

// The group's numbers, each a row that copies its value: the dedicated
// number ("群专属号") first, then the group number ("群号"); blank values
// make no row. The compact style sits in the group detail's header card,
// the setting-row style in the settings page's cards.
class ChatGroupNumberRows : public QWidget
{
    Q_OBJECT
public:
    enum class Style { compact, settingRow };

    ChatGroupNumberRows(std::optional<QString> groupCode, std::optional<QString> groupHandle,
                        bool showDividers, Style style, QWidget *parent = nullptr);

    // The rows built, as label and value, in order.
    QList<std::pair<QString, QString>> rows() const { return m_rows; }

private:
    void copy(const QString &label, const QString &value);

    QList<std::pair<QString, QString>> m_rows;
};

} // namespace orvat
