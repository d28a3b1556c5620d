#pragma once

#include <QString>
#include <optional>

namespace orvat {

// The name shown for a frame or theme id: "不佩戴" for no frame, "默认主题",
// the six frame and three theme names, else "资源暂不可用".
QString membershipResourceName(const std::optional<QString> &id);

} // namespace orvat
