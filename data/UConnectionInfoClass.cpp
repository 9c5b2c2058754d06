#include "data/UConnectionInfoClass.h"

#include "data/UDao.h"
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

int HexValue(char c) {
    const int value = HexDigitValue(c);
    if (value < 0) throw EConvertError("Valor hexadecimal inválido em connection.conf");
    return value;
}

const char* const kSection = "connection";

}  // namespace

std::string HexDecode(const std::string& text) {
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<char>(HexValue(text[i]) * 16 + HexValue(text[i + 1])));
    return bytes;
}

TConnectionInfo& TConnectionInfo::Instance() {
    std::unique_ptr<TConnectionInfo>& instance = Singleton();
    if (!instance) {
        std::unique_ptr<TConnectionInfo> loaded(new TConnectionInfo);
        loaded->Load();
        instance = std::move(loaded);
    }
    return *instance;
}

void TConnectionInfo::Release() { Singleton().reset(); }

std::string TConnectionInfo::ConfigFilePath() { return ExecutableDir() + "connection.conf"; }

TConnectionInfo::~TConnectionInfo() {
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
    try {
        return HexDecode(ini.ReadString(kSection, key, ""));
    } catch (const Exception&) {
        return {};
    }
}

int32_t TConnectionInfo::ReadHexInteger(const TIniFile& ini, const std::string& key, int32_t defaultValue) const {
    const std::string value = ReadHexValue(ini, key);
    try {
        return value.empty() ? defaultValue : StrToInt(value);
    } catch (const EConvertError&) {
        return defaultValue;
    }
}

std::string TConnectionInfo::GetServer() const {
    return LowerAscii(DatabaseIP) == "localhost" ? GetLocalIP() : DatabaseIP;
}

std::string TConnectionInfo::GetLocalIP() const { return LocalIPv4Address(); }

TMyConnection& TConnectionInfo::GetConnection() {
    if (!Connection) Connection = TDao::NovaConexao(GetServer(), GetDatabasename(), GetUsuario(), GetSenha());
    return *Connection;
}
