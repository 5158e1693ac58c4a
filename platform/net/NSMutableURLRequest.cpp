#include "platform/net/NSMutableURLRequest.h"

void NSMutableURLRequest::setValueForHTTPHeaderField(std::optional<std::string> value, const std::string& field)
{
    m_headerFields.erase(field);
    if (value)
        m_headerFields.emplace(field, std::move(*value));
}

void NSMutableURLRequest::addValueForHTTPHeaderField(const std::string& value, const std::string& field)
{
    auto [it, isNew] = m_headerFields.emplace(field, value);
    if (!isNew)
        it->second += ", " + value;
}
