/*
 * Converts between the XML file and a plain vector of addresses, and reduces edited texts to
 * distinct valid ones. Reading drops invalid addresses but keeps duplicates, while writing checks
 * nothing and stores what it is given.
 */
#include "app/timesync/TimeServerList.h"

#include "model/core/Formatting.h"
#include "model/core/Paths.h"
#include "model/core/Xml.h"

#include <algorithm>
#include <strings.h>

std::vector<std::string> ReadTimeServers(const std::string& path)
{
    std::vector<std::string> servers;
    pugi::xml_document document;
    // Any state but Loaded gives an empty list, so a caller cannot tell a failed load from a file
    // without servers.
    if (LoadXmlStore(path, document, UserDataWritePath(kTimeServersFile)) != XmlStoreState::Loaded)
        return servers;
    for (const pugi::xml_node& child : DocumentElement(document).children()) {
        // The children can include nodes that are not elements, such as text, hence the type test
        // before the name.
        if (child.type() != pugi::node_element || strcasecmp(child.name(), "Server") != 0)
            continue;
        std::string address;
        GetAttributeString(child, "Address", address);
        if (IsValidServerAddress(address))
            servers.push_back(std::move(address));
    }
    return servers;
}

std::vector<std::string> ReadTimeServers() { return ReadTimeServers(UserDataReadPath(kTimeServersFile)); }

bool WriteTimeServers(const std::string& path, const std::vector<std::string>& servers)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("TimeServers");
    for (const std::string& server : servers) {
        pugi::xml_node element = root.append_child("Server");
        SetAttributeText(element, "Address", server);
    }
    return SaveXmlFile(document, path);
}

bool WriteTimeServers(const std::vector<std::string>& servers)
{
    return WriteTimeServers(UserDataWritePath(kTimeServersFile), servers);
}

std::vector<std::string> UniqueServerAddresses(const std::vector<std::string>& texts)
{
    std::vector<std::string> unique;
    // Searching the result so far keeps first-seen order: valid texts A, B, A give A, B. The cost
    // grows with the square of the length, which suits a short list.
    for (const std::string& text : texts)
        if (IsValidServerAddress(text) && std::find(unique.begin(), unique.end(), text) == unique.end())
            unique.push_back(text);
    return unique;
}
