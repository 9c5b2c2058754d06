#pragma once
// The store of a test: the settings file that reaches a private MariaDB, its
// products as rows of text, and a data folder of the test's own for the
// journal.

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "data/DeploySettings.h"
#include "tests/support/TestUtil.h"
#include "tests/support/PrivateMariaDb.h"

inline QByteArray IniDaLoja(const PrivateMariaDb& db, const QByteArray& extra = {}) {
    const QByteArray senha = testutil::Embaralhar(testutil::Bytes(db.Password()), DeploySettings::ChaveSenha, 0x5A);
    return "[ip]\r\nlocal=127.0.0.1:" + QByteArray::number(db.Port()) +
           "\r\ndatabase=" + testutil::Bytes(db.Database()) + "\r\nusuario=" + testutil::Bytes(db.User()) +
           "\r\nsenha=" + senha + "\r\n" + extra;
}

// Rows as "a|b|c", NULL as nulo; texto(value) writes each value.
template <typename Texto>
QStringList LinhasDe(const SqlRows& rows, const QString& nulo, Texto texto) {
    QStringList linhas;
    for (const SqlRow& r : rows) {
        QStringList campos;
        for (const auto& c : r) campos << (c ? texto(QString::fromStdString(*c)) : nulo);
        linhas << campos.join(QLatin1Char('|'));
    }
    return linhas;
}
inline QStringList LinhasDe(const SqlRows& rows, const QString& nulo) {
    return LinhasDe(rows, nulo, [](const QString& valor) { return valor; });
}

// Every product, every column, NULL told from empty.
inline QStringList TodosOsProdutos(const PrivateMariaDb& db) {
    return LinhasDe(db.Query("SELECT * FROM produto ORDER BY 1"), "NULL",
                    [](const QString& valor) { return "'" + valor + "'"; });
}

// A data folder of the test's own as $XDG_DATA_HOME: the journal goes there.
inline std::unique_ptr<QTemporaryDir> DadosProprios() {
    auto dados = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", dados->filePath("share").toUtf8());
    return dados;
}
