#include "search/ImageEditing.h"

#include "app/App.h"
#include "imaging/ImageHelper.h"
#include "platform/foundation/NSRunLoop.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

struct Engine {
    const char* tag;
    const char* settingKey;
};

constexpr Engine engines[] = {
    { kSearcherGoogleTag, kZTGoogleEnabled },
    { kSearcherBingTag, kZTBingEnabled },
    { kSearcherYandexTag, kZTYandexEnabled },
    { kSearcherTineyeTag, kZTTineyeEnabled },
};

}

std::shared_ptr<ImageEditing> ImageEditing::make() { return std::shared_ptr<ImageEditing>(new ImageEditing); }

int64_t ImageEditing::maximumSideSize()
{
    auto setting = static_cast<int32_t>(App::userDefaults()->integerForKey("ShrinkImageMaximumSideSize"));
    return std::abs(static_cast<int64_t>(setting));
}

std::shared_ptr<UIImage> ImageEditing::uploadImageForImage(const std::shared_ptr<UIImage>& image, int64_t maximumSide)
{
    return ImageHelper::resizeImage(image, maximumSide);
}

std::optional<NSData> ImageEditing::imageData()
{
    std::lock_guard guard(m_imageDataLock);
    if (!m_imageData) {
        auto upload = uploadImageForImage(finalImage(), maximumSideSize());
        if (upload)
            m_imageData = UIImageJPEGRepresentation(*upload, uploadCompressionQuality);
    }
    return m_imageData;
}

void ImageEditing::setImageData(std::optional<NSData> data)
{
    std::lock_guard guard(m_imageDataLock);
    m_imageData = std::move(data);
}

void ImageEditing::searchWithDelegate(const std::shared_ptr<SearcherDelegate>& delegate)
{
    m_searcherDelegate = delegate;
    auto self = shared_from_this();
    if (App::isExtension()) {
        m_searchers.push_back(Searcher::searcherWithEditing(self, self));
    } else {
        for (const Engine& engine : engines) {
            if (!App::on(engine.settingKey))
                continue;
            auto searcher = Searcher::searcherWithEditing(self, self);
            searcher->setTag(engine.tag);
            m_searchers.push_back(std::move(searcher));
        }
    }
    // The JPEG on an operation queue of its own, then every upload from the main operation queue:
    // the encoding never holds up the screen, and all uploads start in the same turn of the loop.
    App::runInBackground([self] {
        bool hasUpload = self->imageData().has_value();
        App::runInMainQueue([self, hasUpload] { self->startSearchers(hasUpload); });
    });
}

void ImageEditing::startSearchers(bool hasUpload)
{
    ASSERT_MAIN_THREAD();
    if (m_searchers.empty())
        return;
    if (!hasUpload) {
        if (m_searchers.front()->isCancelled())
            return;
        // Nothing goes out: an empty or missing upload would only earn an engine's error page.
        searcherDidFailWithError(
            m_searchers.front(), App::errorWithMessage("The picture could not be prepared for the search."));
        return;
    }
    // A copy: a delegate told of an early outcome may change the list.
    auto searchers = m_searchers;
    for (const auto& searcher : searchers)
        searcher->search();
}

bool ImageEditing::isLead(const std::shared_ptr<Searcher>& searcher) const
{
    return !m_searchers.empty() && m_searchers.front() == searcher;
}

void ImageEditing::searcherDidFinish(const std::shared_ptr<Searcher>& searcher)
{
    if (!isLead(searcher))
        return;
    if (auto delegate = searcherDelegate())
        delegate->searcherDidFinish(searcher);
}

void ImageEditing::searcherDidFailWithError(const std::shared_ptr<Searcher>& searcher, const NSError& error)
{
    if (isLead(searcher)) {
        if (auto delegate = searcherDelegate())
            delegate->searcherDidFailWithError(searcher, error);
        return;
    }
    std::string engine = searcher->tag();
    if (!engine.empty())
        engine[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(engine[0])));
    NSError collected { "", 0, {} };
    collected.userInfo[NSLocalizedDescriptionKey] = error.localizedDescription();
    collected.userInfo[NSLocalizedFailureReasonErrorKey] = engine + " error";
    m_errors.push_back(std::move(collected));
}
