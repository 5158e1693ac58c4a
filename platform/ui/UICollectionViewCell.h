#pragma once

#include "platform/ui/UICollectionReusableView.h"

// A cell of a collection view: its content goes into contentView(), which fills it; selection and highlight are set
// by the collection view.
class UICollectionViewCell : public UICollectionReusableView {
public:
    static std::shared_ptr<UICollectionViewCell> make(CGRect frame = CGRectZero);

    UIView& contentView() const { return *m_contentView; }
    bool isSelected() const { return m_isSelected; }
    virtual void setSelected(bool selected) { m_isSelected = selected; }
    bool isHighlighted() const { return m_isHighlighted; }
    virtual void setHighlighted(bool highlighted) { m_isHighlighted = highlighted; }
    // Shown behind the content while selected, when set.
    std::shared_ptr<UIView> selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(const std::shared_ptr<UIView>&);

    void prepareForReuse() override;

protected:
    explicit UICollectionViewCell(CGRect frame)
        : UICollectionReusableView(frame)
    {
    }
    void didMake() override;

private:
    std::shared_ptr<UIView> m_contentView;
    std::shared_ptr<UIView> m_selectedBackgroundView;
    bool m_isSelected { false };
    bool m_isHighlighted { false };
};
