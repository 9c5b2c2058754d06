#pragma once
// What the terminal modes print with --json: one JSON object on standard
// output, made from the plain results of each mode, for a program to read
// (a chain's playbook, a monitoring script). The keys are fixed and listed
// in the manual page; the Portuguese sentences people read are kept as
// values ("texto", "mensagem", "resumo", "erro", "aviso"). Every object has
// "modo" (the option: "verificar", "restaurar", "apagar") and "status" (the
// process's exit status).

#include <QJsonArray>
#include <QJsonObject>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/UJornalLimpezas.h"
#include "data/URestaurarLimpeza.h"
#include "data/UVerificacao.h"

// A text of the program as a JSON string (UTF-8); an absent one as null.
QJsonValue JsonTexto(const std::string& texto);
QJsonValue JsonTexto(const std::optional<std::string>& texto);

// {"modo": modo, "status": status}, the start of every object.
QJsonObject JsonDoModo(const char* modo, int status);

// A mode's whole object: modo and status, the fields, then what it told
// people as "mensagem" (its lines for standard output) and "erro" (for
// standard error); an empty text is null, a last line break dropped.
QJsonObject JsonDoResultado(const char* modo, int status, const QJsonObject& campos, const std::string& mensagem,
                            const std::string& erro);

// Each finding: {"nivel": "info" | "aviso" | "erro", "texto": ...}.
QJsonArray JsonDosAchados(const std::vector<TAchado>& achados);

// --verificar: "loja" (servidor and banco as sistema_qel.ini names them),
// "pode_trabalhar", "achados", "conclusao".
QJsonObject JsonDaVerificacao(const std::vector<TAchado>& achados, bool pode, const char* conclusao, int status);

// A clearing of the journal: numero, momento, usuario, servidor, banco,
// identidade, cnpj, lojas_leram, produtos, estado (estado as checked against
// the store when estadoReal is given).
QJsonObject JsonDaLimpeza(const TLimpeza& limpeza, const std::optional<std::string>& estadoReal = std::nullopt);

// A product of a clearing's copy: produto_id, barras, descricao, msgvenda
// (null for NULL).
QJsonObject JsonDoProduto(const TProdutoLimpo& produto);

// A restore's counts by reason: restaurados, mensagem_nova, outro_produto,
// ausentes, limpeza_mais_nova (kept for a later clearing; its number in
// "restaure_antes" when there is one), total.
QJsonObject JsonDaRestauracao(const TResultadoRestauracao& resultado);

// The object on one line of its own, UTF-8, and flushed.
void ImprimirJson(const QJsonObject& objeto, std::ostream& saida);
