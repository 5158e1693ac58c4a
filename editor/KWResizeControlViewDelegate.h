#pragma once

class KWResizeControl;

// What a crop handle tells the rectangle it belongs to. Every operation may be left out. Main thread.
class KWResizeControlViewDelegate {
public:
    virtual ~KWResizeControlViewDelegate() = default;

    virtual void resizeControlViewDidBeginResizing(KWResizeControl&) { }
    virtual void resizeControlViewDidResize(KWResizeControl&) { }
    virtual void resizeControlViewDidEndResizing(KWResizeControl&) { }
};
