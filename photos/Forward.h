#pragma once

class ImageDownloadList;
class VDAsset;
class VDAssetSiblings;
class VDFileAsset;
class VDImageAsset;
struct FileAsset;
