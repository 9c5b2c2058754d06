#pragma once
// A copy passed from the thread that reads it to one that writes it, in
// batches, so that reading the next rows and writing the last ones go on at
// the same time, with a bounded number of rows between the two.

#include <functional>

#include "data/UJornalLimpezas.h"

// Reads with ler (true while it gave a product) on the calling thread and
// writes each product with gravar, in order, on a thread of its own. The
// first failure of either side ends both (the reader stops reading, the
// writer what is left) and is passed on once the writer has stopped.
void CopiarEmParalelo(const std::function<bool(TProdutoLimpo&)>& ler,
                      const std::function<void(const TProdutoLimpo&)>& gravar);
