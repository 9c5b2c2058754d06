/*
 * Keeps each distinct text once and reads it back. The writer hashes a text and looks for its key
 * in mensagem; a new text gets a row there and joins, behind a four-byte length, a block in
 * memory, which is compressed into bloco when full. The reader fetches and decompresses a block,
 * then cuts the text out at its position. Rows name their block before it is written, so writing
 * must end with Concluir.
 */
#include "data/UTextosDoJornal.h"

#include <openssl/sha.h>
#include <sqlite3.h>
#include <zlib.h>

#include <cstring>

const char kTabelasDosTextos[] = R"(
CREATE TABLE bloco (
  id INTEGER PRIMARY KEY,
  dados BLOB NOT NULL
);
CREATE TABLE mensagem (
  id INTEGER PRIMARY KEY,
  resumo INTEGER NOT NULL,
  bloco INTEGER NOT NULL,
  posicao INTEGER NOT NULL
);
)";

namespace {

// A block is closed once it holds this many bytes of texts: large enough
// for the texts to share their words, small enough to read one text back
// quickly.
constexpr size_t kTamanhoDoBloco = 32 * 1024;
constexpr int kNivelDeCompressao = 6;
// The blocks a reader keeps decompressed, at most.
constexpr size_t kBlocosGuardados = 64 * 1024 * 1024;

// The digest's first 64 bits are the text's key; the next 64 tell two
// texts apart when their keys meet.
struct TResumo {
    int64_t Chave = 0, Conferencia = 0;
};
TResumo Resumir(const std::string& texto) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), digest);
    TResumo r;
    std::memcpy(&r.Chave, digest, sizeof r.Chave);
    std::memcpy(&r.Conferencia, digest + sizeof r.Chave, sizeof r.Conferencia);
    return r;
}

void AnexarTamanho(std::string& destino, uint32_t n) {
    for (int i = 0; i < 4; ++i) destino.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
}
uint32_t LerTamanho(const std::string& origem, size_t em) {
    uint32_t n = 0;
    // Going through unsigned char keeps a byte of 0x80 or more from turning negative and setting
    // the higher bits. The lowest byte comes first: 2C 01 00 00 reads as 300. The caller ensures
    // four bytes exist at em.
    for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(static_cast<unsigned char>(origem[em + i])) << (8 * i);
    return n;
}

[[noreturn]] void Danificado(SqliteDatabase& banco, int64_t bloco) {
    throw ESqliteError(SQLITE_CORRUPT,
                       banco.Path() + ": o bloco de mensagens " + std::to_string(bloco) + " está danificado");
}

// The block's size, then zlib's stream of its bytes.
std::string Comprimir(const std::string& bytes) {
    std::string saida;
    AnexarTamanho(saida, static_cast<uint32_t>(bytes.size()));
    uLongf tamanho = compressBound(bytes.size());
    saida.resize(4 + tamanho);
    if (compress2(reinterpret_cast<Bytef*>(saida.data() + 4), &tamanho, reinterpret_cast<const Bytef*>(bytes.data()),
                  bytes.size(), kNivelDeCompressao) != Z_OK)
        throw ESqliteError(SQLITE_NOMEM, "não foi possível comprimir um bloco de mensagens");
    saida.resize(4 + tamanho);
    return saida;
}

std::optional<std::string> Descomprimir(const std::string& dados) {
    if (dados.size() < 4) return std::nullopt;
    std::string saida(LerTamanho(dados, 0), '\0');
    // Goes in as the room available and comes out as the bytes written: a stream longer than the
    // stored size fails in uncompress, a shorter one fails the comparison.
    uLongf tamanho = saida.size();
    if (uncompress(reinterpret_cast<Bytef*>(saida.data()), &tamanho, reinterpret_cast<const Bytef*>(dados.data() + 4),
                   dados.size() - 4) != Z_OK ||
        tamanho != saida.size())
        return std::nullopt;
    return saida;
}

}  // namespace

TGravadorDeTextos::TGravadorDeTextos(SqliteDatabase& banco)
    : banco_(banco),
      procurar_(banco, "SELECT resumo FROM mensagem WHERE id = ?"),
      inserir_(banco, "INSERT INTO mensagem (id, resumo, bloco, posicao) VALUES (?, ?, ?, ?)"),
      bloco_(banco, "INSERT INTO bloco (id, dados) VALUES (?, ?)"),
      numeroDoBloco_(banco.QueryInt("SELECT COALESCE(MAX(id), 0) + 1 FROM bloco")) {}

