#pragma once

#include "app/components/common/text/orvat_limited_text_edit.h"

namespace orvat {

// The post's text: plain text, at most `maxLength` UTF-16 units.
class PublishPostTextEdit : public OrvatLimitedTextEdit
{
    Q_OBJECT
public:
    static constexpr int maxLength = 5000;
    static constexpr int minLines = 4;

    explicit PublishPostTextEdit(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace orvat
