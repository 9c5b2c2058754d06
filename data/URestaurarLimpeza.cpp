#include "data/URestaurarLimpeza.h"

#include <optional>
#include <unordered_map>

#include "data/UDao.h"
#include "data/UJornalLimpezas.h"
#include "data/ULimpezaMensagens.h"
#include "data/UServidorDaLoja.h"

namespace {

struct TProdutoAtual {
    std::optional<std::string> Barras, Descricao, MsgVenda, LojasLeram;
};
using TAtuais = std::unordered_map<int64_t, TProdutoAtual>;

// Rows per restoring UPDATE: each CASE is searched row by row, so a batch
// stays small; fewer when the server's max_allowed_packet is reached first.
constexpr size_t kLinhasPorLote = 250;
// Room left in a packet for the statement's header.
constexpr uint64_t kFolgaDoPacote = 1024;

uint64_t LimiteDoComando(TMyConnection& conexao) {
    const uint64_t limite = conexao.MaxAllowedPacket();
    return limite > 2 * kFolgaDoPacote ? limite - kFolgaDoPacote : kFolgaDoPacote;
}

bool SemMensagem(const std::optional<std::string>& msg) { return msg.value_or("").empty(); }

// What the clearing left in a product: no message, its read-marker.
bool ComoALimpezaDeixou(const std::optional<std::string>& msg, const std::optional<std::string>& lojas,
                        const TLimpeza& limpeza) {
    return SemMensagem(msg) && lojas == limpeza.LojasLeram;
}

// The products' current columns, read in statements that fit the packet;
// their rows locked until the transaction ends when bloquear.
TAtuais LerAtuais(TMyConnection& conexao, const std::vector<TProdutoLimpo>& produtos, bool bloquear) {
    const uint64_t limite = LimiteDoComando(conexao);
    TAtuais atuais;
    std::vector<int64_t> lote;
    uint64_t bytes = 0;
    auto ler = [&] {
        if (lote.empty()) return;
        const auto consulta = TDao::AbrirConsulta(conexao, ComandoLerParaCopia(lote, bloquear));
        for (int r = 1; r <= consulta->RecordCount(); ++r)
            atuais[std::stoll(consulta->CellText(r, 0))] = {consulta->CellValue(r, 1), consulta->CellValue(r, 2),
                                                            consulta->CellValue(r, 3), consulta->CellValue(r, 4)};
        lote.clear();
        bytes = 0;
    };
    for (const TProdutoLimpo& p : produtos) {
        bytes += 21;
        if (bytes + 200 > limite) ler();
        lote.push_back(p.ProdutoId);
    }
    ler();
    return atuais;
}

// One UPDATE that puts back the batch's rows: every value a literal of the
// connection, every row picked by its produto_id. Runs on MySQL as on
// MariaDB.
std::string ComandoRestaurar(TMyConnection& conexao, const std::vector<const TProdutoLimpo*>& lote) {
    std::string msg, lojas, ids;
    for (const TProdutoLimpo* p : lote) {
        const std::string id = std::to_string(p->ProdutoId);
        msg += " WHEN " + id + " THEN " + conexao.Literal(p->MsgVenda);
        lojas += " WHEN " + id + " THEN " + conexao.Literal(p->LojasLeram);
        ids += id + ",";
    }
    ids.pop_back();
    return "UPDATE produto SET msgvenda = CASE produto_id" + msg + " END, lojas_leram = CASE produto_id" + lojas +
           " END WHERE produto_id IN(" + ids + ")";
}

void ExecutarEmLotes(TMyConnection& conexao, const std::vector<const TProdutoLimpo*>& linhas) {
    ComandosDaRestauracao(conexao, linhas,
                          [&](const std::string& comando) { TDao::ExecutarComando(conexao, comando); });
}

[[noreturn]] void Recusar(const std::string& texto) { throw ERestauracaoRecusada(texto + " Nada foi alterado."); }

void VerificarLoja(const TLimpeza& limpeza, const TMyConnection& conexao, const LojaDoBanco& identidade) {
    if (MesmaLoja(limpeza, conexao, identidade)) return;
    std::string feita = limpeza.Identidade.empty() ? limpeza.Banco + " de " + limpeza.Servidor : limpeza.Identidade;
    std::string agora = limpeza.Identidade.empty() ? conexao.Database + " de " + ServidorDaConexao(conexao)
                                                   : identidade.Chave;
    if (!limpeza.Cnpj.empty() || !identidade.Cnpj.empty()) {
        feita += " (CNPJ " + (limpeza.Cnpj.empty() ? std::string("nenhum") : limpeza.Cnpj) + ")";
        agora += " (CNPJ " + (identidade.Cnpj.empty() ? std::string("nenhum") : identidade.Cnpj) + ")";
    }
    Recusar("A limpeza " + std::to_string(limpeza.Numero) + " foi feita no banco " + feita +
            "; o servidor das configurações (" + ServidorDaConexao(conexao) + ") é " + agora +
            ". Restaure-a com as configurações da loja em que ela foi feita.");
}

// A later clearing changed the product when its copy is not what this
// clearing left: restoring this one would put back an older text.
int64_t LimpezaQueMudou(const std::vector<TCopiaPosterior>* copias, const TLimpeza& limpeza) {
    int64_t mudou = 0;
    if (copias)
        for (const TCopiaPosterior& c : *copias)
            if (!ComoALimpezaDeixou(c.MsgVenda, c.LojasLeram, limpeza)) mudou = c.Numero;
    return mudou;
}

// The real state of a record "não aplicada": applied when a product holds
// what it left and did not before; never applied when every product still
// holds its copy; unknown (nullopt) otherwise.
std::optional<std::string> EstadoReal(TMyConnection& conexao, TJornalLimpezas& jornal, const TLimpeza& limpeza) {
    const std::vector<TProdutoLimpo> produtos = jornal.Produtos(limpeza.Numero);
    const TAtuais atuais = LerAtuais(conexao, produtos, false);
    bool todosComoACopia = true;
    for (const TProdutoLimpo& p : produtos) {
        const auto a = atuais.find(p.ProdutoId);
        if (a == atuais.end()) continue;
        const TProdutoAtual& atual = a->second;
        const bool limpo = ComoALimpezaDeixou(atual.MsgVenda, atual.LojasLeram, limpeza);
        if (limpo && !ComoALimpezaDeixou(p.MsgVenda, p.LojasLeram, limpeza)) return kLimpezaAplicada;
        todosComoACopia = todosComoACopia && atual.MsgVenda == p.MsgVenda && atual.LojasLeram == p.LojasLeram;
    }
    if (todosComoACopia) return kLimpezaNuncaAplicada;
    return std::nullopt;
}

void Marcar(TJornalLimpezas& jornal, int64_t numero, const std::string& estado) {
    if (!jornal.SomenteLeitura()) jornal.MarcarEstado(numero, estado);
}

void Contar(std::string& resumo, int64_t quantos, const std::string& texto) {
    if (quantos > 0) resumo += "; " + std::to_string(quantos) + " " + texto;
}

}  // namespace

