#pragma once

#include "platform/foundation/NSURL.h"

#include <optional>
#include <string_view>

// Reads a photo-sharing post page (UTF-8 HTML) for its picture. Any thread.
class InstagramPostPage {
public:
    InstagramPostPage() = delete;

    // The "og:image" meta tag marks a post page; its own content is not used.
    static bool hasOpenGraphImage(std::string_view html);
    // The first picture of the page's JSON-LD block ("image"[0]."url" of its top-level object),
    // when that is an http or https URL. nullopt for a missing block, JSON of any other shape, or
    // a URL of another scheme: a page must not send the downloader to a file or a custom scheme.
    static std::optional<NSURL> imageURL(std::string_view html);
};
