#pragma once

#include "platform/ui/UIView.h"

#include <memory>
#include <optional>
#include <string>

enum class UITableViewCellStyle {
    // An image and one line of text.
    Default,
    // Text on the left, detail on the right.
    Value1,
    // Detail on the left, text after it.
    Value2,
    // Text with the detail under it.
    Subtitle,
};

enum class UITableViewCellAccessoryType {
    None,
    DisclosureIndicator,
    DetailDisclosureButton,
    Checkmark,
    DetailButton,
};

enum class UITableViewCellSelectionStyle {
    None,
    Blue,
    Gray,
    Default,
};

// A row of a table view: content in contentView(), the standard image, text and detail made on first use, and an
// accessory at the right edge (accessoryView() when set, else a mark of the accessory type). While selected or
// highlighted it shows its selected background, unless the selection style is None.
class UITableViewCell : public UIView {
public:
    static std::shared_ptr<UITableViewCell> make(
        UITableViewCellStyle = UITableViewCellStyle::Default, std::string reuseIdentifier = {});

    UITableViewCellStyle style() const { return m_style; }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    UIView& contentView() const { return *m_contentView; }
    UILabel& textLabel();
    // Null for the default style, which has no detail.
    UILabel* detailTextLabel();
    UIImageView& imageView();

    UITableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(UITableViewCellAccessoryType);
    std::shared_ptr<UIView> accessoryView() const { return m_accessoryView; }
    void setAccessoryView(const std::shared_ptr<UIView>&);
    UITableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(UITableViewCellSelectionStyle style) { m_selectionStyle = style; }
    // A plain grey view unless replaced.
    std::shared_ptr<UIView> selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(const std::shared_ptr<UIView>&);

    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected) { setSelected(selected, false); }
    // Animated: the selected background fades in 0.3 s.
    virtual void setSelected(bool, bool animated);
    bool isHighlighted() const { return m_isHighlighted; }
    virtual void setHighlighted(bool, bool animated);

    // Just before the table view hands the cell out again; clears selection and highlight.
    virtual void prepareForReuse();

    void layoutSubviews() override;

protected:
    UITableViewCell(UITableViewCellStyle, std::string reuseIdentifier);
    void didMake() override;

private:
    friend class UITableView;
    void showSelection(bool animated);
    // Set by the table for each row it shows; none hides the line.
    void setSeparatorColor(std::optional<UIColor>);

    UITableViewCellStyle m_style;
    std::string m_reuseIdentifier;
    std::shared_ptr<UIView> m_contentView;
    std::shared_ptr<UILabel> m_textLabel;
    std::shared_ptr<UILabel> m_detailTextLabel;
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UIView> m_accessoryView;
    // The mark drawn for the accessory type when there is no accessory view.
    std::shared_ptr<UILabel> m_accessoryMark;
    std::shared_ptr<UIView> m_selectedBackgroundView;
    std::shared_ptr<UIView> m_separatorView;
    UITableViewCellAccessoryType m_accessoryType { UITableViewCellAccessoryType::None };
    UITableViewCellSelectionStyle m_selectionStyle { UITableViewCellSelectionStyle::Default };
    bool m_isSelected { false };
    bool m_isHighlighted { false };
};
