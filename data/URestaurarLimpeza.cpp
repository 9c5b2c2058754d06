#include "data/URestaurarLimpeza.h"

#include <unordered_map>

#include "data/UDao.h"
#include "data/UJornalLimpezas.h"

namespace {

struct TProdutoAtual {
    std::optional<std::string> MsgVenda, LojasLeram;
};

const char kRestaurar[] = "UPDATE produto SET msgvenda = ?, lojas_leram = ? WHERE produto_id = ?";

// The values of one array execution stay well under the server's smallest
// usual max_allowed_packet (16 MB since MariaDB 10.2; 4 MB in older ones).
constexpr size_t kBytesPorLote = 2 * 1024 * 1024;

std::string ListaDeIds(const std::vector<TProdutoLimpo>& produtos) {
    std::string ids;
    for (const TProdutoLimpo& p : produtos) ids += std::to_string(p.ProdutoId) + ",";
    if (!ids.empty()) ids.pop_back();
    return ids;
}

// The products' current columns, their rows locked until the transaction ends.
std::unordered_map<int64_t, TProdutoAtual> LerAtuais(TMyConnection& conexao, const std::vector<TProdutoLimpo>& produtos) {
    const auto consulta = TDao::AbrirConsulta(conexao, "SELECT produto_id, msgvenda, lojas_leram FROM produto"
                                                       " WHERE produto_id IN(" + ListaDeIds(produtos) + ") FOR UPDATE");
    std::unordered_map<int64_t, TProdutoAtual> atuais;
    for (int r = 1; r <= consulta->RecordCount(); ++r)
        atuais[std::stoll(consulta->CellText(r, 0))] = {consulta->CellValue(r, 1), consulta->CellValue(r, 2)};
    return atuais;
}

size_t Bytes(const TMyCommand::ArrayRow& linha) {
    size_t bytes = 16;
    for (const std::optional<std::string>& valor : linha) bytes += valor ? valor->size() : 0;
    return bytes;
}

// The restoring UPDATE for every row, as few array executions as the
// packet size allows.
void ExecutarEmLotes(TMyConnection& conexao, std::vector<TMyCommand::ArrayRow>& linhas) {
    TMyCommand comando;
    comando.Connection = &conexao;
    comando.SQL = kRestaurar;
    std::vector<TMyCommand::ArrayRow> lote;
    size_t bytes = 0;
    for (TMyCommand::ArrayRow& linha : linhas) {
        bytes += Bytes(linha);
        lote.push_back(std::move(linha));
        if (bytes < kBytesPorLote) continue;
        comando.ExecuteArray(lote);
        lote.clear();
        bytes = 0;
    }
    comando.ExecuteArray(lote);
}

void VerificarBanco(const TMyConnection& conexao, const TLimpeza& limpeza) {
    if (LimpezaDesteBanco(conexao, limpeza)) return;
    const std::string servidor = ServidorDaConexao(conexao);
    throw Exception("A limpeza " + std::to_string(limpeza.Numero) + " foi feita no banco " + limpeza.Banco + " de " +
                    limpeza.Servidor + "; as configurações apontam para o banco " + conexao.Database + " de " +
                    servidor + ". Nada foi restaurado.");
}

}  // namespace

bool LimpezaDesteBanco(const TMyConnection& conexao, const TLimpeza& limpeza) {
    return limpeza.Servidor == ServidorDaConexao(conexao) && limpeza.Banco == conexao.Database;
}

std::string ResumoDaRestauracao(int64_t numero, const TResultadoRestauracao& resultado) {
    std::string resumo = "Limpeza " + std::to_string(numero) + ": " + std::to_string(resultado.Restaurados) +
                         " produto(s) restaurado(s), " + std::to_string(resultado.Mantidos) +
                         " mantido(s) por já terem mensagem";
    if (resultado.Ausentes > 0) resumo += ", " + std::to_string(resultado.Ausentes) + " ausente(s) do banco";
    return resumo + ".";
}

TResultadoRestauracao RestaurarLimpeza(TMyConnection& conexao, TJornalLimpezas& jornal, int64_t numero) {
    const std::optional<TLimpeza> limpeza = jornal.Limpeza(numero);
    if (!limpeza)
        throw Exception("Não há limpeza número " + std::to_string(numero) + " em " + jornal.Caminho() + ".");
    VerificarBanco(conexao, *limpeza);
    const std::vector<TProdutoLimpo> produtos = jornal.Produtos(numero);
    TResultadoRestauracao resultado;
    if (produtos.empty()) return resultado;

    conexao.StartTransaction();
    TMyRollbackGuard desfazer(conexao);
    const std::unordered_map<int64_t, TProdutoAtual> atuais = LerAtuais(conexao, produtos);
    std::vector<TMyCommand::ArrayRow> linhas;
    for (const TProdutoLimpo& p : produtos) {
        const auto atual = atuais.find(p.ProdutoId);
        if (atual == atuais.end()) {
            ++resultado.Ausentes;
        } else if (atual->second.MsgVenda.value_or("").empty()) {
            if (atual->second.MsgVenda == p.MsgVenda && atual->second.LojasLeram == p.LojasLeram) continue;
            linhas.push_back({p.MsgVenda, p.LojasLeram, std::to_string(p.ProdutoId)});
            ++resultado.Restaurados;
        } else {
            ++resultado.Mantidos;
        }
    }
    ExecutarEmLotes(conexao, linhas);
    conexao.Commit();
    desfazer.Dismiss();
    jornal.MarcarEstado(numero, kLimpezaRestaurada);
    return resultado;
}
