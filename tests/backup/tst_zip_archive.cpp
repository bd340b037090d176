/*
 * Checks that archives can be written, listed, read and refused through ZipArchive. Ordinary ones
 * are made by pack() or emMemoria(); libzip is used directly to look at what pack() wrote and to
 * make members with names of the test's choosing, while apoio_zip supplies archives whose stated
 * sizes, checksums or streams do not match their content. They are then read by extraction to a
 * folder, in place through Leitura, or from memory with deMemoria(). Each test works in temporary
 * folders of its own and shares no state with the others.
 */
#include "apoio_zip.h"
#include "services/zip_archive.h"
#include "support/main_teste.h"
#include "support/pasta_cheia.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

#include <cerrno>

namespace {

// The QFile goes out of scope on return, which flushes and closes it, so the archive code can open
// the path straight away.
void escreve(const QString &caminho, const QByteArray &conteudo)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

// A file that cannot be opened gives a marker text, so it is never mistaken for an empty one and
// the failed comparison shows what happened.
QByteArray le(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<em falta>");
}

// An archive made directly with libzip, members named as the test wants them.
void arquivoCru(const QString &caminho, const QList<QPair<QByteArray, QByteArray>> &membros)
{
    int erro = 0;
    // ZIP_TRUNCATE starts from an empty archive even when the path already exists.
    zip_t *za = zip_open(QFile::encodeName(caminho).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    QVERIFY(za);
    // The members' bytes stay in `membros` until zip_close has read them.
    for (const auto &[nome, conteudo] : membros) {
        // The final 0 tells libzip not to free the buffer, which still belongs to `membros`. The
        // loop goes by reference for the same reason: copies would be gone before zip_close reads
        // them.
        zip_source_t *s = zip_source_buffer(za, conteudo.constData(), static_cast<zip_uint64_t>(conteudo.size()), 0);
        // Names are handed over as they stand, which is how entries such as ".." or one with a
        // backslash get into an archive.
        QVERIFY(zip_file_add(za, nome.constData(), s, ZIP_FL_ENC_RAW) >= 0);
    }
    // The archive is written only now, and the handle is freed with it.
    QCOMPARE(zip_close(za), 0);
}

} // namespace

class TstZipArchive : public QObject {
    Q_OBJECT
private slots:
    void idaEVolta_data();
    void idaEVolta();
    void padroes_data();
    void padroes();
    void nomesHostis_data();
    void nomesHostis();
    void arquivoDanificado();
    void extraccaoSemLugar_data();
    void extraccaoSemLugar();
    void progresso();
    void ficheiroGrande();
    void leituraNoLugar_data();
    void leituraNoLugar();
    void leituraNoLugarDanificada_data();
    void leituraNoLugarDanificada();
    void deMemoriaRecusado_data();
    void deMemoriaRecusado();
    void deMemoriaNoLimite();
    void leituraNoLugarDeclaraDeMais();
    void deflateSemBlocoFinal_data();
    void deflateSemBlocoFinal();
};

namespace {

// A file of `tamanho` bytes of varied text, as dumps and data files are.
QByteArray texto(qsizetype tamanho)
{
    // The numbers start from a fixed seed and wrap at 32 bits, so a given size gives the same
    // bytes in every run. The last record may go past the size asked for, hence the truncation;
    // size 0 gives an empty array.
    QByteArray b;
    quint32 x = 12345;
    while (b.size() < tamanho) {
        x = x * 1103515245u + 12345u;
        b += "Registo " + QByteArray::number(x % 100000) + (x & 0x100 ? " Lisboa\t" : " Porto\n");
    }
    b.truncate(tamanho);
    return b;
}

// A member read through in pieces of `bloco` bytes; "<falhou: why>" when reading fails.
QByteArray leMembro(ZipArchive::Membro &m, qint64 bloco)
{
    // le() returns the number of bytes read, 0 at the end and a negative number on failure. What
    // was read before a failure is dropped, so a damaged member can never compare equal to its
    // data.
    QByteArray r, b(bloco, Qt::Uninitialized);
    for (;;) {
        const qint64 n = m.le(b.data(), bloco);
        if (n < 0)
            return "<falhou: " + m.erro().toUtf8() + ">";
        if (n == 0)
            return r;
        r.append(b.constData(), n);
    }
}

} // namespace

void TstZipArchive::idaEVolta_data()
{
    // Level 0 must store the member as it is; the other levels must deflate it. The method is read
    // back from the archive.
    QTest::addColumn<int>("nivel");
    QTest::addColumn<int>("metodo");
    QTest::newRow("0 guarda") << 0 << int(ZIP_CM_STORE);
    QTest::newRow("3") << 3 << int(ZIP_CM_DEFLATE);
    QTest::newRow("9") << 9 << int(ZIP_CM_DEFLATE);
}

void TstZipArchive::idaEVolta()
{
    QFETCH(int, nivel);
    QFETCH(int, metodo);
    QTemporaryDir origem, destino;
    const QByteArray grande = QByteArray("Zelvani ").repeated(20000);
    escreve(origem.filePath("ZelvaniTabA.dat"), grande);
    escreve(origem.filePath("OSTRELEXInfo.xml"), "<xml/>");
    const QString zip = origem.filePath("Exporta.zip");
    // The members are expected in the order of this list, under their bare file names without the
    // folder.
    const auto r = ZipArchive::pack(zip, {origem.filePath("ZelvaniTabA.dat"), origem.filePath("OSTRELEXInfo.xml")}, nivel);
    QVERIFY2(r.ok, qPrintable(r.erro));

    int erro = 0;
    zip_t *za = zip_open(QFile::encodeName(zip).constData(), ZIP_RDONLY, &erro);
    QVERIFY(za);
    QCOMPARE(zip_get_num_entries(za, 0), 2);
    QCOMPARE(QString::fromUtf8(zip_get_name(za, 0, 0)), QStringLiteral("ZelvaniTabA.dat"));
    QCOMPARE(QString::fromUtf8(zip_get_name(za, 1, 0)), QStringLiteral("OSTRELEXInfo.xml"));
    zip_stat_t st;
    zip_stat_index(za, 0, 0, &st);
    QCOMPARE(int(st.comp_method), metodo);
    // Closes the handle without writing anything back, before the archive is opened again for
    // extraction.
    zip_discard(za);

    const auto x = ZipArchive::extract(zip, "*.*", destino.path());
    QVERIFY2(x.ok, qPrintable(x.erro));
    // The result lists the full paths written, in the archive's order.
    QCOMPARE(x.ficheiros, QStringList({destino.filePath("ZelvaniTabA.dat"), destino.filePath("OSTRELEXInfo.xml")}));
    QCOMPARE(le(destino.filePath("ZelvaniTabA.dat")), grande);
}

void TstZipArchive::padroes_data()
{
    QTest::addColumn<QString>("especificacao");
    QTest::addColumn<QStringList>("extraidos");
    // Patterns and plain names ignore case, so "*.dat" also takes B.DAT; the expected lists follow
    // the archive's order.
    QTest::newRow("*.dat") << "*.dat" << QStringList{"a.dat", "B.DAT"};
    QTest::newRow("*.xml") << "*.xml" << QStringList{"OSTRELEXInfo.xml"};
    QTest::newRow("um nome noutra caixa") << "ostrelexinfo.XML" << QStringList{"OSTRELEXInfo.xml"};
    QTest::newRow("*.*") << "*.*" << QStringList{"a.dat", "B.DAT", "OSTRELEXInfo.xml"};
}

void TstZipArchive::padroes()
{
    QFETCH(QString, especificacao);
    QFETCH(QStringList, extraidos);
    QTemporaryDir pasta, destino;
    // Windows paths and a directory entry, as archives from elsewhere have them.
    arquivoCru(pasta.filePath("x.zip"),
               {{"pasta\\a.dat", "1"}, {"outra/B.DAT", "2"}, {"dir/", ""}, {"OSTRELEXInfo.xml", "3"}});
    // Both kinds of separator are cut away: "pasta\a.dat" must come out as a.dat and "outra/B.DAT"
    // as B.DAT.
    const auto r = ZipArchive::extract(pasta.filePath("x.zip"), especificacao, destino.path());
    QVERIFY2(r.ok, qPrintable(r.erro));
    QStringList nomes;
    for (const QString &f : r.ficheiros)
        nomes << QFileInfo(f).fileName();
    QCOMPARE(nomes, extraidos);
    // Only files directly in the folder are counted. Equal numbers mean that nothing ended up in a
    // subfolder and that the directory entry gave no file.
    QCOMPARE(QDir(destino.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), extraidos.size());
}

void TstZipArchive::nomesHostis_data()
{
    // In each of these, what remains after the last separator is "." or "..", which cannot name a
    // file, so there is no bare name to fall back on.
    QTest::addColumn<QByteArray>("nome");
    QTest::newRow("..") << QByteArray("..");
    QTest::newRow("termina em /..") << QByteArray("a/..");
    QTest::newRow("termina em \\.") << QByteArray("a\\.");
}

void TstZipArchive::nomesHostis()
{
    QFETCH(QByteArray, nome);
    QTemporaryDir pasta;
    // The destination lies one level below the temporary folder, so a file that landed beside it
    // could be looked for there.
    QDir(pasta.path()).mkdir("dentro");
    const QString destino = pasta.filePath("dentro");
    arquivoCru(pasta.filePath("x.zip"), {{nome, "mau"}});
    // Such a member makes the whole extraction fail with a message; it is not passed over in
    // silence.
    const auto r = ZipArchive::extract(pasta.filePath("x.zip"), "*.*", destino);
    QVERIFY(!r.ok);
    QVERIFY(!r.erro.isEmpty());
    // A path that climbs out only ever lands inside, under its bare name.
    arquivoCru(pasta.filePath("y.zip"), {{"../../fora.dat", "x"}});
    const auto y = ZipArchive::extract(pasta.filePath("y.zip"), "*.dat", destino);
    QVERIFY(y.ok);
    QCOMPARE(y.ficheiros, QStringList{QDir(destino).filePath("fora.dat")});
    QVERIFY(!QFile::exists(pasta.filePath("fora.dat")));
}

void TstZipArchive::arquivoDanificado()
{
    QTemporaryDir pasta;
    escreve(pasta.filePath("a.dat"), QByteArray("abcdefgh").repeated(5000));
    const QString zip = pasta.filePath("x.zip");
    // Level 0 keeps the 40,000 bytes as they are, so offset 200, well past the short header at the
    // front, falls inside the content.
    QVERIFY(ZipArchive::pack(zip, {pasta.filePath("a.dat")}, 0).ok);
    QByteArray bytes = le(zip);

    // A damaged member: its stored bytes changed, the checksum no longer holds.
    QByteArray danificado = bytes;
    // An XOR with a value other than zero changes the byte whatever it was, so the checksum is
    // sure to differ.
    danificado[200] = char(danificado[200] ^ 0x55);
    escreve(zip, danificado);
    QTemporaryDir destino;
    auto r = ZipArchive::extract(zip, "*.dat", destino.path());
    QVERIFY(!r.ok);
    // Content reaches the disk before its checksum can be judged, so the failure has to take the
    // file away again.
    QVERIFY(!QFile::exists(destino.filePath("a.dat")));
    // The archive's fault, not the folder's.
    QCOMPARE(r.erroSistema, 0);

    // A truncated archive.
    escreve(zip, bytes.left(bytes.size() / 2));
    // A zip keeps its directory of members at the end, so half a file has lost it. The bytes come
    // from the undamaged copy, to keep the two faults apart.
    r = ZipArchive::extract(zip, "*.dat", destino.path());
    QVERIFY(!r.ok);

    // No archive at all.
    QVERIFY(!ZipArchive::extract(pasta.filePath("nada.zip"), "*.*", destino.path()).ok);
    // Packing a file that is not there leaves no archive.
    QVERIFY(!ZipArchive::pack(pasta.filePath("novo.zip"), {pasta.filePath("nada.dat")}, 7).ok);
    // A failed pack must not leave a file that could be taken for a finished archive.
    QVERIFY(!QFile::exists(pasta.filePath("novo.zip")));
}

void TstZipArchive::extraccaoSemLugar_data()
{
    // livres is the room given to the destination, here 262,144 bytes in both rows. total is the
    // caller's bound, and -1 leaves the bound to the disk.
    QTest::addColumn<qint64>("livres");
    QTest::addColumn<qint64>("total"); // LimitesExtraccao::total
    // Bounded by the disk: refused before a byte is written.
    QTest::newRow("sem lugar declarado") << qint64(256 << 10) << qint64(-1);
    // Bounded by the caller: the disk fills as the member is written.
    QTest::newRow("disco cheio a meio") << qint64(256 << 10) << (qint64(1) << 30);
}

// A folder without room for what the archive holds: the failure says the folder's disk is full
// (ENOSPC), so the caller tells the folder rather than the archive, and leaves nothing there.
void TstZipArchive::extraccaoSemLugar()
{
    QFETCH(qint64, livres);
    QFETCH(qint64, total);
    QTemporaryDir pasta;
    // 20 bytes repeated 50,000 times make 1,000,000 bytes, nearly four times the room. The archive
    // itself is in the other folder and takes none of it.
    escreve(pasta.filePath("a.dat"), QByteArray("uma linha da tabela\n").repeated(50000));
    const QString zip = pasta.filePath("x.zip");
    QVERIFY(ZipArchive::pack(zip, {pasta.filePath("a.dat")}, 7).ok);
    apoio::PastaCheia destino(livres);
    // A machine where the small folder cannot be set up skips the test, with the reason, and does
    // not fail it.
    if (!destino.porque().isEmpty())
        QSKIP(qPrintable(destino.porque()));
    ZipArchive::LimitesExtraccao limites;
    limites.total = total;
    const auto r = ZipArchive::extract(zip, "*.dat", destino.caminho(), {}, limites);
    QVERIFY(!r.ok);
    QCOMPARE(r.erroSistema, ENOSPC);
    QCOMPARE(destino.outras(), QStringList());
}

void TstZipArchive::progresso()
{
    QTemporaryDir pasta, destino;
    escreve(pasta.filePath("a.dat"), QByteArray(300000, 'z'));
    QList<int> pack;
    QVERIFY(ZipArchive::pack(pasta.filePath("x.zip"), {pasta.filePath("a.dat")}, 7,
                             [&](const QString &, int p) { pack << p; })
                .ok);
    // How many steps are reported is left open: there must be at least one, they may not go back,
    // and the last must be 100.
    QVERIFY(!pack.isEmpty());
    QCOMPARE(pack.last(), 100);
    QVERIFY(std::is_sorted(pack.cbegin(), pack.cend()));

    QList<QPair<QString, int>> eventos;
    QVERIFY(ZipArchive::extract(pasta.filePath("x.zip"), "*.dat", destino.path(),
                                [&](const QString &item, int p) { eventos << qMakePair(item, p); })
                .ok);
    // Extracting one member reports twice, 0 when it begins and 100 when it is done.
    QCOMPARE(eventos.size(), 2);
    QCOMPARE(eventos[0].second, 0);
    // After the first blank: the full path being written.
    QCOMPARE(eventos[0].first.section(u' ', 1), destino.filePath("a.dat"));
    QCOMPARE(eventos[1].second, 100);
}

// A file of several megabytes is deflated in pieces on several threads: the member must still
// be one deflate stream with the file's checksum, readable back byte for byte.
void TstZipArchive::ficheiroGrande()
{
    QTemporaryDir pasta, destino;
    QByteArray grande;
    quint32 x = 12345;
    // The 777 extra bytes keep the size off a whole number of megabytes, so the content does not
    // divide evenly.
    while (grande.size() < 9 * 1024 * 1024 + 777) {
        x = x * 1103515245u + 12345u;
        grande += "Registo " + QByteArray::number(x % 100000) + (x & 0x100 ? " Lisboa\t" : " Porto\n");
    }
    escreve(pasta.filePath("grande.dat"), grande);
    escreve(pasta.filePath("b.xml"), "<xml/>");
    QList<int> pack;
    const QString zip = pasta.filePath("x.zip");
    const auto r = ZipArchive::pack(zip, {pasta.filePath("grande.dat"), pasta.filePath("b.xml")}, 7,
                                    [&](const QString &, int p) { pack << p; });
    QVERIFY2(r.ok, qPrintable(r.erro));
    // Progress may not go back, in whatever order the threads finish their pieces, and it covers
    // both files up to 100.
    QVERIFY(std::is_sorted(pack.cbegin(), pack.cend()));
    QCOMPARE(pack.last(), 100);

    int erro = 0;
    // ZIP_CHECKCONS makes libzip compare the archive's headers with each other on opening, so a
    // wrong size or offset written by pack() would show up here.
    zip_t *za = zip_open(QFile::encodeName(zip).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &erro);
    QVERIFY(za);
    zip_stat_t st;
    zip_stat_index(za, 0, 0, &st);
    QCOMPARE(int(st.comp_method), int(ZIP_CM_DEFLATE));
    QCOMPARE(qint64(st.size), qint64(grande.size()));
    // Text this repetitive must shrink to under half; a member that had merely been wrapped
    // without compression would not.
    QVERIFY(st.comp_size < st.size / 2);
    zip_discard(za);

    const auto e = ZipArchive::extract(zip, "*.*", destino.path());
    QVERIFY2(e.ok, qPrintable(e.erro));
    QVERIFY(le(destino.filePath("grande.dat")) == grande);
    QCOMPARE(le(destino.filePath("b.xml")), QByteArray("<xml/>"));
}

void TstZipArchive::leituraNoLugar_data()
{
    // bloco is the size asked of each le(). 1 << 20 is more than the whole member, so one call
    // asks past its end; 7 forces some 43,000 calls, which carry the decompression on from one to
    // the next.
    QTest::addColumn<int>("nivel");
    QTest::addColumn<int>("tamanho");
    QTest::addColumn<int>("bloco");
    QTest::newRow("guardado") << 0 << 300000 << 65536;
    QTest::newRow("comprimido, blocos grandes") << 3 << 300000 << (1 << 20);
    QTest::newRow("comprimido, blocos pequenos") << 3 << 300000 << 7;
    QTest::newRow("vazio") << 3 << 0 << 4096;
    // Deflated in pieces on several threads.
    QTest::newRow("grande") << 3 << 9 * 1024 * 1024 + 777 << 1000000;
}

void TstZipArchive::leituraNoLugar()
{
    QFETCH(int, nivel);
    QFETCH(int, tamanho);
    QFETCH(int, bloco);
    QTemporaryDir pasta;
    const QByteArray dados = texto(tamanho);
    escreve(pasta.filePath("Zelvani.dump"), dados);
    escreve(pasta.filePath("DbReport.txt"), "Zelvani'Empresa'\r\n");
    const QString zip = pasta.filePath("x.zip");
    QVERIFY(ZipArchive::pack(zip, {pasta.filePath("Zelvani.dump"), pasta.filePath("DbReport.txt")}, nivel).ok);

    const ZipArchive::Leitura arquivo(zip);
    QVERIFY2(arquivo.aberta(), qPrintable(arquivo.erro()));
    QCOMPARE(arquivo.nomes(), QStringList({"Zelvani.dump", "DbReport.txt"}));
    // Names are found whatever their case. The member has 18 bytes, so the limit of 100 lets it
    // through and the limit of 10 below gives nothing, not a shortened content.
    QCOMPARE(arquivo.conteudo("dbreport.TXT", 100), QByteArray("Zelvani'Empresa'\r\n"));
    QCOMPARE(arquivo.conteudo("DbReport.txt", 10), std::nullopt); // larger than allowed
    QCOMPARE(arquivo.conteudo("nada.txt", 100), std::nullopt);
    QVERIFY(!arquivo.abre("nada.txt"));
    const auto membro = arquivo.abre("Zelvani.dump");
    QVERIFY(membro);
    QCOMPARE(membro->tamanho(), qint64(tamanho));
    // membro stays open at its end while the same name is opened again below, so each opened
    // member must keep a position of its own.
    QVERIFY(leMembro(*membro, bloco) == dados);
    // Read again from its start.
    QVERIFY(leMembro(*arquivo.abre("Zelvani.dump"), 4096) == dados);
    // Nothing was written beside the archive.
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files).size(), 3);
}

