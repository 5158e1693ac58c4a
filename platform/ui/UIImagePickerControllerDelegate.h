#pragma once

#include "platform/ui/UINavigationControllerDelegate.h"

#include <any>
#include <map>
#include <string>

class UIImagePickerController;

// What the picker hands over: the picture under UIImagePickerControllerOriginalImage (a shared_ptr<UIImage>), its
// type under UIImagePickerControllerMediaType (a std::string), and whatever else the source adds.
using UIImagePickerMediaInfo = std::map<std::string, std::any>;

inline constexpr char UIImagePickerControllerOriginalImage[] = "UIImagePickerControllerOriginalImage";
inline constexpr char UIImagePickerControllerMediaType[] = "UIImagePickerControllerMediaType";

// The picker's delegate, which is its navigation controller's delegate too. Both calls come on the main thread.
class UIImagePickerControllerDelegate : public UINavigationControllerDelegate {
public:
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(
        UIImagePickerController&, const UIImagePickerMediaInfo&)
    {
    }
    // The picker dismisses itself unless the delegate does something else.
    virtual void imagePickerControllerDidCancel(UIImagePickerController&);
};
