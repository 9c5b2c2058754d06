#pragma once
// The server text of the settings split into host and port.

#include <cstdint>
#include <string>

struct THostPorta {
    std::string Host;
    int32_t Porta = 3306;
};

// "host" or "host:port"; an IPv6 address as it is ("::1", port 3306) or in
// brackets, with or without a port ("[::1]", "[::1]:3306"). The port is 3306
// when none is given, and otherwise decimal digits of 1 to 65535. Anything
// else (a port that is no such number, "[::1" or "db1:81:2") raises
// EConvertError naming the text. An empty text is the empty host.
THostPorta SepararPorta(const std::string& servidor);