void TstZipArchive::leituraNoLugarDanificada_data()
{
    QTest::addColumn<int>("nivel");
    // soSoma changes the recorded checksum and leaves the data alone, so the stream unpacks
    // completely and only the final comparison can fail.
    QTest::addColumn<bool>("soSoma");
    QTest::addColumn<QString>("erro");
    QTest::newRow("guardado, bytes trocados")
        << 0 << false << "a.dat: a soma de controlo não confere com o conteúdo";
    QTest::newRow("comprimido, soma trocada")
        << 3 << true << "a.dat: a soma de controlo não confere com o conteúdo";
    QTest::newRow("comprimido, dados estragados") << 3 << false << "a.dat: os dados comprimidos estão danificados";
}

void TstZipArchive::leituraNoLugarDanificada()
{
    QFETCH(int, nivel);
    QFETCH(bool, soSoma);
    QFETCH(QString, erro);
    QTemporaryDir pasta;
    const QByteArray dados = texto(2000000);
    escreve(pasta.filePath("a.dat"), dados);
    const QString zip = pasta.filePath("x.zip");
    QVERIFY(ZipArchive::pack(zip, {pasta.filePath("a.dat")}, nivel).ok);
    QByteArray bytes = le(zip);
    // Finds where the member's parts lie in the archive's bytes; local is not negative when it was
    // found.
    const apoio_zip::LugarMembro l = apoio_zip::lugar(bytes, "a.dat");
    QVERIFY(l.local >= 0);
    // Three kinds of damage: the checksum alone, one stored byte in the middle, or 4,096 bytes of
    // ff over the middle of the deflated stream, which can then no longer be decoded.
    if (soSoma)
        apoio_zip::trocaSoma(bytes, l);
    else if (nivel == 0)
        bytes[l.dados + l.tamanho / 2] = char(bytes[l.dados + l.tamanho / 2] ^ 0x55);
    else
        bytes.replace(l.dados + l.tamanho / 2, 4096, QByteArray(4096, '\xff'));
    escreve(zip, bytes);

    const ZipArchive::Leitura arquivo(zip);
    QVERIFY(arquivo.aberta());
    // Opening still succeeds, because the damage is found only while the member is read.
    const auto membro = arquivo.abre("a.dat");
    QVERIFY(membro);
    QCOMPARE(QString::fromUtf8(leMembro(*membro, 65536)), "<falhou: " + erro + ">");
    // The reason stays available after the failed read.
    QCOMPARE(membro->erro(), erro);
    // The limit of 1 << 30 is far above the 2,000,000 bytes, so it is the damage that leaves this
    // without a value.
    QCOMPARE(arquivo.conteudo("a.dat", 1 << 30), std::nullopt);

    // A truncated archive does not open.
    escreve(zip, bytes.left(bytes.size() / 2));
    const ZipArchive::Leitura truncado(zip);
    QVERIFY(!truncado.aberta());
    QVERIFY(truncado.erro().startsWith("Não foi possível abrir o arquivo " + zip + ": "));
}

