#include "app/App.h"
#include "photos/VDPHAssetManager.h"

#include <mutex>

std::shared_ptr<VDAssetManager> App::assetManager()
{
    static std::once_flag once;
    static std::shared_ptr<VDAssetManager> manager;
    std::call_once(once, [] { manager = VDPHAssetManager::make(); });
    return manager;
}
