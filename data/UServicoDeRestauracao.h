#pragma once
// The undo as the window and the terminal offer it, decided once: which
// journal is opened and how, the user's old journal brought in, the records
// pending a check checked against the store, which clearings are listed and
// in what order, and the connection a restore runs on. The front ends only
// ask and show what these plain results hold.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/UJornalLimpezas.h"
#include "data/URestaurarLimpeza.h"

class TMyConnection;

// The clearings of the store the connection reaches, as a listing shows
// them.
struct TListaDeLimpezas {
    std::string Caminho;    // the journal's file
    bool HaJornal = false;  // false: no clearing was ever made on this computer
    // True when the store answered: Limpezas holds its clearings only, with
    // the pending records checked. False: the store could not be reached,
    // and Limpezas holds every clearing of the journal as recorded.
    bool DaLoja = false;
    std::string Banco;               // the store's database, "database em host:port"
    std::vector<TLimpeza> Limpezas;  // newest first
    int64_t DeOutrosBancos = 0;      // clearings of other stores, not listed
    // What went wrong beside the listing, each a sentence for the user: the
    // old journal not brought in, the store out of reach, states checked
    // but not saved.
    std::vector<std::string> Avisos;
};

// A restore done: where each product went, the summary line, and what went
// wrong beside it (the old journal not brought in).
struct TRestauracao {
    TResultadoRestauracao Resultado;
    std::string Resumo;  // ResumoDaRestauracao
    std::vector<std::string> Avisos;
};

class TServicoDeRestauracao {
public:
    // On conexao (the window's, kept: pinged and connected again when the
    // server dropped it), or, with none, on a connection made from the
    // settings section "ip" when first needed and kept for later calls.
    explicit TServicoDeRestauracao(TMyConnection* conexao = nullptr);
    ~TServicoDeRestauracao();
    TServicoDeRestauracao(const TServicoDeRestauracao&) = delete;
    TServicoDeRestauracao& operator=(const TServicoDeRestauracao&) = delete;

    // The computer's journal opened as for a restore (written when it can
    // be, else read only; nothing is created), the user's old journal
    // brought in, the store asked who it is and the pending records of its
    // clearings checked. Raises EJornalLimpezas.
    TListaDeLimpezas Listar();

    // Restores clearing numero (again when deNovo, if it was restored
    // already) as RestaurarLimpeza does, after bringing the old journal in.
    // Raises ERestauracaoRecusada (also when there is no journal),
    // EJornalLimpezas and EMyError as RestaurarLimpeza does.
    TRestauracao Restaurar(int64_t numero, bool deNovo = false);

    // The journal opened read only, to show a clearing's copy. Raises
    // ERestauracaoRecusada when there is none, EJornalLimpezas.
    static std::unique_ptr<TJornalLimpezas> AbrirParaLer();

private:
    TMyConnection& Conexao();
    std::unique_ptr<TJornalLimpezas> AbrirJornal(std::vector<std::string>& avisos);

    TMyConnection* conexao_;
    std::unique_ptr<TMyConnection> propria_;  // made from the settings when none was given
};
