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
    bool LegivelPorTodos = false;  // "others" may read it (mode o+r)

    // What is wrong, in words ("não existe", "é uma pasta, não um arquivo",
    // "não pôde ser lido (Permission denied)", "está vazio"); empty when
    // the file was read.
    std::string Problema() const;
};

// Looks at the file and reads it once. Blank bytes only count as empty.
// Anything but a regular file is never opened: a named pipe would wait for
// a writer for ever.
TSituacaoArquivo ExaminarArquivo(const std::string& caminho);
