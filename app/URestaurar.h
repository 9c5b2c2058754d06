#pragma once
// The dialog that puts a clearing back: this database's clearings from the
// journal, newest first, and the command that restores the chosen one under
// the same rules as --restaurar.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "data/UJornalLimpezas.h"

class QLabel;
class QPushButton;
class QTableWidget;
class TMyConnection;

class TFRestaurar : public QDialog {
public:
    // Opens the journal, if there is one (raises EJornalLimpezas when it
    // cannot), and lists the clearings made on the connection's store.
    explicit TFRestaurar(TMyConnection& conexao, QWidget* parent = nullptr);
    ~TFRestaurar() override;

    QTableWidget* grdLimpezas;
    QLabel* lblLimpezas;
    QPushButton* btnRestaurar;
    QPushButton* btnFechar;

    // Run after every restore that changed the store, once its counts were shown.
    std::function<void()> AoRestaurar;

    // The number of the clearing on each row, in row order.
    const std::vector<int64_t>& Numeros() const { return FNumeros; }

private:
    void CriarControles();
    void CarregarLimpezas();
    std::vector<TLimpeza> LimpezasDestaLoja();
    void btnRestaurarClick();
    int64_t NumeroEscolhido() const;  // 0 when no row is chosen

    TMyConnection& FConexao;
    std::unique_ptr<TJornalLimpezas> FJornal;  // none when no clearing was ever made here
    std::vector<TLimpeza> FLimpezas;           // as listed, newest first
    std::vector<int64_t> FNumeros;
};
