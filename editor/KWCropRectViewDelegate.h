#pragma once

class KWCropRectView;

// What the crop rectangle tells the crop view while one of its handles is dragged. Every operation may be left
// out. Main thread.
class KWCropRectViewDelegate {
public:
    virtual ~KWCropRectViewDelegate() = default;

    virtual void cropRectViewDidBeginEditing(KWCropRectView&) { }
    virtual void cropRectViewEditingChanged(KWCropRectView&) { }
    virtual void cropRectViewDidEndEditing(KWCropRectView&) { }
};
