#include "support/main_teste.h"
#include "transferencia/ficheiro_tabela_dat.h"

#include "util/runtime_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace FicheiroTabelaDat;

namespace {

QByteArray le(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void escreve(const QString &caminho, const QByteArray &b)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(b);
}

QByteArray txt(const QByteArray &t)
{
    QByteArray b;
    b.append(char(t.size() & 0xFF)).append(char(t.size() >> 8)).append(t);
    return b;
}

} // namespace

class TstFicheiroTabelaDat : public QObject {
    Q_OBJECT
private slots:
    void bytesExactos();
    void idaEVolta_data();
    void idaEVolta();
    void ficheiroInvalido_data();
    void ficheiroInvalido();
    void cabecalhoSemColunas_data();
    void cabecalhoSemColunas();
};

void TstFicheiroTabelaDat::bytesExactos()
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("ZelvaniTabAgencias.dat");
    const Coluna designacao = Coluna::de("Designacao", Genero::Varchar, 100);
    const Coluna data = Coluna::de("DataSys", Genero::DataHora);
    {
        Escritor e(caminho);
        e.cabecalho({designacao, data});
        e.valor(designacao, "Ana", false);
        e.valor(data, "2008-03-01T14:05:09", false);
        e.valor(designacao, QByteArray(), true);
        e.valor(data, QByteArray(), true);
        e.fecha();
    }
    QByteArray esperado("\x02\x00", 2);
    esperado += txt("Designacao") + txt("varchar") + QByteArray("\x64\x00\x00\x00", 4);
    esperado += txt("DataSys") + txt("datetime") + QByteArray("\x17\x00\x00\x00", 4);
    esperado += txt("Designacao") + QByteArray("\x08\x00\x03\x00" "Ana" "\xC8\x00", 9);
    esperado += txt("DataSys") + QByteArray("\x08\x00\x13\x00", 4) + "2008-03-01T14:05:09" + QByteArray("\x87\x00", 2);
    esperado += txt("Designacao") + QByteArray("\x01\x00\xC8\x00", 4);
    esperado += txt("DataSys") + QByteArray("\x08\x00\x00\x00\x87\x00", 6);
    QCOMPARE(le(caminho).toHex(' '), esperado.toHex(' '));
}

void TstFicheiroTabelaDat::idaEVolta_data()
{
    QTest::addColumn<int>("genero");
    QTest::addColumn<QByteArray>("escrito");
    QTest::addColumn<QVariant>("lido");
    QTest::addColumn<QByteArray>("etiqueta"); // the tag's two bytes
    const auto g = [](Genero x) { return int(x); };
    QTest::newRow("texto 1252") << g(Genero::Varchar) << QByteArray("caixa d'água") << QVariant("caixa d'água")
                                << QByteArray("\x08\x00", 2);
    QTest::newRow("texto fora do 1252") << g(Genero::Texto) << QByteArray("Hotel Łódź €") << QVariant("Hotel Łódź €")
                                        << QByteArray("\x1F\x00", 2);
    QTest::newRow("texto longo") << g(Genero::Texto) << QByteArray(70000, 'x') << QVariant(QString(70000, u'x'))
                                 << QByteArray("\x08\x00", 2);
    QTest::newRow("smallint") << g(Genero::Smallint) << QByteArray("-32768") << QVariant("-32768")
                              << QByteArray("\x02\x00", 2);
    QTest::newRow("moeda") << g(Genero::Dinheiro) << QByteArray("-922337203685477.5807")
                           << QVariant("-922337203685477.5807") << QByteArray("\x06\x00", 2);
    QTest::newRow("moeda inteira") << g(Genero::Dinheiro) << QByteArray("1234.5000") << QVariant("1234.5")
                                   << QByteArray("\x06\x00", 2);
    QTest::newRow("decimal") << g(Genero::Numerico) << QByteArray("-16777215") << QVariant("-16777215")
                             << QByteArray("\x0E\x00", 2);
    QTest::newRow("imagem") << g(Genero::Imagem) << QByteArray("\x00\x01\xFF", 3)
                            << QVariant(QByteArray("\x00\x01\xFF", 3)) << QByteArray("\x11\x20", 2);
    QTest::newRow("imagem vazia") << g(Genero::Imagem) << QByteArray("") << QVariant(QByteArray(""))
                                  << QByteArray("\x11\x20", 2);
    QTest::newRow("data") << g(Genero::DataHora) << QByteArray("2008-03-01T14:05:09")
                          << QVariant("2008-03-01 14:05:09") << QByteArray("\x08\x00", 2);
}

