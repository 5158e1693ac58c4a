#include "platform/web/ConnectToProxy.h"

#include "platform/foundation/NSLog.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <thread>

namespace {

constexpr uint8_t socksVersion = 5;
constexpr uint8_t noAuthentication = 0;
constexpr uint8_t connectCommand = 1;
constexpr uint8_t addressIPv4 = 1;
constexpr uint8_t addressDomain = 3;
constexpr uint8_t addressIPv6 = 4;
constexpr uint8_t replySucceeded = 0;
constexpr uint8_t replyHostUnreachable = 4;
constexpr uint8_t replyCommandNotSupported = 7;
constexpr uint8_t replyAddressNotSupported = 8;

bool readExactly(int socket, uint8_t* buffer, size_t length)
{
    while (length > 0) {
        ssize_t count = ::recv(socket, buffer, length, 0);
        if (count <= 0)
            return false;
        buffer += count;
        length -= size_t(count);
    }
    return true;
}

bool writeAll(int socket, const uint8_t* buffer, size_t length)
{
    while (length > 0) {
        ssize_t count = ::send(socket, buffer, length, MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        buffer += count;
        length -= size_t(count);
    }
    return true;
}

std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Splits "HOST:PORT:ADDRESS:PORT"; an IPv6 address may stand in brackets.
std::optional<std::array<std::string, 4>> splitRule(const std::string& rule)
{
    std::array<std::string, 4> parts;
    size_t part = 0;
    bool isInBrackets = false;
    for (char c : rule) {
        if (c == '[')
            isInBrackets = true;
        else if (c == ']')
            isInBrackets = false;
        else if (c == ':' && !isInBrackets) {
            if (++part == parts.size())
                return std::nullopt;
        } else
            parts[part] += c;
    }
    if (part != 3)
        return std::nullopt;
    return parts;
}

int connectTo(const std::string& host, uint16_t port)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses) != 0)
        return -1;
    int connected = -1;
    for (addrinfo* address = addresses; address && connected < 0; address = address->ai_next) {
        int candidate = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (candidate < 0)
            continue;
        if (::connect(candidate, address->ai_addr, address->ai_addrlen) == 0)
            connected = candidate;
        else
            ::close(candidate);
    }
    ::freeaddrinfo(addresses);
    return connected;
}

// Carries bytes both ways until one side is done with them.
void relay(int first, int second)
{
    std::array<uint8_t, 16384> buffer;
    pollfd sockets[2] = { { first, POLLIN, 0 }, { second, POLLIN, 0 } };
    for (;;) {
        if (::poll(sockets, 2, -1) < 0)
            return;
        for (int i = 0; i < 2; ++i) {
            if (!(sockets[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t count = ::recv(sockets[i].fd, buffer.data(), buffer.size(), 0);
            if (count <= 0 || !writeAll(sockets[1 - i].fd, buffer.data(), size_t(count)))
                return;
        }
    }
}

}

ConnectToProxy& ConnectToProxy::shared()
{
    // Kept for the process: WebKit's sessions may connect through it until the end.
    static ConnectToProxy* proxy = new ConnectToProxy;
    return *proxy;
}

ConnectToProxy::ConnectToProxy()
{
    m_listeningSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listeningSocket < 0 || ::bind(m_listeningSocket, reinterpret_cast<sockaddr*>(&address), length) != 0
        || ::listen(m_listeningSocket, 64) != 0
        || ::getsockname(m_listeningSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        NSLog("UIWebView: the connect-to proxy cannot listen: %s", std::strerror(errno));
        return;
    }
    m_port = ntohs(address.sin_port);
    std::thread([this] { acceptConnections(); }).detach();
}

std::string ConnectToProxy::ruleHost(const std::string& rule)
{
    auto parts = splitRule(rule);
    return parts ? lowercased((*parts)[0]) : std::string();
}

void ConnectToProxy::setRules(const std::vector<std::string>& rules)
{
    std::vector<Rule> parsed;
    for (const auto& rule : rules) {
        auto parts = splitRule(rule);
        if (!parts)
            continue;
        int port = std::atoi((*parts)[1].c_str());
        int destinationPort = std::atoi((*parts)[3].c_str());
        if (port <= 0 || port > 65535 || destinationPort <= 0 || destinationPort > 65535)
            continue;
        parsed.push_back({ lowercased((*parts)[0]), uint16_t(port), { (*parts)[2], uint16_t(destinationPort) } });
    }
    std::lock_guard lock(m_mutex);
    m_rules = std::move(parsed);
}

ConnectToProxy::Destination ConnectToProxy::destinationFor(const std::string& host, uint16_t port) const
{
    std::string name = lowercased(host);
    std::lock_guard lock(m_mutex);
    for (const auto& rule : m_rules) {
        if (rule.host == name && rule.port == port)
            return rule.destination;
    }
    return { host, port };
}

void ConnectToProxy::acceptConnections()
{
    for (;;) {
        int client = ::accept4(m_listeningSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        std::thread([this, client] {
            serveConnection(client);
            ::close(client);
        }).detach();
    }
}

void ConnectToProxy::serveConnection(int client) const
{
    uint8_t head[2];
    if (!readExactly(client, head, 2) || head[0] != socksVersion)
        return;
    std::array<uint8_t, 255> methods;
    if (!readExactly(client, methods.data(), head[1]))
        return;
    const uint8_t choice[2] = { socksVersion, noAuthentication };
    if (!writeAll(client, choice, 2))
        return;

    uint8_t request[4];
    if (!readExactly(client, request, 4) || request[0] != socksVersion)
        return;
    auto reply = [client](uint8_t code) {
        const uint8_t answer[10] = { socksVersion, code, 0, addressIPv4, 0, 0, 0, 0, 0, 0 };
        return writeAll(client, answer, sizeof answer);
    };
    std::string host;
    if (request[3] == addressDomain) {
        uint8_t length;
        if (!readExactly(client, &length, 1))
            return;
        host.resize(length);
        if (!readExactly(client, reinterpret_cast<uint8_t*>(host.data()), length))
            return;
    } else if (request[3] == addressIPv4 || request[3] == addressIPv6) {
        size_t length = request[3] == addressIPv4 ? 4 : 16;
        uint8_t bytes[16];
        if (!readExactly(client, bytes, length))
            return;
        char text[64];
        if (!inet_ntop(request[3] == addressIPv4 ? AF_INET : AF_INET6, bytes, text, sizeof text))
            return;
        host = text;
    } else {
        reply(replyAddressNotSupported);
        return;
    }
    uint8_t portBytes[2];
    if (!readExactly(client, portBytes, 2))
        return;
    if (request[1] != connectCommand) {
        reply(replyCommandNotSupported);
        return;
    }
    Destination destination = destinationFor(host, uint16_t(portBytes[0] << 8 | portBytes[1]));
    int server = connectTo(destination.host, destination.port);
    if (server < 0) {
        reply(replyHostUnreachable);
        return;
    }
    if (reply(replySucceeded))
        relay(client, server);
    ::close(server);
}
