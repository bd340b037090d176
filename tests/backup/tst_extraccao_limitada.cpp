// An archive a restore extracts is held to what the restore expects: its own members only, each
// no larger than it says, all together no more than there is room for. Hostile archives (a
// megabyte that inflates to a gigabyte, a hundred thousand members) are refused with nothing
// left on disk, each extracted in a child process under a memory limit; the time and memory
// each refusal took are printed, not asserted.

#include "apoio_limitado.h"
#include "apoio_zip.h"
#include "services/zip_archive.h"
#include "support/main_teste.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

namespace {

using apoio_zip::poe;

struct MembroCru {
    QByteArray nome;
    QByteArray dados;   // as stored
    bool deflate = false;
    quint32 crc = 0;
    quint32 declarado = 0;
};

// An archive written record by record, its end in zip64 form when it holds more than 65535 members.
QByteArray arquivo(const QList<MembroCru> &membros)
{
    QByteArray z, central;
    for (const MembroCru &m : membros) {
        const auto local = quint32(z.size());
        const auto comum = [&](QByteArray &b) {
            poe(b, quint16(20), quint16(0), quint16(m.deflate ? 8 : 0), quint16(0), quint16(0x21), m.crc,
                quint32(m.dados.size()), m.declarado, quint16(m.nome.size()), quint16(0));
        };
        poe(z, quint32(0x04034b50));
        comum(z);
        z += m.nome;
        z += m.dados;
        poe(central, quint32(0x02014b50), quint16(20));
        comum(central);
        poe(central, quint16(0), quint16(0), quint16(0), quint32(0), local);
        central += m.nome;
    }
    const auto inicio = quint64(z.size());
    z += central;
    const auto n = quint64(membros.size());
    if (n > 0xFFFF) {
        const auto registo = quint64(z.size());
        poe(z, quint32(0x06064b50), quint64(44), quint16(45), quint16(45), quint32(0), quint32(0), n, n,
            quint64(central.size()), inicio);
        poe(z, quint32(0x07064b50), quint32(0), registo, quint32(1));
        poe(z, quint32(0x06054b50), quint16(0), quint16(0), quint16(0xFFFF), quint16(0xFFFF), quint32(0xFFFFFFFFu),
            quint32(0xFFFFFFFFu), quint16(0));
    } else {
        poe(z, quint32(0x06054b50), quint16(0), quint16(0), quint16(n), quint16(n), quint32(central.size()),
            quint32(inicio), quint16(0));
    }
    return z;
}

// A gigabyte of zeros deflated: about a megabyte.
MembroCru gigabyte(const QByteArray &nome, quint32 declarado)
{
    MembroCru m{nome, {}, true, 0, declarado};
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, -15, 9, Z_RLE);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray saida(1 << 20, Qt::Uninitialized);
    quint32 crc = crc32(0, nullptr, 0);
    for (int i = 0; i < 1024; ++i) {
        crc = crc32(crc, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(zeros.size()));
        s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        s.avail_in = uInt(zeros.size());
        const int fim = i == 1023 ? Z_FINISH : Z_NO_FLUSH;
        do {
            s.next_out = reinterpret_cast<Bytef *>(saida.data());
            s.avail_out = uInt(saida.size());
            deflate(&s, fim);
            m.dados.append(saida.constData(), saida.size() - qsizetype(s.avail_out));
        } while (s.avail_out == 0);
    }
    deflateEnd(&s);
    m.crc = crc;
    return m;
}

MembroCru guardado(const QByteArray &nome, const QByteArray &dados)
{
    return {nome, dados, false, quint32(crc32(0, reinterpret_cast<const Bytef *>(dados.constData()), uInt(dados.size()))),
            quint32(dados.size())};
}

void escreve(const QString &caminho, const QByteArray &conteudo)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(conteudo), conteudo.size());
}

QStringList ficheiros(const QString &pasta) { return QDir(pasta).entryList(QDir::Files | QDir::Hidden); }

} // namespace

class TstExtraccaoLimitada : public QObject {
    Q_OBJECT
private slots:
    void recusado_data();
    void recusado();
    void soOsEsperados();
};

