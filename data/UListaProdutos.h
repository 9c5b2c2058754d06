#pragma once
// The product list: every active product that carries a sale message, with
// the message the Vexo pharmacy-benefit integration keeps for it. The
// statement, the session it runs in, and the count of its rows that
// "--verificar" gives, kept in one place.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/UAjustesSessao.h"
#include "platform/db/MyConnection.h"
#include "platform/db/MyQuery.h"

// The list's statement, sent as it stands.
extern const std::string SQL_LISTA_PRODUTOS;

// What the list would show, counted by the server without the list's join.
extern const std::string SQL_CONTAGEM_LISTA_PRODUTOS;

// The index that lets the join find a product's Vexo rows without a scan.
extern const char* const INDICE_VEXO_PBM_PROD;
// The statement that creates it.
extern const char* const CRIAR_INDICE_VEXO_PBM_PROD;

// The session settings the list runs with on a server of that version:
// MariaDB's hashed join (join_cache_level, join_buffer_space_limit) only
// on MariaDB, the join buffer on every server.
std::vector<TAjusteSessao> AjustesDaLista(const std::string& versaoServidor);

// The list opened on the connection, with the session raised for it and put
// back afterwards. Errors of the list pass on unchanged.
std::unique_ptr<TMyQuery> AbrirListaProdutos(TMyConnection& conexao);

struct TContagemLista {
    int64_t Linhas = 0;    // rows the list shows: a product once per Vexo row it has
    int64_t Produtos = 0;  // products with a message
};
TContagemLista ContarListaProdutos(TMyConnection& conexao);

// Whether vexo_pbm_prod has an index that begins with produto_id; its name
// when it has one, empty when not.
std::string IndiceDaListaProdutos(TMyConnection& conexao);
