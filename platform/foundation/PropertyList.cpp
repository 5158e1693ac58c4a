#include "platform/foundation/PropertyList.h"

#include "platform/foundation/BinaryPropertyListReader.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/PropertyListLimits.h"
#include "platform/foundation/XMLPropertyListChecker.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <plist/plist.h>

bool operator==(const PropertyListValue& a, const PropertyListValue& b) { return a.m_storage == b.m_storage; }

static int64_t leadingInteger(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

bool PropertyListValue::boolValue() const
{
    if (auto value = get<bool>())
        return *value;
    if (auto value = get<int64_t>())
        return *value != 0;
    if (auto value = get<double>())
        return *value != 0.0;
    if (auto text = get<std::string>()) {
        size_t i = 0;
        while (i < text->size() && std::isspace(static_cast<unsigned char>((*text)[i])))
            ++i;
        if (i < text->size() && ((*text)[i] == '+' || (*text)[i] == '-'))
            ++i;
        while (i < text->size() && (*text)[i] == '0')
            ++i;
        if (i == text->size())
            return false;
        char c = (*text)[i];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return false;
}

int64_t PropertyListValue::integerValue() const
{
    if (auto value = get<int64_t>())
        return *value;
    if (auto value = get<bool>())
        return *value ? 1 : 0;
    if (auto value = get<double>()) {
        if (!std::isfinite(*value))
            return 0;
        if (*value >= 9.2e18 || *value <= -9.2e18)
            return *value > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(*value);
    }
    if (auto text = get<std::string>())
        return leadingInteger(*text);
    return 0;
}

double PropertyListValue::doubleValue() const
{
    if (auto value = get<double>())
        return *value;
    if (auto value = get<int64_t>())
        return static_cast<double>(*value);
    if (auto value = get<bool>())
        return *value ? 1.0 : 0.0;
    if (auto text = get<std::string>())
        return std::strtod(text->c_str(), nullptr);
    return 0.0;
}

static std::optional<PropertyListValue> fromNode(plist_t node, int depth)
{
    if (!node || depth > PropertyListLimits::maximumDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return PropertyListValue(value != 0);
    }
    case PLIST_UINT: {
        // libplist of this age keeps every integer as 64 unsigned bits; negative numbers
        // are stored in two's complement, so the cast gives them back.
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return PropertyListValue(static_cast<int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return PropertyListValue(value);
    }
    case PLIST_STRING: {
        // By length: the copying getter asserts that the string holds no NUL.
        uint64_t length = 0;
        const char* value = plist_get_string_ptr(node, &length);
        return PropertyListValue(value ? std::string(value, static_cast<size_t>(length)) : std::string());
    }
    case PLIST_DATA: {
        char* value = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &value, &length);
        PropertyListValue result(NSData(value, static_cast<size_t>(length)));
        free(value);
        return result;
    }
    case PLIST_DATE: {
        int32_t seconds = 0, microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        return PropertyListValue(static_cast<double>(seconds) + microseconds / 1e6);
    }
    case PLIST_ARRAY: {
        PropertyListArray array;
        uint32_t count = plist_array_get_size(node);
        for (uint32_t i = 0; i < count; ++i) {
            auto item = fromNode(plist_array_get_item(node, i), depth + 1);
            if (!item)
                return std::nullopt;
            array.push_back(std::move(*item));
        }
        return PropertyListValue(std::move(array));
    }
    case PLIST_DICT: {
        PropertyListDictionary dictionary;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        bool failed = false;
        while (iterator) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, &key, &item);
            if (!key)
                break;
            auto value = fromNode(item, depth + 1);
            if (value)
                dictionary.insert_or_assign(key, std::move(*value));
            else
                failed = true;
            free(key);
            if (failed)
                break;
        }
        free(iterator);
        if (failed)
            return std::nullopt;
        return PropertyListValue(std::move(dictionary));
    }
    default:
        return std::nullopt;
    }
}

// libplist's writers take strings up to their first NUL and turn bytes that are not UTF-8
// into text no reader takes back; such a string or key must not reach them.
static bool isWritableText(const std::string& text)
{
    return text.find('\0') == std::string::npos && isValidUTF8(text);
}

// For a log line: printable ASCII as it is, every other byte as \xNN, and not too long.
static std::string printable(const std::string& text)
{
    constexpr size_t shownBytes = 64;
    std::string shown;
    for (size_t i = 0; i < text.size() && i < shownBytes; ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            shown += static_cast<char>(byte);
        } else {
            static constexpr char digits[] = "0123456789abcdef";
            shown += "\\x";
            shown += digits[byte >> 4];
            shown += digits[byte & 0x0F];
        }
    }
    if (text.size() > shownBytes)
        shown += "...";
    return shown;
}

static plist_t toNode(const PropertyListValue& value)
{
    struct Visitor {
        plist_t operator()(bool v) const { return plist_new_bool(v); }
        plist_t operator()(int64_t v) const { return plist_new_uint(static_cast<uint64_t>(v)); }
        plist_t operator()(double v) const { return plist_new_real(v); }
        plist_t operator()(const std::string& v) const
        {
            if (isWritableText(v))
                return plist_new_string(v.c_str());
            // Its bytes are kept, as data, rather than written in a form the next read refuses.
            NSLog("A property-list string holding NUL or bytes that are not UTF-8 is saved as data: \"%s\"",
                printable(v).c_str());
            return plist_new_data(v.data(), v.size());
        }
        plist_t operator()(const NSData& v) const
        {
            return plist_new_data(reinterpret_cast<const char*>(v.bytes()), v.length());
        }
        plist_t operator()(const PropertyListArray& v) const
        {
            plist_t array = plist_new_array();
            for (auto& item : v)
                plist_array_append_item(array, toNode(item));
            return array;
        }
        plist_t operator()(const PropertyListDictionary& v) const
        {
            plist_t dictionary = plist_new_dict();
            for (auto& [key, item] : v) {
                if (!isWritableText(key)) {
                    NSLog("A property-list key holding NUL or bytes that are not UTF-8 is left out: \"%s\"",
                        printable(key).c_str());
                    continue;
                }
                plist_dict_set_item(dictionary, key.c_str(), toNode(item));
            }
            return dictionary;
        }
    };
    return std::visit(Visitor {}, value.storage());
}

std::optional<PropertyListValue> PropertyListSerialization::propertyListWithData(const NSData& data)
{
    if (data.length() < 8 || data.length() > PropertyListLimits::maximumBytes)
        return std::nullopt;
    if (BinaryPropertyListReader::hasBinaryHeader(data.span()))
        return BinaryPropertyListReader::read(data.span());
    if (!XMLPropertyListChecker::isWithinLimits(data.stringView()))
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_xml(reinterpret_cast<const char*>(data.bytes()), static_cast<uint32_t>(data.length()), &root);
    if (!root)
        return std::nullopt;
    auto value = fromNode(root, 0);
    plist_free(root);
    return value;
}

template <class Serialize, class Free>
static NSData serialize(const PropertyListValue& value, Serialize serializeNode, Free freeBytes)
{
    plist_t root = toNode(value);
    char* bytes = nullptr;
    uint32_t length = 0;
    serializeNode(root, &bytes, &length);
    NSData data(bytes, length);
    freeBytes(bytes);
    plist_free(root);
    return data;
}

NSData PropertyListSerialization::binaryDataWithPropertyList(const PropertyListValue& value)
{
    return serialize(value, plist_to_bin, plist_to_bin_free);
}

NSData PropertyListSerialization::xmlDataWithPropertyList(const PropertyListValue& value)
{
    return serialize(value, plist_to_xml, plist_to_xml_free);
}
