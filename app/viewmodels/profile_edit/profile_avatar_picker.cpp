#include "profile_avatar_picker.h"

namespace orvat {

namespace {

// Keeps the picker alive for as long as its dialog runs.
QCoro::Task<std::optional<PickedImage>> pickWith(std::shared_ptr<ImagePicker> picker,
                                                 ImagePickRequest request)
{
    auto picking = picker->pickImage(request);
    co_return co_await std::move(picking);
}

} // namespace

ProfileAvatarPick makeProfileAvatarPicker(Ref &ref)
{
    std::shared_ptr<ImagePicker> picker = ref.watch(imagePickerProvider);
    return [picker](ImagePickRequest request) { return pickWith(picker, request); };
}

} // namespace orvat