void TstZipArchive::deMemoriaRecusado_data()
{
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<qint64>("maximo");
    QTest::addColumn<QString>("membro"); // refused: the member named and why; else found damaged
    QTest::addColumn<QString>("motivo");
    const qint64 mega = 1 << 20;
    QTest::newRow("uns bytes que declaram 1 TB")
        << apoio_zip::arquivoQueDeclara("a.txt", "conteúdo", quint64(1) << 40) << ZipArchive::MaximoEmMemoria
        << "a.txt" << "ocupa mais de 256 MB";
    // 200 MB is below the limit of 256, so the stated size is accepted and the refusal comes when
    // the content ends short of it. No member or reason is given then, nor in the next row, where
    // 3 MB follow a stated 10 bytes.
    QTest::newRow("declara mais do que guarda")
        << apoio_zip::arquivoQueDeclara("a.txt", "conteúdo", 200 * mega) << ZipArchive::MaximoEmMemoria << "" << "";
    QTest::newRow("guarda mais do que declara")
        << apoio_zip::arquivoQueDeclara("a.txt", QByteArray(3 * mega, 'x'), 10) << ZipArchive::MaximoEmMemoria << ""
        << "";
    // The zeros pack into very little; the limit is held against the size they unpack to.
    QTest::newRow("um membro acima do limite")
        << ZipArchive::emMemoria("zeros.bin", QByteArray(3 * mega, '\0')) << mega << "zeros.bin"
        << "ocupa mais de 1 MB";
    QTemporaryDir pasta;
    const QString dois = pasta.filePath("dois.zip");
    // 524,289 and 524,288 bytes add up to 1,048,577, one more than the limit. Each fits alone, so
    // it is the second that gets named.
    arquivoCru(dois, {{"a.bin", QByteArray(mega / 2 + 1, 'a')}, {"b.bin", QByteArray(mega / 2, 'b')}});
    QTest::newRow("dois que juntos passam o limite") << le(dois) << mega << "b.bin" << "ocupa mais de 1 MB";
}

