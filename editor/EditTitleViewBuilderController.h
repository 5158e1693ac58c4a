#pragma once

#include <memory>

class UIImage;
class UIViewController;
class VDAsset;

// What the editor's title view reads from the editor: the picture's asset, the picture as it will be searched,
// whether the screen has appeared, and the screen itself for its title and navigation item. Main thread.
class EditTitleViewBuilderController {
public:
    virtual ~EditTitleViewBuilderController() = default;

    virtual std::shared_ptr<VDAsset> asset() const = 0;
    // Null while there is none.
    virtual std::shared_ptr<UIImage> finalImage() const = 0;
    virtual bool didAppear() const = 0;
    virtual UIViewController& viewController() = 0;
};
