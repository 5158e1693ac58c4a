#include "app/MarginLessNavigationBar.h"

#include "app/App.h"

std::shared_ptr<MarginLessNavigationBar> MarginLessNavigationBar::make(CGRect frame)
{
    return finishMaking(new MarginLessNavigationBar(frame));
}

void MarginLessNavigationBar::layoutSubviews()
{
    UINavigationBar::layoutSubviews();
    if (!App::ios11())
        return;
    setLayoutMargins(UIEdgeInsetsZero);
    for (auto& subview : subviews()) {
        if (subview->className().find("ContentView") != std::string::npos)
            subview->setLayoutMargins(UIEdgeInsetsZero);
    }
}