// What an archive states of its members' sizes bounds what is read, never what is reserved.
void TstZipArchive::deMemoriaRecusado()
{
    QFETCH(QByteArray, zip);
    QFETCH(qint64, maximo);
    QFETCH(QString, membro);
    QFETCH(QString, motivo);
    ZipArchive::Recusa recusa;
    QCOMPARE(ZipArchive::deMemoria(zip, &recusa, maximo), std::nullopt);
    QCOMPARE(recusa.membro, membro);
    QCOMPARE(recusa.motivo, motivo);
}

void TstZipArchive::deMemoriaNoLimite()
{
    // "conteúdo" has 8 letters but 9 bytes in UTF-8, so here the stated size is the true one.
    const auto honesto = ZipArchive::deMemoria(apoio_zip::arquivoQueDeclara("a.txt", "conteúdo", 9));
    QVERIFY(honesto);
    QCOMPARE(honesto->size(), 1);
    QCOMPARE(honesto->at(0).nome, "a.txt");
    QCOMPARE(honesto->at(0).conteudo, QByteArray("conteúdo"));

    const QByteArray mega(1 << 20, 'z');
    // Content of exactly the limit is accepted; the limit is the largest size allowed, not the
    // first one refused. A caller that does not want the reason may pass a null pointer.
    const auto justo = ZipArchive::deMemoria(ZipArchive::emMemoria("z.bin", mega), nullptr, mega.size());
    QVERIFY(justo);
    QCOMPARE(justo->at(0).conteudo, mega);
}

