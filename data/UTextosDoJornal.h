#pragma once
// The journal's message texts, each kept once on disk: a text is known by
// its SHA-256 digest (the row's key, no index of the text itself), and the
// texts themselves go, one after another, into blocks compressed together,
// so that texts that share their words take a fraction of their size.

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/sqlite/Sqlite.h"

// The tables of the texts (part of the journal's schema).
extern const char kTabelasDosTextos[];

// Writes texts inside the caller's transaction; Concluir writes the last
// block and must come before the commit. Raises ESqliteError.
class TGravadorDeTextos {
public:
    explicit TGravadorDeTextos(SqliteDatabase& banco);
    // The text's id (the key of its row in mensagem): the one it already
    // has, or a new one.
    int64_t Guardar(const std::string& texto);
    void Concluir();

private:
    void FecharBloco();
    SqliteDatabase& banco_;
    SqliteStatement procurar_, inserir_, bloco_;
    int64_t numeroDoBloco_;
    std::string aberto_;  // the block being filled, not yet compressed
};

// Reads texts back by their block and position, keeping the blocks last
// read. Raises ESqliteError, or ESqliteError(SQLITE_CORRUPT) for a block
// that does not decompress or a position outside it.
class TLeitorDeTextos {
public:
    explicit TLeitorDeTextos(SqliteDatabase& banco);
    std::string Texto(int64_t bloco, int64_t posicao);
    // The text of column of the row, read as written by ColunasDoTexto:
    // the text itself (older journals) or its block and position.
    std::optional<std::string> Coluna(const SqliteStatement& linha, int coluna);

private:
    const std::string& Bloco(int64_t bloco);
    SqliteDatabase& banco_;
    std::unique_ptr<SqliteStatement> ler_;                 // prepared at the first block: older journals have no blocks
    std::list<std::pair<int64_t, std::string>> recentes_;  // the newest first
    size_t guardados_ = 0;                                 // bytes in recentes_
};

// Three columns that TLeitorDeTextos::Coluna reads back as the text of
// produto_limpo p's message: in a journal of that schema version, the text
// where the row (m: mensagem, joined by the caller when versao >= 2) keeps
// it, or its block and position.
std::string ColunasDoTexto(int versao);