// The lookup also finds rows inserted earlier in the same transaction, so a repeat is caught while
// its block is still open. The key is counted unsigned so that it wraps round instead of
// overflowing.
int64_t TGravadorDeTextos::Guardar(const std::string& texto) {
    const TResumo resumo = Resumir(texto);
    // Another text with the same key: the next free key is this one's.
    for (uint64_t chave = static_cast<uint64_t>(resumo.Chave);; ++chave) {
        const auto id = static_cast<int64_t>(chave);
        procurar_.Bind(1, id);
        const bool existe = procurar_.Step();
        const bool mesmo = existe && procurar_.ColumnInt(0) == resumo.Conferencia;
        procurar_.Reset();
        if (mesmo) return id;
        if (existe) continue;
        inserir_.Bind(1, id);
        inserir_.Bind(2, resumo.Conferencia);
        inserir_.Bind(3, numeroDoBloco_);
        // The offset of the length prefix in the uncompressed block, so it is taken before the
        // append: "abc" in an empty block gets 0 and fills seven bytes, and the next text gets 7.
        inserir_.Bind(4, static_cast<int64_t>(aberto_.size()));
        inserir_.Step();
        inserir_.Reset();
        AnexarTamanho(aberto_, static_cast<uint32_t>(texto.size()));
        aberto_ += texto;
        // Tested after the append, so a text is never split and a block may pass the limit: 10
        // bytes added at 32760 close it at 32774.
        if (aberto_.size() >= kTamanhoDoBloco) FecharBloco();
        return id;
    }
}

void TGravadorDeTextos::Concluir() {
    if (!aberto_.empty()) FecharBloco();
}

void TGravadorDeTextos::FecharBloco() {
    bloco_.Bind(1, numeroDoBloco_);
    bloco_.BindBlob(2, Comprimir(aberto_));
    bloco_.Step();
    bloco_.Reset();
    ++numeroDoBloco_;
    aberto_.clear();
}

TLeitorDeTextos::TLeitorDeTextos(SqliteDatabase& banco) : banco_(banco) {}

// The reference holds only until the next call, which may drop that block.
const std::string& TLeitorDeTextos::Bloco(int64_t bloco) {
    for (auto it = recentes_.begin(); it != recentes_.end(); ++it) {
        if (it->first != bloco) continue;
        recentes_.splice(recentes_.begin(), recentes_, it);
        return recentes_.front().second;
    }
    if (!ler_) ler_ = std::make_unique<SqliteStatement>(banco_, "SELECT dados FROM bloco WHERE id = ?");
    ler_->Bind(1, bloco);
    const std::optional<std::string> dados = ler_->Step() ? ler_->ColumnText(0) : std::nullopt;
    ler_->Reset();
    std::optional<std::string> bytes = dados ? Descomprimir(*dados) : std::nullopt;
    if (!bytes) Danificado(banco_, bloco);
    guardados_ += bytes->size();
    recentes_.emplace_front(bloco, std::move(*bytes));
    // The block just read stays even when it alone exceeds the limit, because its reference is
    // returned below.
    while (guardados_ > kBlocosGuardados && recentes_.size() > 1) {
        guardados_ -= recentes_.back().second.size();
        recentes_.pop_back();
    }
    return recentes_.front().second;
}

std::string TLeitorDeTextos::Texto(int64_t bloco, int64_t posicao) {
    const std::string& bytes = Bloco(bloco);
    const auto inicio = static_cast<size_t>(posicao);
    // The order matters: the prefix must lie inside the block before LerTamanho reads it, and only
    // then can the text's end be checked.
    if (posicao < 0 || inicio + 4 > bytes.size() || inicio + 4 + LerTamanho(bytes, inicio) > bytes.size())
        Danificado(banco_, bloco);
    return bytes.substr(inicio + 4, LerTamanho(bytes, inicio));
}

std::optional<std::string> TLeitorDeTextos::Coluna(const SqliteStatement& linha, int coluna) {
    if (linha.ColumnIsNull(coluna + 1)) return linha.ColumnText(coluna);
    return Texto(linha.ColumnInt(coluna + 1), linha.ColumnInt(coluna + 2));
}

// Coluna depends on this order of text, block and position; a NULL block sends it to the first
// column.
std::string ColunasDoTexto(int versao) {
    if (versao >= 3) return "NULL, m.bloco, m.posicao";
    return versao >= 2 ? "m.texto, NULL, NULL" : "p.msgvenda, NULL, NULL";
}
