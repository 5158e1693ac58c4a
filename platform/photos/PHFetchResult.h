#pragma once

#include "platform/photos/Forward.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// An immutable snapshot of what a fetch found, in order. It remembers how to run its fetch again, so that a
// library change can tell what became of it. Any thread.
template <typename T> class PHFetchResult {
public:
    using Objects = std::vector<std::shared_ptr<const T>>;
    // Runs the same fetch over another state of the library.
    using Refetch = std::function<std::shared_ptr<PHFetchResult>(const PhotoLibraryState&)>;

    static std::shared_ptr<PHFetchResult> make(Objects objects, Refetch refetch = nullptr)
    {
        return std::shared_ptr<PHFetchResult>(new PHFetchResult(std::move(objects), std::move(refetch)));
    }

    int64_t count() const { return static_cast<int64_t>(m_objects.size()); }
    // nullptr outside the result.
    std::shared_ptr<const T> objectAtIndex(int64_t index) const
    {
        return index >= 0 && index < count() ? m_objects[size_t(index)] : nullptr;
    }
    std::shared_ptr<const T> firstObject() const { return objectAtIndex(0); }
    std::shared_ptr<const T> lastObject() const { return objectAtIndex(count() - 1); }
    // By identity of the object first, else by local identifier; nullopt when it is not in the result.
    std::optional<int64_t> indexOfObject(const T& object) const
    {
        for (size_t i = 0; i < m_objects.size(); ++i) {
            if (m_objects[i].get() == &object)
                return int64_t(i);
        }
        for (size_t i = 0; i < m_objects.size(); ++i) {
            if (m_objects[i]->localIdentifier() == object.localIdentifier())
                return int64_t(i);
        }
        return std::nullopt;
    }
    const Objects& objects() const { return m_objects; }
    const Refetch& refetch() const { return m_refetch; }

private:
    PHFetchResult(Objects objects, Refetch refetch)
        : m_objects(std::move(objects))
        , m_refetch(std::move(refetch))
    {
    }

    const Objects m_objects;
    const Refetch m_refetch;
};