void TstFicheiroTabelaDat::idaEVolta()
{
    QFETCH(int, genero);
    QFETCH(QByteArray, escrito);
    QFETCH(QVariant, lido);
    QFETCH(QByteArray, etiqueta);
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("t.dat");
    const Coluna c = Coluna::de("Col", Genero(genero), 10);
    {
        Escritor e(caminho);
        e.cabecalho({c});
        e.valor(c, escrito, false);
        e.valor(c, QByteArray(), true);
        e.fecha();
    }
    QVERIFY(le(caminho).contains(txt("Col") + etiqueta));
    Leitor l(caminho);
    QCOMPARE(l.colunas().size(), 1);
    QCOMPARE(l.colunas()[0].tipo, c.tipo);
    QList<Valor> v;
    QVERIFY(l.linha(v));
    QCOMPARE(v[0].coluna, QStringLiteral("Col"));
    QCOMPARE(v[0].ado, c.ado);
    if (lido.typeId() == QMetaType::QByteArray)
        QCOMPARE(v[0].valor.toByteArray(), lido.toByteArray());
    else
        QCOMPARE(v[0].valor.toString(), lido.toString());
    QVERIFY(l.linha(v));
    QVERIFY(v[0].valor.isNull()); // NULL stays NULL, a date's empty text included
    QVERIFY(!l.linha(v));
}

void TstFicheiroTabelaDat::ficheiroInvalido_data()
{
    QTest::addColumn<QByteArray>("linhas");
    const QByteArray nome = txt("Col");
    QTest::newRow("registo a meio") << nome + QByteArray("\x08\x00\x05\x00" "ab", 6);
    QTest::newRow("linha incompleta") << nome + QByteArray("\x08\x00\x01\x00" "a\xC8\x00", 7);
    QTest::newRow("etiqueta não permitida") << nome + QByteArray("\x06\x00\x01\x00\x00\x00\x00\x00\x00\x00\x87\x00", 12)
                                                   + nome + QByteArray("\x01\x00\xC8\x00", 4);
    QTest::newRow("data mal formada") << nome + QByteArray("\x08\x00\x0A\x00" "2008-13-01\x87\x00", 16) + nome
                                             + QByteArray("\x01\x00\xC8\x00", 4);
    QTest::newRow("etiqueta desconhecida") << nome + QByteArray("\x63\x00\xC8\x00", 4) + nome + QByteArray("\x01\x00\xC8\x00", 4);
}

void TstFicheiroTabelaDat::ficheiroInvalido()
{
    QFETCH(QByteArray, linhas);
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("t.dat");
    // Two columns, so that one record alone is half a row.
    escreve(caminho, QByteArray("\x02\x00", 2) + txt("Col") + txt("varchar") + QByteArray("\x0A\x00\x00\x00", 4) + txt("Col")
                         + txt("varchar") + QByteArray("\x0A\x00\x00\x00", 4) + linhas);
    Leitor l(caminho);
    QList<Valor> v;
    QVERIFY_THROWS_EXCEPTION(RuntimeError, while (l.linha(v)) {});
}

void TstFicheiroTabelaDat::cabecalhoSemColunas_data()
{
    QTest::addColumn<QByteArray>("depois");
    QTest::newRow("nada depois") << QByteArray();
    QTest::newRow("registos depois") << txt("Col") + QByteArray("\x01\x00\xC8\x00", 4);
    QTest::newRow("lixo depois") << QByteArray(4096, '\x7F');
}

// Rows of no record never reach the end of the file: the header itself is refused.
void TstFicheiroTabelaDat::cabecalhoSemColunas()
{
    QFETCH(QByteArray, depois);
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("ZelvaniTabHoteis.dat");
    escreve(caminho, QByteArray("\x00\x00", 2) + depois);
    Leitor l(caminho);
    QVERIFY(l.colunas().isEmpty());
    const QString mensagem = caminho + ": o cabeçalho não indica nenhuma coluna.";
    QList<Valor> v;
    try {
        l.linha(v);
        QFAIL("a row read from a header of no column");
    } catch (const RuntimeError &e) {
        QCOMPARE(e.info().description, mensagem);
    }
    QList<Campo> campos;
    try {
        l.linhaBruta(campos);
        QFAIL("a row read from a header of no column");
    } catch (const RuntimeError &e) {
        QCOMPARE(e.info().description, mensagem);
    }
}

ZELVANI_TEST_GUILESS_MAIN(TstFicheiroTabelaDat)
#include "tst_ficheiro_tabela_dat.moc"
