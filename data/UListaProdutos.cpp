#include "data/UListaProdutos.h"

#include <errmsg.h>

#include "data/UDao.h"
#include "platform/db/MyGreeting.h"

namespace {

// The statement's parts: the count reads the same products from the same
// filter.
const std::string kColunas =
    " SELECT prod.produto_id      , prod.barras      , prod.descricao      , prod.msgvenda as msgvenda "
    "      , coalesce(vexopbmprod.mensagem, \"\") as msgvendavexo ";
const std::string kJuncao =
    " FROM produto prod   LEFT JOIN vexo_pbm_prod vexopbmprod     ON (prod.produto_id = vexopbmprod.produto_id)";
const std::string kFiltro = " WHERE prod.apagado = \"N\" and        prod.msgvenda <> \"\" ";
const std::string kOrdem = " ORDER BY prod.descricao, prod.msgvenda";

// Each listed product once per row it has in vexo_pbm_prod (at least
// once): the Vexo rows are counted per product first, so the count needs no
// index to be quick.
const std::string kContagem =
    "SELECT COUNT(*), COALESCE(SUM(GREATEST(1, COALESCE(vexopbmprod.linhas, 0))), 0) FROM produto prod"
    " LEFT JOIN (SELECT produto_id, COUNT(*) AS linhas FROM vexo_pbm_prod GROUP BY produto_id) vexopbmprod"
    " ON (prod.produto_id = vexopbmprod.produto_id)";

// Level 8 lets MariaDB join through a hash of vexo_pbm_prod when the table
// has no index on produto_id (seconds instead of minutes at 100,000
// products) and keeps the index lookup where there is one. The hash join
// fills its buffer with products: with the server's 256 KB it scans
// vexo_pbm_prod once for every few hundred of them, with 32 MB a few times
// (1.6 s against 0.87 s at 100,000 products, 18 s against 4.1 s at 450,000).
// The rows are the same; rows equal in description and message, which the
// statement does not order, may come in another order among themselves, as
// they already do between a store with the index and one without.
const TAjusteSessao kNivelDaJuncao{"join_cache_level", "8"};
const TAjusteSessao kLimiteDaJuncao{"join_buffer_space_limit", "33554432"};
// MySQL has neither of the two above. Its join buffer is the same variable:
// a block nested loop (5.x) scans vexo_pbm_prod once per buffer of
// products, a hash join (8.0.18 and later) spills to disk past it.
const TAjusteSessao kBufferDaJuncao{"join_buffer_size", "33554432"};

}  // namespace

const std::string SQL_LISTA_PRODUTOS = kColunas + kJuncao + kFiltro + kOrdem;
const std::string SQL_CONTAGEM_LISTA_PRODUTOS = kContagem + kFiltro;
const char* const INDICE_VEXO_PBM_PROD = "idx_vexo_pbm_prod_produto";
const char* const CRIAR_INDICE_VEXO_PBM_PROD = "CREATE INDEX idx_vexo_pbm_prod_produto ON vexo_pbm_prod (produto_id);";

std::vector<TAjusteSessao> AjustesDaLista(const std::string& versaoServidor) {
    if (IsMariaDbVersion(versaoServidor)) return {kNivelDaJuncao, kLimiteDaJuncao, kBufferDaJuncao};
    return {kBufferDaJuncao};
}

std::unique_ptr<TMyQuery> AbrirListaProdutos(TMyConnection& conexao) {
    const TAjustesSessao ajustes(conexao, AjustesDaLista(conexao.ServerVersion()));
    try {
        return TDao::AbrirConsulta(conexao, SQL_LISTA_PRODUTOS);
    } catch (const EMyError& e) {
        if (e.ErrorCode != CR_SERVER_LOST && e.ErrorCode != CR_SERVER_GONE_ERROR) throw;
        throw EMyError(e.ErrorCode,
                       "A conexão com o servidor de banco de dados caiu, ou ele deixou de responder, enquanto a"
                       " lista de produtos era lida: nada foi alterado. Tente de novo quando o servidor estiver no"
                       " ar.\nMotivo: " +
                           e.Message);
    }
}

TContagemLista ContarListaProdutos(TMyConnection& conexao) {
    const std::unique_ptr<TMyQuery> contagem = TDao::AbrirConsulta(conexao, SQL_CONTAGEM_LISTA_PRODUTOS);
    return {contagem->Fields(1).AsLargeInt(), contagem->Fields(0).AsLargeInt()};
}

std::string IndiceDaListaProdutos(TMyConnection& conexao) {
    const std::unique_ptr<TMyQuery> indices = TDao::AbrirConsulta(conexao, "SHOW INDEX FROM vexo_pbm_prod");
    for (indices->First(); !indices->Eof(); indices->Next())
        if (indices->FieldByName("Column_name").AsString() == "produto_id" &&
            indices->FieldByName("Seq_in_index").AsInteger() == 1)
            return indices->FieldByName("Key_name").AsString();
    return {};
}
