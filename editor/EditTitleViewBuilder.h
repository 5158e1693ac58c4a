#pragma once

#include "editor/EditTitleViewBuilderController.h"
#include "editor/KWCropViewDelegate.h"
#include "platform/graphics/CGSize.h"

#include <cstdint>
#include <memory>
#include <string>

class NSLayoutConstraint;
class UILabel;
class UIView;

// The editor's two-line title: the picture's pixel size and file size above, the screen title or the size of the
// picture as cropped below, following a crop drag live. Display states: 0 sizes and title, 1 the title alone (no
// asset yet), 2 both sizes with the final size in the title's place, 3 the final size hidden after a page change.
// Main thread only.
class EditTitleViewBuilder : public KWCropViewDelegate {
public:
    static constexpr double viewWidth = 120;

    static std::shared_ptr<EditTitleViewBuilder> make(const std::shared_ptr<EditTitleViewBuilderController>&);

    // Texts and state from the controller; animated when the state changes after the editor has appeared.
    void update();
    // State 2, animated over 0.2 s: cropping starts.
    void updateForcingBothSizes();
    // State 3 at once, the final size hidden: the user paged to another picture.
    void updateOriginalSizeAndHideFinalSize();
    // "W x H" of the size, each truncated to a whole number.
    static std::string stringWithSize(CGSize);
    // Between the two lines: 2 in portrait and on a tablet, -1 on a phone in landscape.
    double gap() const;

    void previewSizeChanged(KWCropView&, CGSize) override;

    // Weak; may be null.
    std::shared_ptr<EditTitleViewBuilderController> controller() const { return m_controller.lock(); }
    const std::shared_ptr<UIView>& view() const { return m_view; }
    const std::shared_ptr<UILabel>& originalSizeLabel() const { return m_originalSizeLabel; }
    const std::shared_ptr<UILabel>& filesizeLabel() const { return m_filesizeLabel; }
    const std::shared_ptr<UILabel>& finalSizeLabel() const { return m_finalSizeLabel; }
    const std::shared_ptr<UILabel>& contentTypeLabel() const { return m_contentTypeLabel; }
    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<NSLayoutConstraint>& titleLabelToOriginalSizeLabelConstraint() const
    {
        return m_titleLabelToOriginalSizeLabelConstraint;
    }
    int64_t state() const { return m_state; }
    double animationDuration() const { return m_animationDuration; }

protected:
    explicit EditTitleViewBuilder(const std::shared_ptr<EditTitleViewBuilderController>&);

private:
    void buildView();
    void refreshTexts();
    void toState(int64_t);
    void showOnlyTitleLabel(bool animated);
    void showTitleLabel(bool animated);
    void showBothSizes(bool animated);
    void setTitleLabelProperties();
    void showOrHideFilesize();
    CGSize assetDimensions() const;
    CGSize finalImageSize() const;

    std::weak_ptr<EditTitleViewBuilderController> m_controller;
    std::shared_ptr<UIView> m_view;
    std::shared_ptr<UILabel> m_originalSizeLabel;
    std::shared_ptr<UILabel> m_filesizeLabel;
    std::shared_ptr<UILabel> m_finalSizeLabel;
    std::shared_ptr<UILabel> m_contentTypeLabel;
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<NSLayoutConstraint> m_titleLabelToOriginalSizeLabelConstraint;
    int64_t m_state { 0 };
    double m_animationDuration { 0.4 };
};
