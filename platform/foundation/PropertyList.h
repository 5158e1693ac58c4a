#pragma once

#include "platform/foundation/NSData.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// One value of a property list: what the settings store, Info.plist and Config.plist hold.
class PropertyListValue {
public:
    using Array = std::vector<PropertyListValue>;
    using Dictionary = std::map<std::string, PropertyListValue>;
    using Storage = std::variant<bool, int64_t, double, std::string, NSData, Array, Dictionary>;

    PropertyListValue()
        : m_storage(false)
    {
    }
    PropertyListValue(bool value)
        : m_storage(value)
    {
    }
    PropertyListValue(int value)
        : m_storage(static_cast<int64_t>(value))
    {
    }
    PropertyListValue(int64_t value)
        : m_storage(value)
    {
    }
    PropertyListValue(double value)
        : m_storage(value)
    {
    }
    PropertyListValue(const char* value)
        : m_storage(std::string(value))
    {
    }
    PropertyListValue(std::string value)
        : m_storage(std::move(value))
    {
    }
    PropertyListValue(NSData value)
        : m_storage(std::move(value))
    {
    }
    PropertyListValue(Array value)
        : m_storage(std::move(value))
    {
    }
    PropertyListValue(Dictionary value)
        : m_storage(std::move(value))
    {
    }

    const Storage& storage() const { return m_storage; }
    template <class T> bool is() const { return std::holds_alternative<T>(m_storage); }
    template <class T> const T* get() const { return std::get_if<T>(&m_storage); }

    // The platform's loose conversions: a number or a "YES"/"true"/"1" string reads as a
    // boolean, a boolean or a numeric string reads as an integer.
    bool boolValue() const;
    int64_t integerValue() const;
    double doubleValue() const;

    friend bool operator==(const PropertyListValue&, const PropertyListValue&);

private:
    Storage m_storage;
};

using PropertyListDictionary = PropertyListValue::Dictionary;
using PropertyListArray = PropertyListValue::Array;

// Reading and writing the file formats. Reading takes binary (our own bounded reader) and
// XML (libplist, once its tags are within PropertyListLimits); anything beyond those limits
// reads as nullopt. Writing is libplist's: a string holding NUL or bytes that are not UTF-8
// is written as data, a dictionary key of that kind is left out, each with a log line.
class PropertyListSerialization {
public:
    static std::optional<PropertyListValue> propertyListWithData(const NSData&);
    static NSData binaryDataWithPropertyList(const PropertyListValue&);
    static NSData xmlDataWithPropertyList(const PropertyListValue&);
};