void TstExtraccaoLimitada::recusado_data()
{
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("mensagem");
    const MembroCru primeiro = guardado("ZelvaniTabAgencias.dat", QByteArray(1000, 'a'));
    // What fits the disk, said honestly: refused before a byte is written.
    QTest::newRow("1 GB declarado, 512 MB livres")
        << arquivo({primeiro, gigabyte("ZelvaniTabHoteis.dat", 1u << 30)}) << qint64(512) * (1 << 20)
        << "O arquivo x.zip declara 1024.0 MB de ficheiros a extrair, mais do que os 512.0 MB que há para eles em %1.";
    // A megabyte declared, a gigabyte inflated: stopped at the declared size, the first member gone too.
    QTest::newRow("1 GB declarado como 1 MB")
        << arquivo({primeiro, gigabyte("ZelvaniTabHoteis.dat", 1u << 20)}) << qint64(-1)
        << "ZelvaniTabHoteis.dat: os dados comprimidos estão danificados";
    QList<MembroCru> muitos;
    for (int i = 0; i < 100000; ++i)
        muitos << guardado("ZelvaniTab" + QByteArray::number(i) + ".dat", "x");
    QTest::newRow("100000 membros") << arquivo(muitos) << qint64(-1)
                                    << "O arquivo x.zip contém 100000 ficheiros, mais do que os 4096 que uma cópia pode ter.";
    QTest::newRow("o mesmo membro duas vezes")
        << arquivo({primeiro, guardado("zelvanitabagencias.DAT", "b")}) << qint64(-1)
        << "O arquivo x.zip contém o ficheiro zelvanitabagencias.DAT mais de uma vez.";
}

void TstExtraccaoLimitada::recusado()
{
    QFETCH(QByteArray, zip);
    QFETCH(qint64, total);
    QFETCH(QString, mensagem);
    QTemporaryDir pasta, destino;
    escreve(pasta.filePath("x.zip"), zip);
    ZipArchive::LimitesExtraccao limites;
    limites.total = total;
    limites.membros = QStringList{"ZelvaniTabAgencias.dat", "ZelvaniTabHoteis.dat"};
    const apoio_limitado::Medida m = apoio_limitado::corre([&] {
        const auto r = ZipArchive::extract(pasta.filePath("x.zip"), "*.dat", destino.path(), {},
                                           QTest::currentDataTag() == QByteArray("100000 membros")
                                               ? ZipArchive::LimitesExtraccao{}
                                               : limites);
        return r.ok ? QStringLiteral("extraído") : r.erro;
    });
    qInfo("%s (%.1f MB): %.3f s, %ld kB", QTest::currentDataTag(), double(zip.size()) / (1 << 20), m.segundos, m.memoriaKb);
    QCOMPARE(m.saida, mensagem.contains(u"%1") ? mensagem.arg(destino.path()) : mensagem);
    QCOMPARE(ficheiros(destino.path()), QStringList());
}

// Only the members named are written, each under the bound of its own; the rest stay in the archive.
void TstExtraccaoLimitada::soOsEsperados()
{
    QTemporaryDir pasta, destino;
    escreve(pasta.filePath("x.zip"), arquivo({guardado("ZelvaniTabHoteis.dat", "hoteis"), guardado("outro.dat", "x"),
                                              guardado("OSTRELEXInfo.xml", QByteArray(2 << 20, ' '))}));
    ZipArchive::LimitesExtraccao limites;
    limites.membros = QStringList{"zelvanitabhoteis.dat"};
    auto r = ZipArchive::extract(pasta.filePath("x.zip"), "*.*", destino.path(), {}, limites);
    QVERIFY2(r.ok, qPrintable(r.erro));
    QCOMPARE(ficheiros(destino.path()), QStringList{"ZelvaniTabHoteis.dat"});

    r = ZipArchive::extract(pasta.filePath("x.zip"), "OSTRELEXInfo.xml", destino.path(), {},
                            {{"OSTRELEXInfo.xml"}, 1 << 20});
    QVERIFY(!r.ok);
    QCOMPARE(r.erro, QStringLiteral("O ficheiro OSTRELEXInfo.xml do arquivo x.zip declara 2.0 MB, mais do que os 1.0 MB "
                                    "que pode ter."));
    QCOMPARE(ficheiros(destino.path()), QStringList{"ZelvaniTabHoteis.dat"});
}

ZELVANI_TEST_GUILESS_MAIN(TstExtraccaoLimitada)
#include "tst_extraccao_limitada.moc"
