// Replays every file of a fuzz target's corpus folder (AMV_FUZZ_CORPUS)
// through its entry point. A broken property aborts, and so fails the row.

#include <QDir>
#include <QtTest>

#include "fuzz/FuzzCheck.h"

class TestFuzzReplay : public QObject {
    Q_OBJECT

private slots:
    void replay_data();
    void replay();
};

void TestFuzzReplay::replay_data() {
    QTest::addColumn<QString>("path");
    const QDir corpus(QStringLiteral(AMV_FUZZ_CORPUS));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    if (files.isEmpty()) qFatal("no corpus in %s", AMV_FUZZ_CORPUS);
    for (const QString& name : files) QTest::newRow(qPrintable(name)) << corpus.filePath(name);
}

void TestFuzzReplay::replay() {
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray bytes = file.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
}

QTEST_GUILESS_MAIN(TestFuzzReplay)
#include "test_fuzz_replay.moc"
