#include "data/URestaurarLimpeza.h"

#include <optional>
#include <unordered_map>

#include "data/UDao.h"
#include "data/UEscritaConferida.h"
#include "data/UJornalLimpezas.h"
#include "data/ULimpezaMensagens.h"
#include "data/UServidorDaLoja.h"

namespace {

struct TProdutoAtual {
    std::optional<std::string> Barras, Descricao, MsgVenda, LojasLeram;
    std::string Resumo;  // read only for a write without a lock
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
// their rows locked until the transaction ends when bloquear; with each
// row's digest when comResumo.
TAtuais LerAtuais(TMyConnection& conexao, const std::vector<TProdutoLimpo>& produtos, bool bloquear,
                  bool comResumo = false) {
    const uint64_t limite = LimiteDoComando(conexao);
    TAtuais atuais;
    std::vector<int64_t> lote;
    uint64_t bytes = 0;
    auto ler = [&] {
        if (lote.empty()) return;
        const auto consulta = TDao::AbrirConsulta(conexao, ComandoLerParaCopia(lote, bloquear, comResumo));
        for (int r = 1; r <= consulta->RecordCount(); ++r)
            atuais[std::stoll(consulta->CellText(r, 0))] = {consulta->CellValue(r, 1), consulta->CellValue(r, 2),
                                                            consulta->CellValue(r, 3), consulta->CellValue(r, 4),
                                                            comResumo ? consulta->CellText(r, 5) : std::string()};
        lote.clear();
        bytes = 0;
    };
    for (const TProdutoLimpo& p : produtos) {
        bytes += 21;
        if (bytes + 300 > limite) ler();
        lote.push_back(p.ProdutoId);
    }
    ler();
    return atuais;
}

// One UPDATE that puts back the batch's rows: every value a literal of the
// connection, every row picked by its produto_id (and, with resumos, only
// while it is still as it was read). Runs on MySQL as on MariaDB.
std::string ComandoRestaurar(TMyConnection& conexao, const std::vector<const TProdutoLimpo*>& lote,
                             const TResumos* resumos) {
    std::string msg, lojas, ids;
    for (const TProdutoLimpo* p : lote) {
        const std::string id = std::to_string(p->ProdutoId);
        msg += " WHEN " + id + " THEN " + conexao.Literal(p->MsgVenda);
        lojas += " WHEN " + id + " THEN " + conexao.Literal(p->LojasLeram);
        ids += id + ",";
    }
    ids.pop_back();
    std::string comando = "UPDATE produto SET msgvenda = CASE produto_id" + msg +
                          " END, lojas_leram = CASE produto_id" + lojas + " END WHERE produto_id IN(" + ids + ")";
    if (resumos) {
        std::vector<int64_t> doLote;
        for (const TProdutoLimpo* p : lote) doLote.push_back(p->ProdutoId);
        comando += CondicaoConferida(conexao, doLote, *resumos);
    }
    return comando;
}

// The restore stopped between batches where produto keeps no transactions:
// the batches before stay applied.
class EParouNoMeio : public Exception {
public:
    EParouNoMeio(int64_t escritos, std::string motivo) : Exception(std::move(motivo)), Escritos(escritos) {}
    int64_t Escritos;
};

// The rows written, batch by batch. Without transactions a batch that fails
// after others went through raises EParouNoMeio; with them, or before any
// batch went through, the error passes on (nothing changed).
int64_t ExecutarEmLotes(TMyConnection& conexao, const TEscritaProtegida& escrita,
                        const std::vector<const TProdutoLimpo*>& linhas, const TResumos* resumos) {
    int64_t escritos = 0;
    try {
        ComandosDaRestauracao(
            conexao, linhas, [&](const std::string& comando) { escritos += TDao::ExecutarComando(conexao, comando); },
            resumos);
    } catch (const std::exception& erro) {
        if (escrita.Transacional() || escritos == 0) throw;
        throw EParouNoMeio(escritos, erro.what());
    }
    return escritos;
}

[[noreturn]] void Recusar(const std::string& texto,
                          ERestauracaoRecusada::TMotivo motivo = ERestauracaoRecusada::TMotivo::Outro) {
    throw ERestauracaoRecusada(texto + " Nada foi alterado.", motivo);
}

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

// Where each product of the clearing goes in a restore, as the store holds
// it now (atuais) and as the later clearings copied it (posteriores); the
// products whose columns must be written go to linhas. A product that holds
// its copy already counts as restored: a restore whose commit went through
// but was never marked finds its products so.
TResultadoRestauracao Classificar(const std::vector<TProdutoLimpo>& produtos, const TAtuais& atuais,
                                  const std::map<int64_t, std::vector<TCopiaPosterior>>& posteriores,
                                  const TLimpeza& limpeza, std::vector<const TProdutoLimpo*>& linhas) {
    TResultadoRestauracao resultado;
    for (const TProdutoLimpo& p : produtos) {
        const auto a = atuais.find(p.ProdutoId);
        const auto c = posteriores.find(p.ProdutoId);
        const int64_t mudou = LimpezaQueMudou(c == posteriores.end() ? nullptr : &c->second, limpeza);
        if (a == atuais.end()) {
            ++resultado.Ausentes;
            continue;
        }
        const TProdutoAtual& atual = a->second;
        const bool comoACopia = atual.MsgVenda == p.MsgVenda && atual.LojasLeram == p.LojasLeram;
        if (atual.Barras != p.Barras || atual.Descricao != p.Descricao) {
            ++resultado.OutroProduto;
        } else if (mudou != 0) {
            ++resultado.PorLimpezaMaisNova;
            resultado.LimpezaMaisNova = std::max(resultado.LimpezaMaisNova, mudou);
        } else if (comoACopia) {
            ++resultado.Restaurados;
        } else if (!ComoALimpezaDeixou(atual.MsgVenda, atual.LojasLeram, limpeza)) {
            ++resultado.ComMensagemNova;
        } else {
            ++resultado.Restaurados;
            linhas.push_back(&p);
        }
    }
    return resultado;
}

// The real state of a record "restauração não confirmada": restored when
// nothing is left to put back (the store committed the restore), applied
// when something is (it never did, or, without transactions, in part: a
// new restore completes it).
std::string EstadoDaRestauracao(TMyConnection& conexao, TJornalLimpezas& jornal, const TLimpeza& limpeza) {
    const std::vector<TProdutoLimpo> produtos = jornal.Produtos(limpeza.Numero);
    std::vector<const TProdutoLimpo*> linhas;
    Classificar(produtos, LerAtuais(conexao, produtos, false), jornal.CopiasPosteriores(limpeza), limpeza, linhas);
    return linhas.empty() ? kLimpezaRestaurada : kLimpezaAplicada;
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

// A restore that stopped part-way: the record marked so, and the error
// says how far it went and how to complete it.
[[noreturn]] void PararEmParte(TJornalLimpezas& jornal, int64_t numero, int64_t restaurados, int64_t faltam,
                               const std::string& motivo) {
    const std::string n = std::to_string(numero);
    std::string marca = "A limpeza ficou marcada como \"" + std::string(kLimpezaRestauradaEmParte) + "\" no diário.";
    try {
        if (jornal.SomenteLeitura())
            throw EJornalLimpezas("O diário de limpezas " + jornal.Caminho() + " está aberto somente para leitura.");
        jornal.MarcarEstado(numero, kLimpezaRestauradaEmParte);
    } catch (const EJornalLimpezas& erro) {
        marca = "A limpeza não pôde ser marcada como \"" + std::string(kLimpezaRestauradaEmParte) +
                "\" no diário: " + erro.Message;
    }
    throw ERestauracaoEmParte("A restauração da limpeza " + n + " parou no meio: " + std::to_string(restaurados) +
                              " produto(s) já foram restaurados no banco, e " + std::to_string(faltam) +
                              " ainda estão como a limpeza deixou. " + marca + " Restaure-a de novo (--restaurar " + n +
                              ") para completá-la: o que já voltou é conferido e mantido.\r\nO lote seguinte não foi"
                              " executado. Motivo: " +
                              motivo);
}

void Contar(std::string& resumo, int64_t quantos, const std::string& texto) {
    if (quantos > 0) resumo += "; " + std::to_string(quantos) + " " + texto;
}

}  // namespace

void ComandosDaRestauracao(TMyConnection& conexao, const std::vector<const TProdutoLimpo*>& linhas,
                           const std::function<void(const std::string&)>& cada, const TResumos* resumos) {
    const uint64_t limite = LimiteDoComando(conexao);
    std::vector<const TProdutoLimpo*> lote;
    uint64_t bytes = 0;
    auto enviar = [&] {
        if (lote.empty()) return;
        cada(ComandoRestaurar(conexao, lote, resumos));
        lote.clear();
        bytes = 0;
    };
    for (const TProdutoLimpo* p : linhas) {
        // Escaped, a value may double; its id goes in three times (four,
        // and its digest, when guarded).
        const uint64_t linha = 2 * (p->MsgVenda.value_or("").size() + p->LojasLeram.value_or("").size()) + 90 +
                               (resumos ? 120 : 0);
        if (lote.size() == kLinhasPorLote || (bytes + linha > limite && !lote.empty())) enviar();
        lote.push_back(p);
        bytes += linha;
    }
    enviar();
}

bool PendenteDeConferir(const TLimpeza& limpeza) {
    return limpeza.Estado == kLimpezaNaoAplicada || limpeza.Estado == kLimpezaRestauracaoNaoConfirmada;
}

std::map<int64_t, std::string> ConferirLimpezasPendentes(TMyConnection& conexao, TJornalLimpezas& jornal) {
    std::map<int64_t, std::string> encontrados;
    std::optional<LojaDoBanco> identidade;
    for (const TLimpeza& l : jornal.Listar()) {
        if (!PendenteDeConferir(l)) continue;
        if (!identidade) identidade = LerLojaDoBanco(conexao);
        if (!MesmaLoja(l, conexao, *identidade)) continue;
        const std::optional<std::string> estado = l.Estado == kLimpezaNaoAplicada
                                                      ? EstadoReal(conexao, jornal, l)
                                                      : EstadoDaRestauracao(conexao, jornal, l);
        if (estado) {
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
                    n + " --de-novo.",
                ERestauracaoRecusada::TMotivo::JaRestaurada);

    const std::vector<TProdutoLimpo> produtos = jornal.Produtos(numero);
    TEscritaProtegida escrita(conexao);
    const TAtuais atuais = LerAtuais(conexao, produtos, escrita.Transacional(), escrita.Conferida());
    // Read once the rows are locked: a clearing that held them while this
    // restore waited has committed its copy by now, and is seen.
    const auto posteriores = jornal.CopiasPosteriores(*limpeza);
    std::vector<const TProdutoLimpo*> linhas;
    TResultadoRestauracao resultado = Classificar(produtos, atuais, posteriores, *limpeza, linhas);
    TResumos resumos;
    if (escrita.Conferida())
        for (const TProdutoLimpo* p : linhas) resumos[p->ProdutoId] = atuais.at(p->ProdutoId).Resumo;
    // Noted before the first statement, so that a restore cut short after
    // the store's commit is recognised at the next listing.
    if (!linhas.empty() && limpeza->Estado != kLimpezaRestaurada) {
        try {
            Marcar(jornal, numero, kLimpezaRestauracaoNaoConfirmada);
        } catch (const EJornalLimpezas&) {
            // The restore goes on: the mark after the commit tells.
        }
    }
    int64_t escritos = 0;
    try {
        escritos = ExecutarEmLotes(conexao, escrita, linhas, escrita.Conferida() ? &resumos : nullptr);
    } catch (const EParouNoMeio& parou) {
        PararEmParte(jornal, numero, resultado.Restaurados - static_cast<int64_t>(linhas.size()) + parou.Escritos,
                     static_cast<int64_t>(linhas.size()) - parou.Escritos, parou.Message);
    }
    // Without a lock, a row changed by another connection since it was read
    // was not written: it is kept as that connection left it.
    if (escrita.Conferida()) {
        const int64_t mudaram = static_cast<int64_t>(linhas.size()) - escritos;
        resultado.Restaurados -= mudaram;
        resultado.ComMensagemNova += mudaram;
    }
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
