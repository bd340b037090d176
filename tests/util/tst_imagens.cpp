// Pictures in long byte columns: stored bytes, the disk cache, cleared pictures, errors, the
// hourglass, and the fitting arithmetic.
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/test_database.h"
#include "util/ediv.h"
#include "util/ponteiro.h"
#include "util/sessao.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

// A picture of one colour with a transparent corner pixel, saved as PNG.
QByteArray png(int largura, int altura, QColor cor)
{
    // The format needs an alpha channel, or the transparent corner would be lost before saving.
    // That corner is what later shows whether transparency survived storage.
    QImage img(largura, altura, QImage::Format_ARGB32);
    img.fill(cor);
    img.setPixelColor(0, 0, Qt::transparent);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

// The path is returned even if the file could not be opened, so a failed write shows up later, in
// the test that loads it. The file is closed on return, before the caller uses the path.
QString gravar(const QTemporaryDir &pasta, const QString &nome, const QByteArray &bytes)
{
    const QString caminho = pasta.filePath(nome);
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return caminho;
}

// Samples the middle, (4, 4) in an 8 by 8 picture, to stay clear of the transparent corner made by
// png(). A label without a picture gives an invalid colour, which equals none of the expected
// ones.
QColor corAoCentro(const QLabel &l)
{
    const QImage i = l.pixmap().toImage();
    return i.isNull() ? QColor() : i.pixelColor(i.width() / 2, i.height() / 2);
}

} // namespace

// The table is created once and its rows keep their contents from one test to the next, so a test
// stores the picture it needs before reading. The disk cache, by contrast, is emptied before each
// test.
class TstImagens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_db.reset(); }
    void init();
    void ajuste_data();
    void ajuste();
    void ajusteEmUnidadesDaCaixa();
    void guardarELer();
    void imagemApagada();
    void cacheEmDisco();
    void cacheDoRegistoAberto();
    void erros();
    void redimensionar();

private:
    // Usable only between initTestCase() and cleanupTestCase(), because m_db is empty outside that
    // span.
    QSqlDatabase bd() const { return m_db->connection(); }
    void poeImagem(int num, const QByteArray &bytes);
    std::optional<TestDatabase> m_db;
    // Deleted together with its files when the test object goes, so the pictures written by
    // gravar() need no cleanup.
    QTemporaryDir m_pasta;
};

void TstImagens::initTestCase()
{
    // Has to come before the first use of the cache location. Test mode moves the standard paths
    // elsewhere; without it, init() would delete the real cache folder of whoever runs the test.
    QStandardPaths::setTestModeEnabled(true);
    m_db.emplace(QStringLiteral("imagens"));
    // citext compares without regard to case, which guardarELer() relies on when it looks for
    // "o'neil" and expects the row holding "O'Neil".
    m_db->exec(QStringLiteral("CREATE TABLE tab (numregisto bigint PRIMARY KEY, codigo citext, foto bytea)"));
    m_db->exec(QStringLiteral("INSERT INTO tab (numregisto, codigo) VALUES (1, '7'), (2, '8'), (3, 'O''Neil')"));
}

void TstImagens::init()
{
    // Removes the folder itself, not just its files, so a first read misses the cache and the code
    // that writes a cache file has to manage without an existing folder.
    QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).removeRecursively();
}

