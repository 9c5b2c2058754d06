#pragma once
// The identity of the database's server (table identificacao_servidor),
// loaded once per process over the connection of TConnectionInfo.

#include <cstdint>
#include <string>

#include "platform/sys/SysUtils.h"

class TIdentificacaoServidor {
public:
    // The loaded singleton. The first call creates and loads it; it becomes
    // the singleton only when Carregar succeeds, so after a failure the
    // next call loads again. Later calls do not touch the database.
    static TIdentificacaoServidor& Instancia();

    // Fills the fields from the first row of identificacao_servidor. Any
    // failure raises Exception "Falha ao carregar dados de identificação do
    // servidor.\r\nMotivo: " followed by the caught message.
    void Carregar();

    int32_t FilialId() const { return FFilialId; }

    // Tests only: forgets the singleton so that the next Instancia loads.
    static void DescartarInstanciaParaTestes();

    TIdentificacaoServidor(const TIdentificacaoServidor&) = delete;
    TIdentificacaoServidor& operator=(const TIdentificacaoServidor&) = delete;

private:
    TIdentificacaoServidor() = default;
    void LerCampos();

    int32_t FFilialId = 0;
    // Read with the row, so that a missing or unreadable column fails the
    // load; nothing here uses them.
    std::string FCnpjServidor;
    TDateTime FDataIdentificacao;
    std::string FTipoServidor;
    std::string FHashIdentificacao;
};
