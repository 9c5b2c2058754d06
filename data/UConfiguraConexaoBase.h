#pragma once
// What configuring a connection needs whatever the data-access components:
// splitting the server text into host and port.

#include <cstdint>
#include <string>

struct THostPorta {
    std::string Host;
    int32_t Porta = 3306;
};

class TConfiguraConexaoBase {
public:
    TConfiguraConexaoBase() = delete;

    // The digits that follow the first ":" (a later ":" is passed over, the
    // first other character ends them) are the port; the host is the text
    // with every ":" followed by those digits removed (every ":" when there
    // are none). Port 3306 when there are no digits or they overflow.
    static THostPorta SepararPorta(const std::string& servidor);
};