void TstImagens::poeImagem(int num, const QByteArray &bytes)
{
    QSqlQuery q(bd());
    q.prepare(QStringLiteral("UPDATE tab SET foto = ? WHERE numregisto = ?"));
    q.addBindValue(bytes);
    q.addBindValue(num);
    // A failure here leaves only this helper. The test is marked as failed, but its caller carries
    // on with the old picture in the row.
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

// Heights come before widths, both in the columns and in the call. The tolerance allows for a
// search in small steps that may stop just short of the exact size.
void TstImagens::ajuste_data()
{
    QTest::addColumn<float>("h");
    QTest::addColumn<float>("w");
    QTest::addColumn<float>("maxH");
    QTest::addColumn<float>("maxW");
    QTest::addColumn<float>("altura");
    QTest::addColumn<float>("largura");
    QTest::addColumn<float>("tolerancia");

    QTest::newRow("2:1 em 1000x1000") << 1.0f << 2.0f << 1000.0f << 1000.0f << 500.0f << 1000.0f << 0.0f;
    // At the full height of 1000 the width would be 500, too much for 400. The exact fit is 800 by
    // 400, and heights from about 799.9 up to 800 pass.
    QTest::newRow("1:2 em 1000 alto 400 largo") << 2.0f << 1.0f << 1000.0f << 400.0f << 799.95f << 399.975f << 0.05f;
    // A picture without height or width gives zero for both results instead of dividing by zero.
    QTest::newRow("sem altura") << 0.0f << 5.0f << 1000.0f << 1000.0f << 0.0f << 0.0f << 0.0f;
    QTest::newRow("sem largura") << 5.0f << 0.0f << 1000.0f << 1000.0f << 0.0f << 0.0f << 0.0f;
    QTest::newRow("quadrada em caixa baixa") << 3.0f << 3.0f << 500.0f << 1000.0f << 499.95f << 499.95f << 0.05f;
    // The full height of 400 gives a width of 300, which already fits, so no shrinking takes place
    // and the result is exact.
    QTest::newRow("cabe logo") << 4.0f << 3.0f << 400.0f << 1000.0f << 400.0f << 300.0f << 0.0f;
}

void TstImagens::ajuste()
{
    QFETCH(float, h);
    QFETCH(float, w);
    QFETCH(float, maxH);
    QFETCH(float, maxW);
    QFETCH(float, altura);
    QFETCH(float, largura);
    QFETCH(float, tolerancia);
    // Neither value is a possible result, so a call that leaves an output unwritten fails, even in
    // the rows that expect zero.
    float a = -1, l = -1;
    EDiv::FitImageToHole(h, w, maxH, maxW, a, l);
    QVERIFY2(std::abs(a - altura) <= tolerancia + 1e-3f, qPrintable(QString::number(a)));
    QVERIFY2(std::abs(l - largura) <= tolerancia + 1e-3f, qPrintable(QString::number(l)));
    // No slack here, unlike the two checks above: a result may fall a little short of the hole but
    // may not exceed it.
    QVERIFY(a <= maxH && l <= maxW);
}

void TstImagens::ajusteEmUnidadesDaCaixa()
{
    // Sizes where 0.1 is below single-precision resolution still end, and fit.
    float a = 0, l = 0;
    // Near 33554432 neighbouring floats lie at least 2 apart, so taking away 0.1 changes nothing
    // and a loop built on that step alone would not end. The 2:1 shape must still come down to
    // about 2000 by 1000.
    EDiv::FitImageToHole(8388608.0f, 4194304.0f, 33554432.0f, 1000.0f, a, l);
    QVERIFY(l <= 1000.0f && l > 999.0f);
    EDiv::FitImageToHole(3.0f, 1.0f, 1e30f, 1.0f, a, l);
    QVERIFY(l <= 1.0f && a > 2.9f);

    QLabel caixa;
    const QImage img(200, 100, QImage::Format_RGB32);
    // The picture supplies its own proportions, 200 by 100, so a hole of 1000 by 1000 gives 1000
    // wide and 500 high. Modes 3 and 1 have to agree on this.
    EDiv::FitImageToHole(img, &caixa, 1000, 1000, 3, a, l);
    QCOMPARE(l, 1000.0f);
    QCOMPARE(a, 500.0f);
    EDiv::FitImageToHole(img, &caixa, 1000, 1000, 1, a, l);
    QCOMPARE(l, 1000.0f);
    QCOMPARE(a, 500.0f);
    // Values outside the accepted modes raise error 5. The QFAIL line is reached only if the call
    // returns normally.
    for (int modo : {0, 9}) {
        try {
            EDiv::FitImageToHole(img, &caixa, 1000, 1000, modo, a, l);
            QFAIL("no error");
        } catch (const RuntimeError &e) {
            QCOMPARE(e.number(), 5);
        }
    }
    try {
        // The mode is valid here, so the missing label alone causes the error, and its number
        // differs from the one for a bad mode.
        EDiv::FitImageToHole(img, nullptr, 1000, 1000, 1, a, l);
        QFAIL("no error");
    } catch (const RuntimeError &e) {
        QCOMPARE(e.number(), 91);
    }
}

// The file's bytes are stored unchanged and read back with their transparency.
void TstImagens::guardarELer()
{
    RecordingPrompter prompter;
    const QByteArray bytes = png(40, 20, Qt::red);
    const QString caminho = gravar(m_pasta, QStringLiteral("vermelho.png"), bytes);
    QLabel mostrada;
    // The value is bound, so its apostrophe needs no doubling, unlike the one in the INSERT of
    // initTestCase(). The call also shows the picture in the label, as the next check confirms.
    QVERIFY(EDiv::AddImagemToTable(caminho, &mostrada, bd(), QStringLiteral("tab"), QStringLiteral("foto"),
                                   FragmentoSql(QStringLiteral("codigo = ?"), {QStringLiteral("o'neil")})));
    QCOMPARE(corAoCentro(mostrada), QColor(Qt::red));

    QSqlQuery q(bd());
    // Reads the column with plain SQL, so the byte comparison does not depend on the reader under
    // test. A picture decoded and saved again could look the same and still differ here.
    QVERIFY(q.exec(QStringLiteral("SELECT foto FROM tab WHERE numregisto = 3")) && q.next());
    QVERIFY(q.value(0).toByteArray() == bytes);

    QLabel lida;
    EDiv::GetImagemFromTable(&lida, bd(), QStringLiteral("tab"), QStringLiteral("foto"),
                             FragmentoSql(QStringLiteral("numregisto = ?"), {3}));
    const QImage img = lida.pixmap().toImage();
    QCOMPARE(img.size(), QSize(40, 20));
    QVERIFY(img.hasAlphaChannel());
    // The corner pixel comes back fully transparent, so the alpha channel survived the way through
    // the database and the label's pixmap.
    QCOMPARE(img.pixelColor(0, 0).alpha(), 0);
    // No pointer may remain set once the calls have returned.
    QVERIFY(!Ponteiro::actual());
    QVERIFY(prompter.calls.isEmpty());

    // A second member stores the same way.
    const QString azul = gravar(m_pasta, QStringLiteral("azul.png"), png(10, 10, Qt::blue));
    QVERIFY(EDiv::AddImagemToTable1(azul, &mostrada, bd(), QStringLiteral("tab"), QStringLiteral("foto"),
                                    FragmentoSql(QStringLiteral("numregisto = 3"))));
    // Row 3 held the red picture until just now. Getting blue shows that this reader goes to the
    // table and not to an earlier result.
    EDiv::GetImagemFromTable(&lida, bd(), QStringLiteral("tab"), QStringLiteral("foto"),
                             FragmentoSql(QStringLiteral("numregisto = 3")));
    QCOMPARE(corAoCentro(lida), QColor(Qt::blue));
}

void TstImagens::imagemApagada()
{
    RecordingPrompter prompter;
    QLabel l;
    // The row needs a picture first, otherwise the test could not show that the empty path
    // replaces it.
    poeImagem(2, png(4, 4, Qt::green));
    QVERIFY(EDiv::AddImagemToTable(QString(), &l, bd(), QStringLiteral("tab"), QStringLiteral("foto"),
                                   FragmentoSql(QStringLiteral("numregisto = 2"))));
    QSqlQuery q(bd());
    QVERIFY(q.exec(QStringLiteral("SELECT foto FROM tab WHERE numregisto = 2")) && q.next());
    // A cleared picture is stored as two zero bytes, not as Null or an empty value. The readers
    // have to recognise this content as no picture.
    QCOMPARE(q.value(0).toByteArray(), QByteArray(2, '\0'));

    // The label starts out green, so the check below proves that it was emptied and had not simply
    // been empty all along.
    l.setPixmap(QPixmap::fromImage(QImage::fromData(png(4, 4, Qt::green))));
    EDiv::GetImagemFromTable1(&l, bd(), QStringLiteral("tab"), QStringLiteral("foto"),
                              FragmentoSql(QStringLiteral("numregisto = 2")), QStringLiteral("Tab"),
                              QStringLiteral("8"), QStringLiteral("2020-01-01"));
    QVERIFY(l.pixmap().isNull());
    // The reader that keeps no cache leaves the control as it was.
    const QPixmap antes = QPixmap::fromImage(QImage::fromData(png(4, 4, Qt::green)));
    l.setPixmap(antes);
    EDiv::GetImagemFromTable(&l, bd(), QStringLiteral("tab"), QStringLiteral("foto"),
                             FragmentoSql(QStringLiteral("numregisto = 2")));
    QCOMPARE(corAoCentro(l), QColor(Qt::green));
    QVERIFY(prompter.calls.isEmpty());
}

// The first read fills the cache; the second is served from it alone (the row has changed
// meanwhile); a new stamp reads the row again and leaves the old cache file.
void TstImagens::cacheEmDisco()
{
    // The database name is the first part of the cache file name, which keeps equal tables and
    // keys of different databases apart. The value stays set for the tests that run afterwards.
    EstadoLogin::actual().BaseDadosActual = QStringLiteral("Zelvani");
    const QString ficheiro = EDiv::FicheiroCacheImagem(QStringLiteral("Tab"), QStringLiteral("7"),
                                                       QStringLiteral("2015-10-20"));
    QCOMPARE(QFileInfo(ficheiro).fileName(), QStringLiteral("ZelvaniTab_7_2015-10-20.bin"));
    QCOMPARE(QFileInfo(ficheiro).absolutePath(), QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    // Path characters in the table name or key must not lead out of the cache folder: even "../x"
    // with "/etc/" gives a file directly inside it.
    QCOMPARE(QFileInfo(EDiv::FicheiroCacheImagem(QStringLiteral("../x"), QStringLiteral("/etc/"),
                                                 QStringLiteral("1")))
                 .absolutePath(),
             QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    // An empty table name or stamp gives an empty path, the sign that there is nothing to cache
    // under.
    QVERIFY(EDiv::FicheiroCacheImagem(QString(), QStringLiteral("7"), QStringLiteral("x")).isEmpty());
    QVERIFY(EDiv::FicheiroCacheImagem(QStringLiteral("Tab"), QStringLiteral("7"), QString()).isEmpty());

    const FragmentoSql linha(QStringLiteral("codigo = ?"), {QStringLiteral("7")});
    poeImagem(1, png(8, 8, Qt::red));
    QLabel l;
    EDiv::GetImagemFromTable1(&l, bd(), QStringLiteral("tab"), QStringLiteral("foto"), linha, QStringLiteral("Tab"),
                              QStringLiteral("7"), QStringLiteral("2015-10-20"));
    QCOMPARE(corAoCentro(l), QColor(Qt::red));
    QVERIFY(QFileInfo::exists(ficheiro));

    // The row turns blue while the stamp stays the same, so red is the expected answer below.
    // Callers have to pass a new stamp whenever the picture changes, or the old one keeps being
    // shown.
    poeImagem(1, png(8, 8, Qt::blue));
    EDiv::GetImagemFromTable1(&l, bd(), QStringLiteral("tab"), QStringLiteral("foto"), linha, QStringLiteral("Tab"),
                              QStringLiteral("7"), QStringLiteral("2015-10-20"));
    QCOMPARE(corAoCentro(l), QColor(Qt::red));

    EDiv::GetImagemFromTable1(&l, bd(), QStringLiteral("tab"), QStringLiteral("foto"), linha, QStringLiteral("Tab"),
                              QStringLiteral("7"), QStringLiteral("2015-10-21"));
    QCOMPARE(corAoCentro(l), QColor(Qt::blue));
    QVERIFY(QFileInfo::exists(ficheiro));

    // Without a stamp there is no cache at all.
    const QDir cache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    // Taken before the read without a stamp and compared afterwards, so a new file under whatever
    // name would be noticed. Green in the label shows that the row itself was read.
    const QStringList antes = cache.entryList(QDir::Files);
    poeImagem(1, png(8, 8, Qt::green));
    EDiv::GetImagemFromTable1(&l, bd(), QStringLiteral("tab"), QStringLiteral("foto"), linha, QStringLiteral("Tab"),
                              QStringLiteral("7"), QString());
    QCOMPARE(corAoCentro(l), QColor(Qt::green));
    QCOMPARE(cache.entryList(QDir::Files), antes);
    QVERIFY(!Ponteiro::actual());
}

void TstImagens::cacheDoRegistoAberto()
{
    poeImagem(1, png(8, 8, Qt::red));
    QSqlQuery rs(bd());
    // The query has to stand on a record before it is handed over, because the reader takes the
    // picture from the current row and runs no SELECT of its own.
    QVERIFY(rs.exec(QStringLiteral("SELECT numregisto, foto FROM tab WHERE numregisto = 1")) && rs.next());
    QLabel l;
    // The column is called "foto" and is asked for as "FOTO", so the field name has to match
    // regardless of case.
    EDiv::GetImagemFromTable1_Rst(&l, QStringLiteral("FOTO"), rs, QStringLiteral("Tab"), QStringLiteral("7"),
                                  QStringLiteral("2016-01-01"));
    QCOMPARE(corAoCentro(l), QColor(Qt::red));
    // The caller's query must still stand on the same record afterwards, with its other fields
    // readable.
    QVERIFY(rs.isValid());
    QCOMPARE(rs.value(0).toInt(), 1);

    // With the cache file there, the query is not read (an idle one would show nothing).
    QSqlQuery parada(bd());
    EDiv::GetImagemFromTable1_Rst(&l, QStringLiteral("foto"), parada, QStringLiteral("Tab"), QStringLiteral("7"),
                                  QStringLiteral("2016-01-01"));
    QCOMPARE(corAoCentro(l), QColor(Qt::red));
    // The new stamp has no cache file and the idle query has no record, so the red picture left
    // from the call above has to be removed.
    EDiv::GetImagemFromTable1_Rst(&l, QStringLiteral("foto"), parada, QStringLiteral("Tab"), QStringLiteral("7"),
                                  QStringLiteral("2016-01-02"));
    QVERIFY(l.pixmap().isNull());
    QVERIFY(!Ponteiro::actual());
}

void TstImagens::erros()
{
    RecordingPrompter prompter;
    const QString caminho = gravar(m_pasta, QStringLiteral("verde.png"), png(6, 6, Qt::green));
    QLabel l;
    // No row: reported after the picture is already shown.
    QVERIFY(!EDiv::AddImagemToTable1(caminho, &l, bd(), QStringLiteral("tab"), QStringLiteral("foto"),
                                     FragmentoSql(QStringLiteral("numregisto = ?"), {99})));
    // Green in the label despite the false result: the picture appears before the row is looked
    // up, so callers can't take a shown picture as proof that it was stored.
    QCOMPARE(corAoCentro(l), QColor(Qt::green));
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertError")});
    QCOMPARE(prompter.calls.at(0).titulo, QStringLiteral("EDIV"));
    // AddImagemToTable1 was called, yet the report carries the name AddImagemToTable, so the
    // message does not tell the two members apart.
    QCOMPARE(prompter.calls.at(0).mensagem, QStringLiteral("AddImagemToTable"));
    QCOMPARE(prompter.calls.at(0).errorNumber, 3021);

    // Not a picture: reported, nothing stored.
    const QString texto = gravar(m_pasta, QStringLiteral("texto.png"), "não é imagem");
    // The file name ends in .png but the content is text, so the refusal has to come from the
    // content and not from the extension.
    QVERIFY(!EDiv::AddImagemToTable(texto, &l, bd(), QStringLiteral("tab"), QStringLiteral("foto"),
                                    FragmentoSql(QStringLiteral("numregisto = 1"))));
    QCOMPARE(prompter.calls.at(1).errorNumber, 481);

    // Readers are silent and put the pointer back.
    l.clear();
    // The table does not exist, so the SQL fails. The count of two further down, unchanged since
    // the writers' reports, shows that neither reader passed the failure on.
    EDiv::GetImagemFromTable(&l, bd(), QStringLiteral("naoexiste"), QStringLiteral("foto"), FragmentoSql());
    EDiv::GetImagemFromTable1(&l, bd(), QStringLiteral("naoexiste"), QStringLiteral("foto"), FragmentoSql(),
                              QStringLiteral("X"), QStringLiteral("1"), QStringLiteral("2"));
    QVERIFY(l.pixmap().isNull());
    QVERIFY(!Ponteiro::actual());
    QCOMPARE(prompter.calls.size(), 2);

    // LoadNewPicture raises its errors to the caller instead of reporting them. A missing file and
    // an unreadable one have different numbers, and 481 is the number the writer reported above
    // for the same text file.
    for (const auto &[ficheiro, numero] : {std::pair{m_pasta.filePath(QStringLiteral("falta.png")), 53},
                                           std::pair{texto, 481}}) {
        try {
            EDiv::LoadNewPicture(ficheiro);
            QFAIL("no error");
        } catch (const RuntimeError &e) {
            QCOMPARE(e.number(), numero);
        }
    }
}

void TstImagens::redimensionar()
{
    QLabel original, destino;
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::red);
    original.setPixmap(QPixmap::fromImage(img));
    destino.resize(100, 100);
    // A white background lets the checks below tell the part not covered by the picture from the
    // red part.
    QPalette p = destino.palette();
    p.setColor(destino.backgroundRole(), Qt::white);
    destino.setPalette(p);
    // The target size is passed in twips, 1440 to the inch. At 96 dots per inch a pixel is 15
    // twips, so 100 pixels become 1500; using the label's own resolution keeps the test valid on
    // other screens.
    const float twipsX = 1440.0f / destino.logicalDpiX(), twipsY = 1440.0f / destino.logicalDpiY();
    EDiv::ReziseImagem(&original, &destino, 100 * twipsY, 100 * twipsX);
    const QImage r = destino.pixmap().toImage();
    // The new pixmap fills the whole box, although the 200 by 100 picture shrinks to 100 by 50
    // inside it.
    QCOMPARE(r.size(), QSize(100, 100));
    // The picture sits at the top, in rows 0 to 49, so row 20 is red and row 80 shows the
    // background. Were it centred, it would begin at row 25 and row 20 would be white.
    QCOMPARE(r.pixelColor(50, 20), QColor(Qt::red));
    QCOMPARE(r.pixelColor(50, 80), QColor(Qt::white));

    QLabel vazio;
    try {
        // A label without a picture raises an error instead of blanking the target.
        EDiv::ReziseImagem(&vazio, &destino, 100, 100);
        QFAIL("no error");
    } catch (const RuntimeError &e) {
        QCOMPARE(e.number(), 481);
    }
}

// QLabel and QPixmap need a full GUI application, unlike the time tests, which use the variant
// without one.
ZELVANI_TEST_MAIN(TstImagens)
#include "tst_imagens.moc"
