/*
 * Copies products with the reading on the calling thread and the writing on a second one, joined
 * by a bounded queue of batches. CopiarEmParalelo fills the batches, and TFila hands them over,
 * making the faster side wait. Terminar lets the writer finish what is queued, while Parar
 * discards it. An exception on either side is held until the writer has been joined.
 */
#include "data/UCopiaEmParalelo.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr size_t kPorLote = 1000;
// With one batch being filled and one being written, up to 10 batches, or 10,000 products, are
// held at once.
constexpr size_t kLotesEmEspera = 8;

using TLote = std::vector<TProdutoLimpo>;

class TFila {
public:
    // The reader's side: false once the writer has stopped.
    bool Entregar(TLote lote) {
        std::unique_lock<std::mutex> trava(mutex_);
        mudou_.wait(trava, [&] { return lotes_.size() < kLotesEmEspera || parou_; });
        if (parou_) return false;
        lotes_.push_back(std::move(lote));
        mudou_.notify_all();
        return true;
    }
    void Terminar() {
        std::lock_guard<std::mutex> trava(mutex_);
        fim_ = true;
        mudou_.notify_all();
    }
    // The writer's side: false at the end.
    bool Receber(TLote& lote) {
        std::unique_lock<std::mutex> trava(mutex_);
        // fim_ alone does not end the writer: batches still queued are delivered first, and only
        // an empty queue gives false.
        mudou_.wait(trava, [&] { return !lotes_.empty() || fim_; });
        if (lotes_.empty()) return false;
        lote = std::move(lotes_.front());
        lotes_.pop_front();
        mudou_.notify_all();
        return true;
    }
    void Parar() {
        std::lock_guard<std::mutex> trava(mutex_);
        parou_ = true;
        lotes_.clear();
        mudou_.notify_all();
    }

private:
    std::mutex mutex_;
    // Both sides wait on this one variable for different conditions, hence notify_all at every
    // change.
    std::condition_variable mudou_;
    std::deque<TLote> lotes_;
    bool fim_ = false;
    bool parou_ = false;
};

}  // namespace

void CopiarEmParalelo(const std::function<bool(TProdutoLimpo&)>& ler,
                      const std::function<void(const TProdutoLimpo&)>& gravar) {
    TFila fila;
    std::exception_ptr falhaDoGravador;
    std::thread gravador([&] {
        try {
            for (TLote lote; fila.Receber(lote);)
                for (const TProdutoLimpo& p : lote) gravar(p);
        } catch (...) {
            falhaDoGravador = std::current_exception();
            fila.Parar();
        }
    });
    std::exception_ptr falhaDoLeitor;
    try {
        TLote lote;
        lote.reserve(kPorLote);
        for (TProdutoLimpo p; ler(p);) {
            lote.push_back(std::move(p));
            if (lote.size() < kPorLote) continue;
            // False means the writer failed, so reading on would be useless.
            if (!fila.Entregar(std::move(lote))) break;
            lote = TLote();
            lote.reserve(kPorLote);
        }
        // The last batch is usually short of kPorLote and has not been handed over yet.
        if (!lote.empty()) fila.Entregar(std::move(lote));
    } catch (...) {
        falhaDoLeitor = std::current_exception();
        fila.Parar();
    }
    // Needed after a failed read too: Parar empties the queue, but only fim_ lets a waiting
    // Receber return, and without it join would never end.
    fila.Terminar();
    gravador.join();
    // When both sides failed, the reader's exception is the one passed on.
    if (falhaDoLeitor) std::rethrow_exception(falhaDoLeitor);
    if (falhaDoGravador) std::rethrow_exception(falhaDoGravador);
}
