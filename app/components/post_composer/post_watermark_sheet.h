#pragma once

#include "app/models/post/post_watermark_policy.h"

#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// Where the watermark sheet was opened from: the composer adds a line saying
// the choice also applies to the post being written.
enum class PostWatermarkSheetOrigin { Settings, Publisher };

// The watermark settings sheet ("水印设置") over `context`'s window, guarded
// against a second open. Reads the policy first unless `initial` is given (a
// failed read toasts its message and opens nothing). Resolves with the saved
// policy, or nothing when cancelled, when it could not open, or when the
// signed-in user or tokens changed while it was up (it then closes itself).
QCoro::Task<std::optional<PostWatermarkPolicy>>
showPostWatermarkSheet(QPointer<QWidget> context,
                       std::optional<PostWatermarkPolicy> initial = std::nullopt,
                       PostWatermarkSheetOrigin origin = PostWatermarkSheetOrigin::Settings);

} // namespace orvat
