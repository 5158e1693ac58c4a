#include "platform/ui/UITableViewController.h"

#include "platform/ui/UIScreen.h"

std::shared_ptr<UITableViewController> UITableViewController::make(UITableViewStyle style)
{
    return std::shared_ptr<UITableViewController>(new UITableViewController(style));
}

std::shared_ptr<UITableView> UITableViewController::tableView()
{
    return std::dynamic_pointer_cast<UITableView>(view());
}

void UITableViewController::loadView()
{
    auto table = UITableView::make(UIScreen::mainScreen()->bounds(), m_style);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto self = std::static_pointer_cast<UITableViewController>(UIViewController::shared_from_this());
    table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    setView(table);
}

void UITableViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    if (!m_clearsSelectionOnViewWillAppear)
        return;
    auto table = std::dynamic_pointer_cast<UITableView>(viewIfLoaded());
    if (!table)
        return;
    for (auto& path : table->indexPathsForSelectedRows())
        table->deselectRowAtIndexPath(path, animated);
}
