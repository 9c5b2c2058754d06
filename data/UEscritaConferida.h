#pragma once
// Writes to produto without a lock, for a MyISAM store whose account may not
// take LOCK TABLES (only SELECT and UPDATE): every UPDATE carries, for each
// of its rows, the digest of msgvenda and lojas_leram as they were read, and
// changes only the rows that still have it. MyISAM runs each statement
// whole under its own table lock, so a row another connection changed after
// it was read is left as that connection left it, never overwritten.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/ULimpezaMensagens.h"

class TMyConnection;
class TMyQuery;

// A row's digest as the server computes it over each column's own bytes
// (NULL told from empty; no mix of the columns' character sets). SHA1()
// exists on every server from MySQL 5.5 and MariaDB 10.0.
inline constexpr char kResumoDaLinha[] = "CONCAT(COALESCE(SHA1(msgvenda), '-'), '/', COALESCE(SHA1(lojas_leram), '-'))";

// produto_id to the digest read with the row.
using TResumos = std::unordered_map<int64_t, std::string>;

// " AND (produto_id, <digest>) IN ((id, 'digest'), ...)" for the ids, each
// with its digest in resumos: appended to an UPDATE's WHERE, the rows that
// changed since they were read are not touched.
std::string CondicaoConferida(TMyConnection& conexao, const std::vector<int64_t>& ids, const TResumos& resumos);

// A product of the copy as the guarded clearing needs it: its id, its
// description (to name it when it is left) and its digest as read.
struct TLinhaConferida {
    int64_t ProdutoId = 0;
    std::string Descricao;
    std::string Resumo;
};

// Clears the copy's products in batches, each UPDATE guarded by
// CondicaoConferida, and reads each batch back. The products that do not
// hold what the clearing leaves afterwards (another connection changed them
// between the copy and the UPDATE) are returned, in the copy's order.
// EMyError passes on; the batches sent before it stay applied.
std::vector<TProdutoMantido> ApagarConferindo(TMyConnection& conexao, const std::vector<TLinhaConferida>& copia,
                                              const std::string& lojasLeram);
