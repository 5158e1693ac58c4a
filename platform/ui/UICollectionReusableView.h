#pragma once

#include "platform/ui/UIView.h"

#include <string>

// A view a collection view hands out again once it scrolls out of sight (headers, footers, and the base of cells).
class UICollectionReusableView : public UIView {
public:
    static std::shared_ptr<UICollectionReusableView> make(CGRect frame = CGRectZero);

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    // Just before the view is handed out again; subclasses forget what they showed.
    virtual void prepareForReuse() { }

protected:
    explicit UICollectionReusableView(CGRect frame)
        : UIView(frame)
    {
    }

private:
    friend class UICollectionView;
    std::string m_reuseIdentifier;
};
