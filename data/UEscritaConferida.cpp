#include "data/UEscritaConferida.h"

#include <unordered_set>

#include "data/UDao.h"

namespace {

// Rows per guarded UPDATE: with its id twice and an 83-byte digest, a batch
// stays far below the smallest max_allowed_packet (1 MB, MySQL 5.5).
constexpr size_t kLinhasPorLote = 500;

// The batch's products that do not hold what the clearing leaves (no
// message, the store code), as the server has them now; a product gone from
// the table is not among them.
std::unordered_set<int64_t> NaoApagados(TMyConnection& conexao, const std::vector<int64_t>& ids,
                                        const std::string& lojasLeram) {
    const auto agora = TDao::AbrirConsulta(
        conexao, "SELECT produto_id, COALESCE(LENGTH(msgvenda), 0), lojas_leram FROM produto WHERE produto_id IN(" +
                     IdsEmTexto(ids) + ")");
    std::unordered_set<int64_t> restam;
    for (int r = 1; r <= agora->RecordCount(); ++r)
        if (agora->CellText(r, 1) != "0" || agora->CellValue(r, 2) != lojasLeram)
            restam.insert(std::stoll(agora->CellText(r, 0)));
    return restam;
}

}  // namespace

std::string CondicaoConferida(TMyConnection& conexao, const std::vector<int64_t>& ids, const TResumos& resumos) {
    std::string linhas;
    for (const int64_t id : ids) linhas += "(" + std::to_string(id) + "," + conexao.Literal(resumos.at(id)) + "),";
    linhas.pop_back();
    return std::string(" AND (produto_id, ") + kResumoDaLinha + ") IN (" + linhas + ")";
}

std::vector<TProdutoMantido> ApagarConferindo(TMyConnection& conexao, const std::vector<TLinhaConferida>& copia,
                                              const std::string& lojasLeram) {
    TResumos resumos;
    for (const TLinhaConferida& linha : copia) resumos[linha.ProdutoId] = linha.Resumo;
    std::vector<TProdutoMantido> mantidos;
    std::vector<int64_t> lote;
    size_t primeira = 0;  // the copy's row of the batch's first product
    const auto apagar = [&](size_t ultima) {
        TDao::ExecutarComando(conexao, ComandoApagarMensagens(lote) + CondicaoConferida(conexao, lote, resumos),
                              {lojasLeram});
        const std::unordered_set<int64_t> restam = NaoApagados(conexao, lote, lojasLeram);
        for (size_t r = primeira; r <= ultima; ++r)
            if (restam.count(copia[r].ProdutoId)) mantidos.push_back({copia[r].ProdutoId, copia[r].Descricao});
        lote.clear();
        primeira = ultima + 1;
    };
    for (size_t r = 0; r < copia.size(); ++r) {
        lote.push_back(copia[r].ProdutoId);
        if (lote.size() == kLinhasPorLote || r + 1 == copia.size()) apagar(r);
    }
    return mantidos;
}
