/*
 * Loads connection.conf into a singleton and opens the connection it describes when first asked.
 * Instance runs Load, which takes every value through ReadHexValue and HexDecode. GetConnection
 * then tries the addresses of GetServers through TDao::NovaConexao and keeps the first connection
 * that opens. Release ends the singleton and its connection together, so references obtained from
 * either must not be used after it.
 */
#include "data/UConnectionInfoClass.h"

#include <algorithm>
#include <optional>

#include "data/UDao.h"
#include "data/UFalhaConexao.h"
#include "data/USituacaoArquivo.h"
#include "platform/ini/IniFiles.h"
#include "platform/ini/Windows1252.h"
#include "platform/sys/Ascii.h"
#include "platform/sys/System.h"

namespace {

// Destroyed at exit, should the program end without Release.
std::unique_ptr<TConnectionInfo>& Singleton() {
    static std::unique_ptr<TConnectionInfo> instance;
    return instance;
}

// Raises instead of returning the negative value, which HexDecode would otherwise fold into a
// byte.
int HexValue(char c) {
    const int value = HexDigitValue(c);
    if (value < 0) throw EConvertError("Valor hexadecimal inválido em connection.conf");
    return value;
}

const char* const kSection = "connection";

std::string Juntar(const std::vector<std::string>& textos) {
    std::string junto;
    for (const std::string& t : textos) junto += (junto.empty() ? "" : ", ") + t;
    return junto;
}

// What is wrong with connection.conf itself, as a line; empty when it was read.
std::string ProblemaDoArquivo() {
    const std::string problema = ExaminarArquivo(TConnectionInfo::ConfigFilePath()).Problema();
    return problema.empty() ? problema : "Arquivo " + TConnectionInfo::ConfigFilePath() + ": " + problema + ".";
}

}  // namespace

std::string HexDecode(const std::string& text) {
    std::string bytes;
    bytes.reserve(text.size() / 2);
    // "4A6F" gives the bytes 74 and 111, "Jo"; "4A6" gives only "J", as the condition asks for a
    // complete pair.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<char>(HexValue(text[i]) * 16 + HexValue(text[i + 1])));
    return bytes;
}

TConnectionInfo& TConnectionInfo::Instance() {
    std::unique_ptr<TConnectionInfo>& instance = Singleton();
    if (!instance) {
        // Loaded before it is stored: if Load raises, the singleton stays empty and the next
        // Instance starts over. The constructor is private, which rules out std::make_unique.
        std::unique_ptr<TConnectionInfo> loaded(new TConnectionInfo);
        loaded->Load();
        instance = std::move(loaded);
    }
    return *instance;
}

void TConnectionInfo::Release() { Singleton().reset(); }

std::string TConnectionInfo::ConfigFilePath() { return ExecutableDir() + "connection.conf"; }

TConnectionInfo::~TConnectionInfo() {
    // Null when GetConnection was never called or never succeeded.
    if (Connection) Connection->SetConnected(false);
}

// Every value but the password is Windows-1252 text, kept as UTF-8; the
// password goes to the server as the bytes it is.
void TConnectionInfo::Load() {
    const TIniFile ini(ConfigFilePath());
    const auto texto = [&](const char* key) { return Windows1252ToUtf8(ReadHexValue(ini, key)); };
    DatabaseIP = texto("DatabaseIP");
    MacAdress = texto("MacAdress");
    CodFisica = ReadHexInteger(ini, "CodFisica", 0);
    Databasename = texto("Databasename");
    Usuario = texto("Usuario");
    Senha = ReadHexValue(ini, "Senha");
    Name = texto("Name");
    Cnpj = texto("Cnpj");
}

std::string TConnectionInfo::ReadHexValue(const TIniFile& ini, const std::string& key) const {
    const std::string hex = ini.ReadText(kSection, key, "");
    std::string valor;
    try {
        valor = HexDecode(hex);
    } catch (const Exception&) {
        // A value that is not hex counts as absent, so one bad key does not keep the others from
        // being read.
        return {};
    }
    // Outside the try, so that what it raises is not taken for a bad hex text and silenced.
    ini.RefuseNul(kSection, key, valor);
    return valor;
}

// The hex holds the number's decimal text: "3132" decodes to "12" and gives 12. An absent,
// undecodable or non-numeric value gives defaultValue.
int32_t TConnectionInfo::ReadHexInteger(const TIniFile& ini, const std::string& key, int32_t defaultValue) const {
    const std::string value = ReadHexValue(ini, key);
    try {
        return value.empty() ? defaultValue : StrToInt(value);
    } catch (const EConvertError&) {
        return defaultValue;
    }
}

std::vector<std::string> EnderecosDaMaquina(const std::vector<std::string>& doNomeDaMaquina) {
    std::vector<std::string> enderecos{"127.0.0.1"};
    for (const std::string& endereco : doNomeDaMaquina) {
        const bool ipv4 = endereco.find(':') == std::string::npos;
        if (ipv4 && std::find(enderecos.begin(), enderecos.end(), endereco) == enderecos.end())
            enderecos.push_back(endereco);
    }
    return enderecos;
}

std::vector<std::string> TConnectionInfo::GetServers() const {
    if (LowerAscii(DatabaseIP) == "localhost") return EnderecosDaMaquina(LocalHostNameAddresses());
    return {DatabaseIP};
}

// front() needs a non-empty list, and both branches of GetServers give one: the loopback address,
// or DatabaseIP even when it is empty.
std::string TConnectionInfo::GetServer() const { return GetServers().front(); }

TMyConnection& TConnectionInfo::GetConnection() {
    if (Connection) return *Connection;
    const std::vector<std::string> servidores = GetServers();
    std::optional<EMyError> primeira;
    for (const std::string& servidor : servidores) {
        try {
            Connection = TDao::NovaConexao(servidor, GetDatabasename(), GetUsuario(), GetSenha());
            return *Connection;
        } catch (const EMyError& e) {
            // The first address's error is the one reported, whatever the later ones answer; it is
            // also the one that matches servidores.front() in the final message.
            if (!primeira) primeira = e;
            // Stops at an error that another address would not change.
            if (!OutroEnderecoPodeResponder(e.ErrorCode)) break;
        } catch (const EConvertError& e) {
            // Not a reason to try the next address: it goes out at once, with the key to correct.
            throw EConvertError(e.Message + ".\nCorrija a chave \"DatabaseIP\" da seção [connection] de " +
                                ConfigFilePath() + RODE_VERIFICAR + ".");
        }
    }
    std::string onde = "a seção [connection] de " + ConfigFilePath();
    if (servidores.size() > 1) onde += " (endereços tentados para localhost: " + Juntar(servidores) + ")";
    // primeira is set here: the list has at least one server, and each pass returns, raises or
    // records an error.
    throw FalhaDeConexao(*primeira, {servidores.front(), GetDatabasename(), "Databasename", onde}, ProblemaDoArquivo());
}
