#pragma once

#include "platform/ui/UIView.h"

#include <memory>

// The header or footer a table view makes for a section title: a label inset by the standard margin.
class UITableViewHeaderFooterView : public UIView {
public:
    static std::shared_ptr<UITableViewHeaderFooterView> make(CGRect frame = CGRectZero);

    UILabel& textLabel() const { return *m_textLabel; }

    void layoutSubviews() override;

protected:
    explicit UITableViewHeaderFooterView(CGRect frame)
        : UIView(frame)
    {
    }
    void didMake() override;

private:
    std::shared_ptr<UILabel> m_textLabel;
};