void ComandosDaRestauracao(TMyConnection& conexao, const std::vector<const TProdutoLimpo*>& linhas,
                           const std::function<void(const std::string&)>& cada) {
    const uint64_t limite = LimiteDoComando(conexao);
    std::vector<const TProdutoLimpo*> lote;
    uint64_t bytes = 0;
    auto enviar = [&] {
        if (lote.empty()) return;
        cada(ComandoRestaurar(conexao, lote));
        lote.clear();
        bytes = 0;
    };
    for (const TProdutoLimpo* p : linhas) {
        // Escaped, a value may double; its id goes in three times.
        const uint64_t linha = 2 * (p->MsgVenda.value_or("").size() + p->LojasLeram.value_or("").size()) + 90;
        if (lote.size() == kLinhasPorLote || (bytes + linha > limite && !lote.empty())) enviar();
        lote.push_back(p);
        bytes += linha;
    }
    enviar();
}

std::map<int64_t, std::string> ConferirLimpezasPendentes(TMyConnection& conexao, TJornalLimpezas& jornal) {
    std::map<int64_t, std::string> encontrados;
    std::optional<LojaDoBanco> identidade;
    for (const TLimpeza& l : jornal.Listar()) {
        if (l.Estado != kLimpezaNaoAplicada) continue;
        if (!identidade) identidade = LerLojaDoBanco(conexao);
        if (!MesmaLoja(l, conexao, *identidade)) continue;
        if (const std::optional<std::string> estado = EstadoReal(conexao, jornal, l)) {
            Marcar(jornal, l.Numero, *estado);
            encontrados[l.Numero] = *estado;
        }
    }
    return encontrados;
}

