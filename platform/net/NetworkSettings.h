#pragma once

#include <string>
#include <vector>

// The network layer's settings for tests, read from the environment when a load starts. Neither
// loosens a certificate check: connect-to only changes where a host name's connection goes (the
// name is still what the certificate must show), and an extra CA is trusted besides the system's.
//
//   ZORVANTA_CONNECT_TO  "HOST:PORT:ADDRESS:PORT,..." - connect to ADDRESS:PORT for HOST:PORT
//   ZORVANTA_EXTRA_CA    a PEM file of certificate authorities to trust as well
struct NetworkSettings {
    std::vector<std::string> connectToRules;
    std::string extraCertificateAuthorityPath;

    static NetworkSettings fromEnvironment();
};
