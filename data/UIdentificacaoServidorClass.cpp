/*
 * Fetches the identity row of the database server and keeps it in one process-wide object.
 * Instancia builds a candidate and calls Carregar, which puts a common prefix on errors from
 * LerCampos, where the connection is checked, the query run and the row copied into the fields.
 */
#include "data/UIdentificacaoServidorClass.h"

#include <memory>

#include "data/UConnectionInfoClass.h"
#include "data/UDao.h"

namespace {

std::unique_ptr<TIdentificacaoServidor>& Singleton() {
    static std::unique_ptr<TIdentificacaoServidor> instance;
    return instance;
}

// There is no ORDER BY, so if the table holds several rows, the server decides which comes first.
const char* const kConsulta =
    "select \r\n"
    "  filial_id \r\n"
    "  ,cnpj_servidor \r\n"
    "  ,tipo_servidor \r\n"
    "  ,data_identificacao \r\n"
    "  ,hash_identificacao\r\n"
    "from \r\n"
    "  identificacao_servidor \r\n";

}  // namespace

TIdentificacaoServidor& TIdentificacaoServidor::Instancia() {
    std::unique_ptr<TIdentificacaoServidor>& instance = Singleton();
    if (!instance) {
        // Plain new, because make_unique cannot reach the private constructor. If Carregar throws,
        // this local frees the object and the singleton stays null.
        std::unique_ptr<TIdentificacaoServidor> loaded(new TIdentificacaoServidor);
        loaded->Carregar();
        instance = std::move(loaded);
    }
    return *instance;
}

// References obtained earlier from Instancia dangle after this.
void TIdentificacaoServidor::DescartarInstanciaParaTestes() { Singleton().reset(); }

void TIdentificacaoServidor::Carregar() {
    try {
        LerCampos();
    } catch (const std::exception& e) {
        throw Exception(std::string("Falha ao carregar dados de identificação do servidor.\r\nMotivo: ") + e.what());
    }
}

void TIdentificacaoServidor::LerCampos() {
    TConnectionInfo& info = TConnectionInfo::Instance();
    TMyConnection& conexao = info.GetConnection();
    TDao::GarantirConexao(conexao);
    const std::unique_ptr<TMyQuery> consulta = TDao::AbrirConsulta(conexao, kConsulta);
    if (consulta->RecordCount() <= 0) throw Exception("Não foi possível encontrar a identificação do servidor.");
    const TField& filial = consulta->FieldByName("filial_id");
    // A NULL filial_id reads as 0, the same as the field's default.
    FFilialId = filial.IsNull() ? 0 : filial.AsInteger();
    FCnpjServidor = consulta->FieldByName("cnpj_servidor").AsString();
    FTipoServidor = consulta->FieldByName("tipo_servidor").AsString();
    const TField& data = consulta->FieldByName("data_identificacao");
    FDataIdentificacao = data.IsNull() ? TDateTime{} : data.AsDateTime();
    FHashIdentificacao = consulta->FieldByName("hash_identificacao").AsString();
}
