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

std::vector<TProdutoMantido> ApagarConferindo(TMyConnection& conexao, const TMyQuery& copia,
                                              const std::string& lojasLeram) {
    TResumos resumos;
    for (int r = 1; r <= copia.RecordCount(); ++r) resumos[std::stoll(copia.CellText(r, 0))] = copia.CellText(r, 5);
    std::vector<TProdutoMantido> mantidos;
    std::vector<int64_t> lote;
    int primeira = 1;  // the copy's row of the batch's first product
    const auto apagar = [&](int ultima) {
        TDao::ExecutarComando(conexao, ComandoApagarMensagens(lote) + CondicaoConferida(conexao, lote, resumos),
                              {lojasLeram});
        const std::unordered_set<int64_t> restam = NaoApagados(conexao, lote, lojasLeram);
        for (int r = primeira; r <= ultima; ++r)
            if (const int64_t id = std::stoll(copia.CellText(r, 0)); restam.count(id))
                mantidos.push_back({id, copia.CellValue(r, 2).value_or("")});
        lote.clear();
        primeira = ultima + 1;
    };
    for (int r = 1; r <= copia.RecordCount(); ++r) {
        lote.push_back(std::stoll(copia.CellText(r, 0)));
        if (lote.size() == kLinhasPorLote || r == copia.RecordCount()) apagar(r);
    }
    return mantidos;
}