TResultadoRestauracao RestaurarLimpeza(TMyConnection& conexao, TJornalLimpezas& jornal, int64_t numero,
                                       bool novamente) {
    std::optional<TLimpeza> limpeza = jornal.Limpeza(numero);
    const std::string n = std::to_string(numero);
    if (!limpeza) Recusar("Não há limpeza número " + n + " em " + jornal.Caminho() + ".");
    TDao::GarantirConexao(conexao);
    const LojaDoBanco identidade = LerLojaDoBanco(conexao);
    VerificarLoja(*limpeza, conexao, identidade);
    if (limpeza->Estado == kLimpezaNaoAplicada) {
        if (const std::optional<std::string> estado = EstadoReal(conexao, jornal, *limpeza)) {
            Marcar(jornal, numero, *estado);
            limpeza->Estado = *estado;
        }
    }
    if (limpeza->Estado == kLimpezaNuncaAplicada)
        Recusar("A limpeza " + n +
                " nunca foi aplicada: o banco ficou com as mensagens que ela copiou, e não há"
                " o que restaurar.");
    if (limpeza->Estado == kLimpezaRestaurada && !novamente)
        Recusar("A limpeza " + n +
                " já foi restaurada. Para conferir e restaurar de novo o que ainda estiver como"
                " ela deixou, use --restaurar " +
                n + " --de-novo.");

    const std::vector<TProdutoLimpo> produtos = jornal.Produtos(numero);
    const auto posteriores = jornal.CopiasPosteriores(*limpeza);
    TResultadoRestauracao resultado;
    TEscritaProtegida escrita(conexao);
    const TAtuais atuais = LerAtuais(conexao, produtos, escrita.Transacional());
    std::vector<const TProdutoLimpo*> linhas;
    for (const TProdutoLimpo& p : produtos) {
        const auto a = atuais.find(p.ProdutoId);
        const auto c = posteriores.find(p.ProdutoId);
        const int64_t mudou = LimpezaQueMudou(c == posteriores.end() ? nullptr : &c->second, *limpeza);
        if (a == atuais.end()) {
            ++resultado.Ausentes;
        } else if (a->second.Barras != p.Barras || a->second.Descricao != p.Descricao) {
            ++resultado.OutroProduto;
        } else if (mudou != 0) {
            ++resultado.PorLimpezaMaisNova;
            resultado.LimpezaMaisNova = std::max(resultado.LimpezaMaisNova, mudou);
        } else if (!ComoALimpezaDeixou(a->second.MsgVenda, a->second.LojasLeram, *limpeza)) {
            ++resultado.ComMensagemNova;
        } else {
            ++resultado.Restaurados;
            if (a->second.MsgVenda != p.MsgVenda || a->second.LojasLeram != p.LojasLeram) linhas.push_back(&p);
        }
    }
    ExecutarEmLotes(conexao, linhas);
    escrita.Confirmar();
    if (resultado.Restaurados == 0) return resultado;
    try {
        if (jornal.SomenteLeitura())
            throw EJornalLimpezas("O diário de limpezas " + jornal.Caminho() + " está aberto somente para leitura.");
        jornal.MarcarEstado(numero, kLimpezaRestaurada);
    } catch (const EJornalLimpezas& erro) {
        resultado.AvisoDaMarca = "Os produtos foram restaurados no banco, mas a limpeza " + n +
                                 " não pôde ser marcada como restaurada no diário. " + erro.Message;
    }
    return resultado;
}

std::string ResumoDaRestauracao(int64_t numero, const TResultadoRestauracao& r) {
    std::string resumo = "Limpeza " + std::to_string(numero) + ": " + std::to_string(r.Restaurados) +
                         " produto(s) restaurado(s)";
    Contar(resumo, r.ComMensagemNova, "mantido(s) por terem mensagem nova ou outra marca de loja");
    if (r.PorLimpezaMaisNova > 0)
        resumo += "; " + std::to_string(r.PorLimpezaMaisNova) +
                  " mantido(s) por uma limpeza mais nova (restaure a limpeza " + std::to_string(r.LimpezaMaisNova) +
                  " primeiro)";
    Contar(resumo, r.OutroProduto, "mantido(s) por serem outro produto (código de barras ou descrição mudou)");
    Contar(resumo, r.Ausentes, "ausente(s) do banco");
    return resumo + "; total " + std::to_string(r.Total()) + ".";
}
