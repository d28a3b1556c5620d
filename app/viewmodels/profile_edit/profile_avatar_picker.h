#pragma once

#include "app/services/media/image_picker.h"
#include "framework/state/provider.h"

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// Asks the user for one image for the avatar; nothing when they cancelled.
using ProfileAvatarPick = std::function<QCoro::Task<std::optional<PickedImage>>(ImagePickRequest)>;

// The app's image picker; tests put their own pick function here.
ProfileAvatarPick makeProfileAvatarPicker(Ref &ref);
inline const Provider<ProfileAvatarPick> profileAvatarPickerProvider(makeProfileAvatarPicker);

} // namespace orvat
