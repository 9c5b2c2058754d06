#pragma once
// The one-character code that marks, in produto.lojas_leram, the store
// that cleared a product's sale message.

#include <cstdint>
#include <string>

// 1 "*"; below 10 the character 48 + n (its low byte: -1 gives "/"); 10 to
// 35 "A" to "Z"; 36 to 53 one of "@#$&+-!()={}[]<>;:"; 54 to 79 "a" to "z".
// From 80 on there is no code, and neither is there for a number whose
// low byte is a control character or the blank (-16 down to -48, and so
// on below, where the byte wraps): both raise Exception. Every code is
// ASCII except those of numbers below -48, whose low byte is decoded as
// Windows-1252; the result is UTF-8.
std::string CodigoLojasLeram(int32_t filialId);
