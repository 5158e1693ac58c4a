#include "app/RateViewController.h"

#include "app/App.h"
#include "app/PopupHelper.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"

namespace {

std::shared_ptr<UIButton> makeButton(const std::string& title, CGRect frame, bool isFilled)
{
    auto button = UIButton::make(frame);
    button->setTitle(title, UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(16));
    button->layer().setCornerRadius(8);
    if (isFilled) {
        button->setBackgroundColor(App::tintColor());
        button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    } else {
        button->setTitleColor(App::tintColor(), UIControlStateNormal);
    }
    return button;
}

}

std::shared_ptr<RateViewController> RateViewController::make(const std::shared_ptr<void>& target)
{
    return std::shared_ptr<RateViewController>(new RateViewController(target));
}

// The interface: one card-sized container (the popup takes its height) holding the stars, a line of text and the
// two buttons.
void RateViewController::loadView()
{
    auto view = UIView::make(UIScreen::mainScreen()->bounds());
    // As wide as the popup, which is as wide as the screen.
    CGSize area { view->bounds().size.width, RateViewController::cardSize.height };
    auto card = UIView::make(CGRect { { 0, PopupHelper::contentTop }, area });
    card->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    view->addSubview(card);

    auto icon = UIImageView::makeWithImage(UIImage::imageNamed("stars5small2.png"));
    icon->setFrame(CGRect { { 0, 12 }, { area.width, 32 } });
    icon->setContentMode(UIViewContentMode::Center);
    icon->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    card->addSubview(icon);

    auto text = UILabel::make(CGRect { { 16, 52 }, { area.width - 32, 40 } });
    text->setText("Enjoying Zorvanta? A rating helps a lot.");
    text->setFont(UIFont::systemFontOfSize(14));
    text->setTextColor(UIColor::colorWithWhite(0.5));
    text->setTextAlignment(NSTextAlignment::Center);
    text->setNumberOfLines(0);
    text->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    card->addSubview(text);

    auto rate = makeButton("Rate 5 stars", CGRect { { 16, 100 }, { area.width - 32, 40 } }, true);
    rate->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    card->addSubview(rate);
    auto support = makeButton("Write to support", CGRect { { 16, 148 }, { area.width - 32, 36 } }, false);
    support->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    card->addSubview(support);

    m_icon = icon;
    m_rateButton = rate;
    m_supportButton = support;
    setView(view);
}

void RateViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    setTitle("Zorvanta 5 stars!");
    view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    std::weak_ptr<void> target = m_target;
    auto connect = [target](UIButton& button, Selector selector) {
        button.addTarget(
            [target, selector](UIControl&, UIEvent*) {
                if (selector && target.lock())
                    selector();
            },
            UIControlEventTouchUpInside);
    };
    connect(*rateButton(), m_rateButtonSelector);
    connect(*supportButton(), m_supportButtonSelector);
}
