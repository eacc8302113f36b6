#include "model/core/Xml.h"

#include "model/core/Numbers.h"

#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The attribute's text, or null when the element has no such attribute.
const char* AttributeValue(const pugi::xml_node& element, const char* name)
{
    if (!element || !name)
        return nullptr;
    const pugi::xml_attribute attribute = element.attribute(name);
    return attribute ? attribute.value() : nullptr;
}

constexpr unsigned kSaveFlags = pugi::format_raw | pugi::format_no_declaration;

} // namespace

bool GetAttributeText(const pugi::xml_node& element, const char* name, std::string& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = text;
    return true;
}

bool GetAttributeText(const pugi::xml_node& element, const std::string& name, std::string& value)
{
    return GetAttributeText(element, name.c_str(), value);
}

bool GetAttributeString(const pugi::xml_node& element, const char* name, std::string& value)
{
    value.clear();
    return GetAttributeText(element, name, value);
}

bool GetAttributeBool(const pugi::xml_node& element, const char* name, bool& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = CStrToL(text) != 0;
    return true;
}

bool GetAttributeInt(const pugi::xml_node& element, const char* name, int& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = static_cast<int>(static_cast<int32_t>(CStrToL(text)));
    return true;
}

bool GetAttributeInt32(const pugi::xml_node& element, const char* name, int32_t& value)
{
    return GetAttributeInt(element, name, value);
}

bool GetAttributeLong(const pugi::xml_node& element, const char* name, int32_t& value)
{
    return GetAttributeInt(element, name, value);
}

bool GetAttributeUInt(const pugi::xml_node& element, const char* name, uint32_t& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = static_cast<uint32_t>(static_cast<int32_t>(CStrToL(text)));
    return true;
}

bool GetAttributeDWord(const pugi::xml_node& element, const char* name, uint32_t& value)
{
    return GetAttributeUInt(element, name, value);
}

bool GetAttributeColor(const pugi::xml_node& element, const char* name, uint32_t& value)
{
    return GetAttributeUInt(element, name, value);
}

bool GetAttributeULong(const pugi::xml_node& element, const char* name, uint32_t& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = static_cast<uint32_t>(CStrToUL(text));
    return true;
}

bool GetAttributeShort(const pugi::xml_node& element, const char* name, int16_t& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = static_cast<int16_t>(CStrToL(text));
    return true;
}

bool GetAttributeDouble(const pugi::xml_node& element, const char* name, double& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = CStrToD(text);
    return true;
}

bool GetAttributeDate(const pugi::xml_node& element, const char* name, SystemTime& value)
{
    const char* text = AttributeValue(element, name);
    if (!text || !*text)
        return false;
    int year = 0, month = 0, day = 0;
    if (std::sscanf(text, "%04d%02d%02d", &year, &month, &day) != 3)
        return false;
    if (year < 1 || year > 0xFFFF || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    value.year = static_cast<uint16_t>(year);
    value.month = static_cast<uint16_t>(month);
    value.day = static_cast<uint16_t>(day);
    return true;
}

void SetAttributeText(pugi::xml_node& element, const char* name, std::string_view value)
{
    pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        attribute = element.append_attribute(name);
    attribute.set_value(std::string(value).c_str());
}

void SetAttributeInt(pugi::xml_node& element, const char* name, long long value)
{
    SetAttributeText(element, name, StrFormat("%lld", value));
}

void SetAttributeDoubleG6(pugi::xml_node& element, const char* name, double value)
{
    SetAttributeText(element, name, FormatDoubleG6(value));
}

void SetAttributeDoubleExact(pugi::xml_node& element, const char* name, double value)
{
    SetAttributeText(element, name, FormatDoubleExact(value));
}

std::string MakeNumberedName(const char* prefix, long long number)
{
    return StrFormat("%s%lld", prefix, number);
}

bool ParseNumberedName(std::string_view name, std::string_view prefix, long long& number)
{
    if (name.size() < prefix.size() || name.substr(0, prefix.size()) != prefix)
        return false;
    const std::string rest(name.substr(prefix.size()));
    number = CStrToL(rest.c_str());
    return true;
}

bool LoadXmlFile(const std::string& path, pugi::xml_document& document)
{
    document.reset();
    const pugi::xml_parse_result result = document.load_file(path.c_str());
    if (!result) {
        document.reset();
        return false;
    }
    return true;
}

bool LoadXmlText(std::string_view text, pugi::xml_document& document)
{
    document.reset();
    const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
    if (!result) {
        document.reset();
        return false;
    }
    return true;
}

pugi::xml_node DocumentElement(const pugi::xml_document& document)
{
    return document.document_element();
}

std::string XmlToString(const pugi::xml_document& document)
{
    std::ostringstream out;
    document.save(out, "", kSaveFlags, pugi::encoding_utf8);
    return out.str();
}

bool SaveXmlFile(const pugi::xml_document& document, const std::string& path)
{
    const std::string text = XmlToString(document);
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        written += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
