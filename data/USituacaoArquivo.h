#pragma once
// What a settings file beside the executable is like on disk: there, a
// folder or another thing that is not a regular file (a named pipe, a
// device), unreadable, empty, readable by every user of the machine.

#include <string>

struct TSituacaoArquivo {
    enum class TEstado { Lido, Ausente, Pasta, NaoRegular, Ilegivel, Vazio };

    std::string Caminho;
    TEstado Estado = TEstado::Ausente;
    std::string Motivo;            // the system's reason, when Ilegivel
    std::string Conselho;          // what to do about it, when known (see ConselhoDoGrupo)
    bool LegivelPorTodos = false;  // "others" may read it (mode o+r)

    // What is wrong, in words ("não existe", with the example to copy when
    // one is installed beside it, "é uma pasta, não um arquivo",
    // "não pôde ser lido (Permission denied)", "está vazio"); empty when
    // the file was read.
    std::string Problema() const;
};

// Looks at the file and reads it once. Blank bytes only count as empty.
// Anything but a regular file is never opened: a named pipe would wait for
// a writer for ever.
TSituacaoArquivo ExaminarArquivo(const std::string& caminho);

// For a path the user was refused (EACCES): when the group of the file, or
// of its folder, may reach it and the user is not in that group, the
// sentence that says so and gives the command that adds the user
// ("sudo adduser maria caixa"); empty otherwise.
std::string ConselhoDoGrupo(const std::string& caminho);
