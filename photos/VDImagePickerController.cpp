#include "photos/VDImagePickerController.h"

#include "app/App.h"
#include "photos/BarInsets.h"
#include "photos/VDAssetCollection.h"
#include "photos/VDAssetManager.h"
#include "photos/VDAssetsCollectionViewController.h"
#include "photos/VDImagePickerGroupCell.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"

namespace {

// A strings table is a property list "<table>.strings" among the resources; a key it lacks reads as the value
// given, or as the key itself when that is empty.
std::string localizedString(const std::string& key, const std::string& value, const std::string& table)
{
    std::string fallback = value.empty() ? key : value;
    auto path = NSBundle::mainBundle()->pathForResource(table, "strings");
    if (!path)
        return fallback;
    auto data = NSData::contentsOfFile(*path);
    auto list = data ? PropertyListSerialization::propertyListWithData(*data) : std::nullopt;
    auto* entries = list ? list->get<PropertyListDictionary>() : nullptr;
    if (!entries)
        return fallback;
    auto entry = entries->find(key);
    auto* text = entry != entries->end() ? entry->second.get<std::string>() : nullptr;
    return text ? *text : fallback;
}

}

std::shared_ptr<VDImagePickerController> VDImagePickerController::make(UITableViewStyle)
{
    std::shared_ptr<VDImagePickerController> controller(new VDImagePickerController);
    controller->initWithStyle();
    return controller;
}

VDImagePickerController::VDImagePickerController()
    : UITableViewController(UITableViewStyle::Plain)
{
}

void VDImagePickerController::initWithStyle()
{
    auto table = tableView();
    // A zero-sized footer: no empty rows below the last album.
    table->setTableFooterView(UIView::make(CGRectZero));
    table->registerCellClass(
        [](const std::string& identifier) {
            return VDImagePickerGroupCell::make(UITableViewCellStyle::Default, identifier);
        },
        groupCellIdentifier);
    std::weak_ptr<VDImagePickerController> weakSelf = sharedAs<VDImagePickerController>();
    NSNotificationCenter::defaultCenter().addObserver(
        this, kVDAssetCollectionChangedNotification, nullptr, [weakSelf](const NSNotification& notification) {
            if (auto self = weakSelf.lock())
                self->changed(notification);
        });
}

VDImagePickerController::~VDImagePickerController() { NSNotificationCenter::defaultCenter().removeObserver(this); }

std::vector<std::shared_ptr<VDAssetCollection>> VDImagePickerController::assetCollections() const
{
    std::lock_guard lock(m_lock);
    return m_assetCollections;
}

void VDImagePickerController::setAssetCollections(std::vector<std::shared_ptr<VDAssetCollection>> collections)
{
    {
        std::lock_guard lock(m_lock);
        m_assetCollections = std::move(collections);
    }
    if (NSRunLoop::isMainThread())
        showAssetCollections(false);
}

void VDImagePickerController::showAssetCollections(bool animated)
{
    m_rows = assetCollections();
    auto table = std::dynamic_pointer_cast<UITableView>(viewIfLoaded());
    if (!table)
        return;
    if (animated && table->window())
        table->reloadSections({ 0 }, UITableViewRowAnimation::Fade);
    else
        table->reloadData();
}

void VDImagePickerController::loadAssetCollections(std::function<void()> completion)
{
    if (!m_assetManager) {
        if (completion)
            completion();
        return;
    }
    std::weak_ptr<VDImagePickerController> weakSelf = sharedAs<VDImagePickerController>();
    m_assetManager->loadAssetCollectionsWithCompletion(
        [weakSelf, completion = std::move(completion)](std::vector<std::shared_ptr<VDAssetCollection>> collections) {
            if (auto self = weakSelf.lock()) {
                {
                    std::lock_guard lock(self->m_lock);
                    self->m_assetCollections = std::move(collections);
                }
                // The block keeps the list, so that its last reference never goes on this thread.
                App::runInMainQueue([self = std::move(self)] { self->showAssetCollections(true); });
            }
            if (completion)
                completion();
        });
}

void VDImagePickerController::changed(const NSNotification& notification)
{
    auto entry = notification.userInfo.find("assetCollection");
    if (entry == notification.userInfo.end())
        return;
    auto* changedCollection = std::any_cast<std::shared_ptr<VDAssetCollection>>(&entry->second);
    if (!changedCollection || !*changedCollection)
        return;
    // Only the identity travels to the main queue, where the rows are read.
    const VDAssetCollection* collection = changedCollection->get();
    std::weak_ptr<VDImagePickerController> weakSelf = sharedAs<VDImagePickerController>();
    App::runInMainQueue([weakSelf, collection] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        auto table = std::dynamic_pointer_cast<UITableView>(self->viewIfLoaded());
        if (!table)
            return;
        for (size_t row = 0; row < self->m_rows.size(); ++row) {
            if (self->m_rows[row].get() != collection)
                continue;
            if (int64_t(row) < table->numberOfRowsInSection(0))
                table->reloadRowsAtIndexPaths({ NSIndexPath::forRow(int64_t(row), 0) }, UITableViewRowAnimation::None);
            return;
        }
    });
}

void VDImagePickerController::viewDidLoad()
{
    UITableViewController::viewDidLoad();
    std::string title = localizedString("title", "", "VDImagePickerController");
    setTitle(title);
    navigationItem()->setBackBarButtonItem(App::backButtonWithTitle(title));
}

void VDImagePickerController::viewDidLayoutSubviews()
{
    UITableViewController::viewDidLayoutSubviews();
    m_barInsets = BarInsets::updateBarInsets(*tableView(), *this, m_barInsets);
}

void VDImagePickerController::viewWillAppear(bool animated) { UITableViewController::viewWillAppear(animated); }

int64_t VDImagePickerController::tableViewNumberOfRowsInSection(UITableView&, int64_t)
{
    return int64_t(m_rows.size());
}

std::shared_ptr<UITableViewCell> VDImagePickerController::tableViewCellForRowAtIndexPath(
    UITableView& table, NSIndexPath path)
{
    auto cell = std::dynamic_pointer_cast<VDImagePickerGroupCell>(
        table.dequeueReusableCellWithIdentifier(groupCellIdentifier, path));
    if (cell && path.row >= 0 && size_t(path.row) < m_rows.size())
        cell->configureWithAssetCollection(m_rows[size_t(path.row)]);
    return cell;
}

std::optional<NSIndexPath> VDImagePickerController::tableViewWillSelectRowAtIndexPath(
    UITableView& table, NSIndexPath path)
{
    // A dimmed row takes no touches; the table hears the tap itself, so it is refused here.
    auto cell = std::dynamic_pointer_cast<VDImagePickerGroupCell>(table.cellForRowAtIndexPath(path));
    if (cell && cell->disabled())
        return std::nullopt;
    return path;
}

void VDImagePickerController::tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath path)
{
    if (path.row < 0 || size_t(path.row) >= m_rows.size())
        return;
    auto grid = VDAssetsCollectionViewController::make();
    grid->setImagePickerController(sharedAs<VDImagePickerController>());
    grid->setAssetCollection(m_rows[size_t(path.row)]);
    grid->setDelegate(collectionDelegate());
    if (auto navigation = navigationController())
        navigation->pushViewController(grid, true);
}