// A member read whole where it lies: the stated size bounds it too.
void TstZipArchive::leituraNoLugarDeclaraDeMais()
{
    QTemporaryDir pasta;
    const QString zip = pasta.filePath("x.zip");
    // 1 TB is above the 1 GB asked for below and is refused by its stated size. The 100 MB of the
    // other file are within it, but only 9 bytes are there.
    escreve(zip, apoio_zip::arquivoQueDeclara("a.txt", "conteúdo", quint64(1) << 40));
    escreve(pasta.filePath("y.zip"), apoio_zip::arquivoQueDeclara("b.txt", "conteúdo", 100 << 20));
    const ZipArchive::Leitura terabyte(zip);
    // Both archives open without complaint: a stated size is judged only when the content is asked
    // for.
    QVERIFY2(terabyte.aberta(), qPrintable(terabyte.erro()));
    QCOMPARE(terabyte.conteudo("a.txt", qint64(1) << 30), std::nullopt);
    const ZipArchive::Leitura cem(pasta.filePath("y.zip"));
    QVERIFY2(cem.aberta(), qPrintable(cem.erro()));
    QCOMPARE(cem.conteudo("b.txt", qint64(1) << 30), std::nullopt);
}

void TstZipArchive::deflateSemBlocoFinal_data()
{
    QTest::addColumn<bool>("ultimoBloco");
    QTest::newRow("o fluxo termina") << true;
    QTest::newRow("o fluxo nunca chega ao fim") << false;
}

