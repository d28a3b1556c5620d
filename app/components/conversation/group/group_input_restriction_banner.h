#pragma once

#include <QLabel>
#include <optional>

namespace orvat {

// Why the viewer cannot write in this chat, centred above the disabled
// composer. Hidden without a reason. Key "im_group_input_restriction".
class GroupInputRestrictionBanner : public QLabel
{
    Q_OBJECT
public:
    explicit GroupInputRestrictionBanner(QWidget *parent = nullptr);

    void setReason(const std::optional<QString> &reason);
};

} // namespace orvat
