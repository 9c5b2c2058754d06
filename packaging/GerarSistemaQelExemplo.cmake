# Writes sistema_qel.ini.example with its "senha" scrambled for this build's
# key by the build's own apagar-mensagem-venda-senha, so that the example
# always holds the password it says it holds.
#   cmake -DFERRAMENTA=<helper> -DENTRADA=<template> -DSAIDA=<example> -P GerarSistemaQelExemplo.cmake
set(senha_arquivo "${SAIDA}.entrada")
file(WRITE "${senha_arquivo}" "exemplo\n")
execute_process(COMMAND "${FERRAMENTA}" --seed 90
  INPUT_FILE "${senha_arquivo}"
  OUTPUT_VARIABLE AMV_SENHA_EXEMPLO OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE resultado)
file(REMOVE "${senha_arquivo}")
if(NOT resultado EQUAL 0 OR AMV_SENHA_EXEMPLO STREQUAL "")
  message(FATAL_ERROR "apagar-mensagem-venda-senha failed (${resultado}): no example password")
endif()
configure_file("${ENTRADA}" "${SAIDA}" @ONLY)
