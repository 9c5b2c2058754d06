/*
 * Decides how a listing and a restore get their journal and their connection, then hands the work
 * on the store to RestaurarLimpeza and ConferirLimpezasPendentes. Both paths open the journal
 * first and stop there when it is absent, so a computer with no journal never causes a connection
 * to be made. A listing then reads the records, asks the server who it is, keeps the records of
 * that store and checks the pending ones. Trouble beside the main result becomes a sentence in
 * Avisos, while a restore lets its exceptions pass to the caller. The connection is the one state
 * kept between calls.
 */
#include "data/UServicoDeRestauracao.h"

#include <algorithm>
#include <map>

#include "data/UDao.h"
#include "data/UServidorDaLoja.h"
#include "platform/db/MyConnection.h"

namespace {

[[noreturn]] void SemJornal(const std::string& caminho) {
    throw ERestauracaoRecusada("Não há diário de limpezas em " + caminho +
                               ": nenhuma limpeza foi feita neste computador por este programa. Nada foi alterado.");
}

std::string BancoDaConexao(const TMyConnection& conexao) {
    return conexao.Database + " em " + ServidorDaConexao(conexao);
}

// The pending records of the listed ones checked against the store, their
// states as it tells them. A check that fails leaves them as recorded and
// says why.
void ConferirPendentes(TMyConnection& conexao, TJornalLimpezas& jornal, TListaDeLimpezas& lista) {
    // With nothing pending the store is not queried and the journal is not written.
    if (std::none_of(lista.Limpezas.begin(), lista.Limpezas.end(), PendenteDeConferir)) return;
    std::map<int64_t, std::string> reais;
    try {
        // reais is filled only when the call returns. After a throw it is still empty, so the loop
        // below changes no state and the list can still be shown.
        reais = ConferirLimpezasPendentes(conexao, jornal);
    } catch (const EJornalLimpezas& erro) {
        lista.Avisos.push_back("Os estados conferidos não puderam ser gravados no diário (" + erro.Message + ").");
    } catch (const std::exception& erro) {
        lista.Avisos.push_back("Não foi possível conferir no banco as limpezas \"" + std::string(kLimpezaNaoAplicada) +
                               "\" e \"" + kLimpezaRestauracaoNaoConfirmada + "\" (" + erro.what() + ").");
    }
    for (TLimpeza& l : lista.Limpezas)
        if (const auto real = reais.find(l.Numero); real != reais.end()) l.Estado = real->second;
}

}  // namespace

TServicoDeRestauracao::TServicoDeRestauracao(TMyConnection* conexao) : conexao_(conexao) {}

TServicoDeRestauracao::~TServicoDeRestauracao() = default;

TMyConnection& TServicoDeRestauracao::Conexao() {
    if (conexao_) {
        TDao::GarantirConexao(*conexao_);  // the server may have dropped it while the window sat idle
    } else {
        // propria_ owns the new connection and conexao_ only points to it. From the next call on,
        // conexao_ is set and the branch above checks this same connection instead of making
        // another.
        propria_ = TDao::CriarConexao("ip");
        conexao_ = propria_.get();
    }
    return *conexao_;
}

std::unique_ptr<TJornalLimpezas> TServicoDeRestauracao::AbrirJornal(std::vector<std::string>& avisos) {
    auto jornal = TJornalLimpezas::Abrir(TJornalLimpezas::TModo::Usar);
    if (!jornal) return jornal;
    // How it was opened, when the user must know it (read from an undone copy).
    if (!jornal->Aviso().empty()) avisos.push_back(jornal->Aviso());
    if (const std::string aviso = ImportarJornalDoUsuario(*jornal); !aviso.empty()) avisos.push_back(aviso);
    return jornal;
}

TListaDeLimpezas TServicoDeRestauracao::Listar() {
    TListaDeLimpezas lista;
    lista.Caminho = TJornalLimpezas::CaminhoPadrao();
    // Named before the server is asked anything, so the list can say which database was meant even
    // when it does not answer. It stays empty when no connection was given and none has been made
    // yet.
    if (conexao_) lista.Banco = BancoDaConexao(*conexao_);
    const auto jornal = AbrirJornal(lista.Avisos);
    lista.HaJornal = jornal != nullptr;
    if (!jornal) return lista;
    // Read whole before the store is contacted: if the connection or the identity query fails,
    // these records are what the list falls back to.
    std::vector<TLimpeza> todas = jornal->Listar();
    TMyConnection* conexao = nullptr;
    LojaDoBanco identidade;
    try {
        conexao = &Conexao();
        identidade = LerLojaDoBanco(*conexao);
    } catch (const std::exception& erro) {
        lista.Avisos.push_back(
            "Não foi possível falar com o banco das configurações (" + std::string(erro.what()) +
            "): as limpezas de todos os bancos estão listadas como o diário as guarda, sem conferir no banco.");
        lista.Limpezas = std::move(todas);
        return lista;
    }
    lista.DaLoja = true;
    lista.Banco = BancoDaConexao(*conexao);
    for (TLimpeza& l : todas) {
        // The records that match are moved out in the journal's order; the others are only
        // counted. With 5 records, 2 of them from another store, Limpezas gets 3 and
        // DeOutrosBancos becomes 2.
        if (MesmaLoja(l, *conexao, identidade)) lista.Limpezas.push_back(std::move(l));
        else ++lista.DeOutrosBancos;
    }
    ConferirPendentes(*conexao, *jornal, lista);
    return lista;
}

TRestauracao TServicoDeRestauracao::Restaurar(int64_t numero, bool deNovo) {
    TRestauracao restauracao;
    const auto jornal = AbrirJornal(restauracao.Avisos);
    if (!jornal) SemJornal(TJornalLimpezas::CaminhoPadrao());
    restauracao.Resultado = RestaurarLimpeza(Conexao(), *jornal, numero, deNovo);
    restauracao.Resumo = ResumoDaRestauracao(numero, restauracao.Resultado);
    return restauracao;
}

std::unique_ptr<TJornalLimpezas> TServicoDeRestauracao::AbrirParaLer() {
    const std::string caminho = TJornalLimpezas::CaminhoPadrao();
    auto jornal = TJornalLimpezas::Abrir(TJornalLimpezas::TModo::Ler, caminho);
    if (!jornal) SemJornal(caminho);
    return jornal;
}
