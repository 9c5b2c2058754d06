#pragma once
// The clearing journal: a SQLite file in the user's data folder that keeps,
// for every clearing, when and where it ran and, per product, the columns it
// empties as they were in the store's database just before. Nothing is
// cleared without its record committed here first; a clearing is put back
// from here.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sys/SysUtils.h"

class SqliteDatabase;
class TMyConnection;
class TMyQuery;

// Any failure of the journal; the message names the journal's file.
class EJornalLimpezas : public Exception {
public:
    using Exception::Exception;
};

// The states of a clearing: written before the store's UPDATE, applied once
// the store committed it, restored once put back.
inline constexpr char kLimpezaNaoAplicada[] = "não aplicada";
inline constexpr char kLimpezaAplicada[] = "aplicada";
inline constexpr char kLimpezaRestaurada[] = "restaurada";

struct TLimpeza {
    int64_t Numero = 0;
    std::string Momento;     // local date and time, "yyyy-MM-dd HH:mm:ss"
    std::string Usuario;     // the operating-system user
    std::string Servidor;    // host:port of the store's server
    std::string Banco;       // the store's database
    std::string LojasLeram;  // the store code stamped
    int64_t Produtos = 0;
    std::string Estado;
};

// One product as the clearing found it; NULL is nullopt.
struct TProdutoLimpo {
    int64_t ProdutoId = 0;
    std::optional<std::string> Barras, Descricao, MsgVenda, LojasLeram;
};

class TJornalLimpezas {
public:
    // $XDG_DATA_HOME/apagar-mensagem-venda/limpezas.sqlite (the generic
    // data location), read from the environment on every call.
    static std::string CaminhoPadrao();

    // Opens the journal, creating its folder (0700), file (0600) and tables
    // when absent. Raises EJornalLimpezas.
    explicit TJornalLimpezas(const std::string& caminho = CaminhoPadrao());
    ~TJornalLimpezas();
    TJornalLimpezas(const TJornalLimpezas&) = delete;
    TJornalLimpezas& operator=(const TJornalLimpezas&) = delete;

    const std::string& Caminho() const { return caminho_; }

    // A new record "não aplicada" with every row of produtos (columns
    // produto_id, barras, descricao, msgvenda, lojas_leram, in that order),
    // committed to the disk before it returns; its number. Número, Produtos
    // and Estado of limpeza are not used.
    int64_t Registrar(const TLimpeza& limpeza, const TMyQuery& produtos);
    void MarcarEstado(int64_t numero, const std::string& estado);

    // Every clearing, newest first; one of them; its products by produto_id.
    std::vector<TLimpeza> Listar();
    std::optional<TLimpeza> Limpeza(int64_t numero);
    std::vector<TProdutoLimpo> Produtos(int64_t numero);

private:
    template <class F>
    auto Guardado(const char* acao, F&& f);

    std::string caminho_;
    std::unique_ptr<SqliteDatabase> banco_;
};

// The operating-system user running the program.
std::string UsuarioDoSistema();

// The store's server as a clearing records it: host:port of the connection.
std::string ServidorDaConexao(const TMyConnection& conexao);

// A clearing about to run on the connection, now, by this user.
TLimpeza NovaLimpeza(const TMyConnection& conexao, const std::string& lojasLeram);
