#pragma once

#include <glib-object.h>

#include <utility>

// Owns one reference to a GObject, so that objects handed across callbacks and deferred reports are let go once.
template <typename T> class GObjectRef {
public:
    GObjectRef() = default;
    // Takes a new reference to the object.
    explicit GObjectRef(T* object)
        : m_object(object)
    {
        if (m_object)
            g_object_ref(m_object);
    }
    // Takes over a reference the caller already owns.
    static GObjectRef adopt(T* object)
    {
        GObjectRef ref;
        ref.m_object = object;
        return ref;
    }
    GObjectRef(const GObjectRef& other)
        : GObjectRef(other.m_object)
    {
    }
    GObjectRef(GObjectRef&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    GObjectRef& operator=(GObjectRef other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~GObjectRef()
    {
        if (m_object)
            g_object_unref(m_object);
    }

    T* get() const { return m_object; }
    explicit operator bool() const { return m_object; }

private:
    T* m_object { nullptr };
};
