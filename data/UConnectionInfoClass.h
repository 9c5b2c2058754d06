#pragma once
// connection.conf beside the executable: how to reach the database of the
// store's server, every value stored as hex text. Read once per process
// into a singleton, which opens (and owns) one connection on request.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/MyConnection.h"

class TIniFile;

// This machine's own addresses for a connection to "localhost": the
// loopback address 127.0.0.1 first (where a server on this machine always
// listens, whatever the local host name resolves to: Debian names the
// machine 127.0.1.1), then each IPv4 address of doNomeDaMaquina (what the
// local host name resolves to, in order), each once.
std::vector<std::string> EnderecosDaMaquina(const std::vector<std::string>& doNomeDaMaquina);

// Two hexadecimal digits per byte, upper or lower case; an odd last
// character is ignored. Raises EConvertError on any other character (the
// message does not hold the text: it may be a password).
std::string HexDecode(const std::string& text);

class TConnectionInfo {
public:
    // The singleton, created and loaded on first use.
    static TConnectionInfo& Instance();
    // Destroys the singleton (disconnecting its connection); the program
    // calls it at its end, tests between cases. The next Instance loads
    // the file again.
    static void Release();

    // The directory of the running executable followed by "connection.conf".
    static std::string ConfigFilePath();

    ~TConnectionInfo();
    TConnectionInfo(const TConnectionInfo&) = delete;
    TConnectionInfo& operator=(const TConnectionInfo&) = delete;

    // The file's every value is read and offered; nothing here uses MacAdress,
    // Name, CodFisica or Cnpj, kept so that the class reads the whole file.
    const std::string& GetMacAdress() const { return MacAdress; }
    const std::string& GetUsuario() const { return Usuario; }
    const std::string& GetSenha() const { return Senha; }
    const std::string& GetDatabasename() const { return Databasename; }
    const std::string& GetDatabaseIP() const { return DatabaseIP; }
    const std::string& GetName() const { return Name; }
    int32_t GetCodFisica() const { return CodFisica; }
    const std::string& GetCnpj() const { return Cnpj; }

    // The servers to connect to, in the order they are tried: DatabaseIP,
    // except that "localhost" in any letter case (the whole text) is this
    // machine itself, as EnderecosDaMaquina gives it.
    std::vector<std::string> GetServers() const;
    // The first of them.
    std::string GetServer() const;

    // The connection, opened on the first successful call and kept; each
    // server of GetServers is tried in turn while the failure is one of the
    // network. A failure (EMyError naming connection.conf) stores nothing,
    // so the next call tries again. The singleton keeps ownership.
    TMyConnection& GetConnection();

private:
    TConnectionInfo() = default;
    void Load();
    std::string ReadHexValue(const TIniFile& ini, const std::string& key) const;
    int32_t ReadHexInteger(const TIniFile& ini, const std::string& key, int32_t defaultValue) const;

    std::string MacAdress;
    std::string Usuario;
    std::string Senha;
    std::string Databasename;
    std::string DatabaseIP;
    std::string Name;
    int32_t CodFisica = 0;
    std::unique_ptr<TMyConnection> Connection;
    std::string Cnpj;
};
