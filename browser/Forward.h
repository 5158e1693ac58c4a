#pragma once

class Downloader;
class DownloaderDelegate;
class ImageDownload;
class ImageDownloader;
class ImageDownloaderDelegate;
