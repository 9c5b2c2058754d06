/*
 * Asks the server for its identity, for the engines of the store's tables and for a lock on
 * produto, each through TDao on the caller's connection. Nothing is kept between calls, so every
 * answer is as fresh as its query. Only the refused lock privilege is turned into a return value;
 * other errors pass on.
 */
#include "data/UServidorDaLoja.h"

#include "data/UDao.h"

namespace {

// Rows count from 1 and columns from 0; a result without rows gives an empty text.
std::string Celula(TMyQuery& consulta, int coluna) {
    return consulta.RecordCount() > 0 ? consulta.CellText(1, coluna) : std::string();
}

}  // namespace

LojaDoBanco LerLojaDoBanco(TMyConnection& conexao) {
    LojaDoBanco identidade;
    {
        const auto servidor = TDao::AbrirConsulta(
            conexao, "SELECT CONCAT(@@hostname, ':', @@port, '/', COALESCE(DATABASE(), ''))");
        identidade.Chave = Celula(*servidor, 0);
    }
    const auto tabela = TDao::AbrirConsulta(
        conexao,
        "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()"
        " AND TABLE_NAME = 'identificacao_servidor' AND COLUMN_NAME = 'cnpj_servidor'");
    // The table is looked up in information_schema first, because selecting from a missing table
    // or column would raise an error instead of leaving Cnpj empty.
    if (Celula(*tabela, 0) == "0") return identidade;
    // MIN makes the answer independent of row order when several rows are filled.
    const auto cnpj = TDao::AbrirConsulta(
        conexao, "SELECT MIN(TRIM(cnpj_servidor)) FROM identificacao_servidor WHERE TRIM(cnpj_servidor) <> ''");
    identidade.Cnpj = Celula(*cnpj, 0);
    return identidade;
}

std::vector<TTabelaDaLoja> TabelasDaLoja(TMyConnection& conexao) {
    // The LEFT JOIN keeps a table whose engine has no match in ENGINES; COALESCE then reports it
    // as without transactions.
    const auto consulta = TDao::AbrirConsulta(
        conexao,
        "SELECT t.TABLE_NAME, COALESCE(t.ENGINE, ''), COALESCE(e.TRANSACTIONS, 'NO')"
        " FROM information_schema.TABLES t LEFT JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE"
        " WHERE t.TABLE_SCHEMA = DATABASE()"
        " AND t.TABLE_NAME IN ('produto', 'vexo_pbm_prod', 'identificacao_servidor') ORDER BY t.TABLE_NAME");
    std::vector<TTabelaDaLoja> tabelas;
    for (int r = 1; r <= consulta->RecordCount(); ++r)
        tabelas.push_back({consulta->CellText(r, 0), consulta->CellText(r, 1), consulta->CellText(r, 2) == "YES"});
    return tabelas;
}

bool ProdutoTransacional(TMyConnection& conexao) {
    for (const TTabelaDaLoja& t : TabelasDaLoja(conexao))
        if (t.Nome == "produto") return t.Transacional;
    // Reached only when the database has no produto.
    return true;
}

bool TravarProduto(TMyConnection& conexao, const char* modo) {
    constexpr unsigned kSemPrivilegioNoBanco = 1044;  // ER_DBACCESS_DENIED_ERROR, MySQL and MariaDB alike
    try {
        TDao::ExecutarComando(conexao, std::string("LOCK TABLES produto ") + modo);
        return true;
    } catch (const EMyError& erro) {
        if (erro.ErrorCode == kSemPrivilegioNoBanco) return false;
        throw;
    }
}
