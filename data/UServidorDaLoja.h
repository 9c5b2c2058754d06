#pragma once
// What the store's server says of itself: the identity a clearing records
// and a restore compares (not the spelling of the settings), which of the
// store's tables keep no transactions, and whether the account may lock
// produto.

#include <string>
#include <vector>

class TMyConnection;

struct LojaDoBanco {
    std::string Chave;  // "@@hostname:@@port/DATABASE()", as the server answers
    std::string Cnpj;   // identificacao_servidor's cnpj_servidor; empty when there is none
    bool operator==(const LojaDoBanco&) const = default;
};

// Asks the server (MySQL 5.5 and later, MariaDB). A store without
// identificacao_servidor, or with no CNPJ in it, gives an empty Cnpj.
// Raises EMyError.
LojaDoBanco LerLojaDoBanco(TMyConnection& conexao);

// The tables the clearing reads and writes, each with its engine.
struct TTabelaDaLoja {
    std::string Nome, Motor;
    bool Transacional = true;
};

// produto, vexo_pbm_prod and identificacao_servidor as the server has them
// (a table the database lacks is not listed). Raises EMyError.
std::vector<TTabelaDaLoja> TabelasDaLoja(TMyConnection& conexao);

// False when produto's engine keeps no transactions (MyISAM, Aria, MEMORY...):
// FOR UPDATE and ROLLBACK do nothing there, so the clearing and the restore
// hold it with LOCK TABLES instead, where the account may.
bool ProdutoTransacional(TMyConnection& conexao);

// Takes LOCK TABLES produto <modo> ("READ" or "WRITE"). The server is asked
// by trying: false, with nothing locked, when it refuses for want of the
// LOCK TABLES privilege (1044, "Access denied ... to database"), which an
// account of only SELECT and UPDATE lacks; any other failure raises EMyError.
bool TravarProduto(TMyConnection& conexao, const char* modo);