// Every way of reading an archive agrees on a deflated stream that stops before its last block,
// even when its size and checksum are right: it is damaged.
void TstZipArchive::deflateSemBlocoFinal()
{
    QFETCH(bool, ultimoBloco);
    const QByteArray dados = "dados de um bloco";
    // Size and checksum are right in both rows, so only the missing end of the stream can make the
    // difference.
    const QByteArray zip = apoio_zip::arquivoDeUmBloco("a.txt", dados, ultimoBloco);

    const auto memoria = ZipArchive::deMemoria(zip);
    // The value is there exactly when the stream ends properly; the two other ways of reading
    // below are held to the same rule.
    QCOMPARE(memoria.has_value(), ultimoBloco);
    if (memoria)
        QCOMPARE(memoria->value(0).conteudo, dados);

    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("x.zip");
    escreve(caminho, zip);
    const ZipArchive::Leitura leitura(caminho);
    QVERIFY(leitura.aberta());
    QCOMPARE(leitura.conteudo("a.txt", 1 << 20).has_value(), ultimoBloco);

    // A folder of its own, apart from x.zip, so that what the extraction leaves can be checked.
    const QString destino = pasta.filePath("saida");
    QVERIFY(QDir().mkpath(destino));
    const ZipArchive::Resultado extraido = ZipArchive::extract(caminho, "*.*", destino);
    QCOMPARE(extraido.ok, ultimoBloco);
    if (ultimoBloco)
        QCOMPARE(le(pasta.filePath("saida/a.txt")), dados);
    else {
        // All the data had been unpacked by then, yet the extraction reports the early end and
        // keeps no file.
        QCOMPARE(extraido.erro, QStringLiteral("a.txt: o arquivo termina antes do fim do membro"));
        QVERIFY(!QFile::exists(pasta.filePath("saida/a.txt")));
    }
}

ZELVANI_TEST_GUILESS_MAIN(TstZipArchive)
#include "tst_zip_archive.moc"
