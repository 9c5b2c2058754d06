#pragma once
// The dialog that puts a clearing back: the clearings the undo service lists
// for the window's connection, and the command that asks, has the service
// restore the chosen one (again, on its own question, when it was restored
// already) and shows what it did.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "data/UServicoDeRestauracao.h"

class QLabel;
class QPushButton;
class QTableWidget;
class TMyConnection;

class TFRestaurar : public QDialog {
public:
    // Lists the clearings of the connection's store (raises EJornalLimpezas
    // when the journal cannot be opened).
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
    void btnRestaurarClick();
    TRestauracao Restaurar(int64_t numero, bool deNovo);
    int64_t NumeroEscolhido() const;  // 0 when no row is chosen

    TServicoDeRestauracao FServico;
    std::vector<TLimpeza> FLimpezas;  // as listed, newest first
    std::vector<int64_t> FNumeros;
};
